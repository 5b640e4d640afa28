/*
 * Draws a small corner handle and turns left-button drags on it into new body sizes for the
 * popover. A press records the pointer and the body size, each later move works from those two
 * values, and a release ends the drag. Painting, cursor and dragging each ask growthDirection()
 * afresh, so all three follow the side the popover is on.
 */
#include "platform/ui/PopoverResizeGrip.h"

#include "platform/ui/Popover.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform::ui {

PopoverResizeGrip::PopoverResizeGrip(Popover* popover) : QWidget(popover), popover_(popover)
{
    setObjectName(QStringLiteral("popoverResizeGrip"));
    setFixedSize(extent, extent);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(tr("Resize"));
    setToolTip(tr("Drag to resize"));
}

QPoint PopoverResizeGrip::growthDirection() const
{
    // Left gives (-1, 1), Above gives (1, -1), and Below and Right give (1, 1).
    return QPoint(popover_->side() == PopoverSide::Left ? -1 : 1, popover_->side() == PopoverSide::Above ? -1 : 1);
}

void PopoverResizeGrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.45f);
    painter.setPen(QPen(line, 1.0));
    // Three short diagonals in the corner the grip sits in.
    const QPoint direction = growthDirection();
    const qreal w = width();
    const qreal h = height();
    for (int i = 1; i <= 3; ++i) {
        const qreal step = i * w / 4.0;
        const QPointF a(direction.x() > 0 ? w - step : step, direction.y() > 0 ? h - 0.5 : 0.5);
        const QPointF b(direction.x() > 0 ? w - 0.5 : 0.5, direction.y() > 0 ? h - step : step);
        painter.drawLine(a, b);
    }
}

void PopoverResizeGrip::moveEvent(QMoveEvent* event)
{
    const QPoint direction = growthDirection();
    setCursor(direction.x() * direction.y() > 0 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    QWidget::moveEvent(event);
}

void PopoverResizeGrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    // Global coordinates, because the grip itself can move while the popover is resized.
    pressedAt_ = event->globalPosition().toPoint();
    sizeAtPress_ = popover_->bodySize();
    event->accept();
}

void PopoverResizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    const QPoint moved = event->globalPosition().toPoint() - pressedAt_;
    const QPoint direction = growthDirection();
    if (moved.isNull())
        return;
    // The whole distance since the press is added to the size at the press, so errors do not build
    // up from move to move. With the popover Above, a 300x200 body dragged by (10, -20) is asked
    // to become 310x220.
    popover_->setUserBodySize(QSize(sizeAtPress_.width() + direction.x() * moved.x(),
                                    sizeAtPress_.height() + direction.y() * moved.y()));
    event->accept();
}

void PopoverResizeGrip::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    event->accept();
}

} // namespace platform::ui
