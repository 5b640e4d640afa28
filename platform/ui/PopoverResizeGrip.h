#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

namespace platform::ui {

class Popover;

// The grip in a resizable popover's corner: dragged away from the popover's
// middle it makes the popover larger, dragged back smaller, never below
// what its content needs (Popover::setUserBodySize). A press that does not
// move changes nothing.
class PopoverResizeGrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int extent = 12;

    explicit PopoverResizeGrip(Popover* popover);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Moved to another corner (the popover changed sides), the cursor follows.
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // +1 where moving right (down) makes the popover wider (taller), -1 where it makes it narrower.
    QPoint growthDirection() const;

    Popover* popover_;
    QPoint pressedAt_;
    QSize sizeAtPress_;
    bool dragging_ = false;
};

} // namespace platform::ui
