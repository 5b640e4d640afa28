/*
 * Turns mouse and key events on a row's slot into calls to the view. A left press only arms the
 * slot, a long enough pull begins the drag, and later moves continue it until release ends it or
 * Escape cancels it. The slot keeps just the press state; the view owns the drag itself.
 */
#include "platform/ui/TiledRowSlot.h"

#include "platform/ui/TiledView.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace platform::ui {

TiledRowSlot::TiledRowSlot(TiledView* view, TiledViewItem* item, QWidget* parent)
    : QWidget(parent), view_(view), item_(item)
{
}

void TiledRowSlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressedAt_ = event->position();
    event->accept();
}

void TiledRowSlot::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return QWidget::mouseMoveEvent(event);
    const QPointF moved = event->position() - pressedAt_;
    // The distance must be passed, not just reached: a pull of (4, 4) is about 5.7 and stays a
    // press, (4, 5) is about 6.4 and drags.
    if (!dragging_ && std::hypot(moved.x(), moved.y()) > TiledView::dragDistance) {
        dragging_ = true;
        // Escape must reach this slot even when another widget has the focus.
        grabKeyboard();
        view_->beginDrag(item_, event->globalPosition().toPoint());
    }
    if (dragging_)
        view_->continueDrag(event->globalPosition().toPoint());
    event->accept();
}

void TiledRowSlot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    if (dragging_) {
        stopDragging();
        view_->endDrag(event->globalPosition().toPoint());
    }
    event->accept();
}

void TiledRowSlot::keyPressEvent(QKeyEvent* event)
{
    if (!dragging_ || event->key() != Qt::Key_Escape)
        return QWidget::keyPressEvent(event);
    // With the button still held, further moves would otherwise start a new drag.
    pressed_ = false;
    stopDragging();
    view_->cancelDrag();
    event->accept();
}

void TiledRowSlot::stopDragging()
{
    dragging_ = false;
    releaseKeyboard();
}

} // namespace platform::ui
