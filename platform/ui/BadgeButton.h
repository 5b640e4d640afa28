#pragma once

#include "platform/ui/BadgeButtonCell.h"

#include <QToolButton>

// A tool button with a badge (ComVantorel_FerloBadgeButtonCell): the bevel
// fills the button, the badge is drawn at its place when the cell says so,
// and the icon and title are drawn in the interior the badge leaves.
class ComVantorel_FerloBadgeButton : public QToolButton {
    Q_OBJECT

public:
    explicit ComVantorel_FerloBadgeButton(QWidget* parent = nullptr);

    ComVantorel_FerloBadgeButtonCell& cell() { return cell_; }
    const ComVantorel_FerloBadgeButtonCell& cell() const { return cell_; }

    // Where the badge and the label are drawn now; no badge rectangle
    // without a badge image.
    QRectF labelRect() const;
    QRectF badgeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ComVantorel_FerloBadgeButtonCell cell_;
};
