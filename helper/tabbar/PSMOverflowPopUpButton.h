#pragma once

#include <QToolButton>

// The pull-down at the bar's right end that lists the tabs that did not fit.
// It draws only its chevron image, darker while its menu is down.
class PSMOverflowPopUpButton : public QToolButton {
    Q_OBJECT

public:
    explicit PSMOverflowPopUpButton(QWidget* parent = nullptr);

    bool isDown() const { return down_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool down_ = false;
};
