#pragma once

#include <QToolButton>

// An action pull-down: an image button that opens its menu on press, its
// image placed by ComVantorel_FerloHybridPullDownButtonCell.
class ComVantorel_FerloHybridPullDownButton : public QToolButton {
    Q_OBJECT

public:
    explicit ComVantorel_FerloHybridPullDownButton(QWidget* parent = nullptr);

    // Where the image is drawn now, in the button's coordinates.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
