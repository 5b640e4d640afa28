/*
 * Paints the bar and its cells with gradients and one-pixel separators. drawTabBar() lays the
 * background and then has the visible cells drawn; drawTabCell() paints a cell's own backing first
 * and its interior last, so that the title lies on top. Nothing is stored between calls: colours
 * come from the cell's state, the window's activity and the application palette.
 */
#include "helper/tabbar/PSMAquaTabStyle.h"

#include "helper/tabbar/PSMTabBarCell.h"
#include "helper/tabbar/PSMTabBarControl.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

bool PSMAquaTabStyle::isActive(const PSMTabBarCell& cell)
{
    const QWidget* bar = cell.controlView();
    // A cell without a bar counts as active.
    return !bar || bar->isActiveWindow();
}

void PSMAquaTabStyle::drawBackground(QPainter& painter, const QRectF& rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, QColor(246, 246, 246));
    gradient.setColorAt(0.5, QColor(228, 228, 228));
    // The jump between 0.5 and 0.51 makes a hard edge at mid-height, which gives the glossy look.
    gradient.setColorAt(0.51, QColor(216, 216, 216));
    gradient.setColorAt(1, QColor(232, 232, 232));
    painter.fillRect(rect, gradient);
}

void PSMAquaTabStyle::drawSeparator(QPainter& painter, double x, const QRectF& frame)
{
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    // The half-pixel shift centres the 1-wide pen on a pixel column, so the line does not straddle
    // two.
    painter.drawLine(QPointF(x + 0.5, frame.top()), QPointF(x + 0.5, frame.bottom()));
}

void PSMAquaTabStyle::drawTabCell(QPainter& painter, const PSMTabBarCell& cell) const
{
    const QRectF frame = cell.frame();
    if (cell.isSelected()) {
        const bool active = isActive(cell);
        QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
        const QColor base = active ? QApplication::palette().color(QPalette::Highlight) : QColor(172, 172, 172);
        gradient.setColorAt(0, base.lighter(150));
        gradient.setColorAt(0.5, base.lighter(115));
        gradient.setColorAt(0.51, base);
        gradient.setColorAt(1, base.lighter(130));
        painter.fillRect(frame, gradient);
        // A cell being dragged has no left neighbour to supply this edge, so it draws its own.
        if (cell.isDraggedCell())
            drawSeparator(painter, frame.left(), frame);
    } else if (cell.isDraggedCell()) {
        // An unselected cell normally lets the bar's background show through; while dragged it
        // must bring its own.
        drawBackground(painter, frame);
    } else if (cell.isHighlighted()) {
        painter.fillRect(frame, QColor::fromRgbF(0, 0, 0, 0.1f));
    }
    // For a frame from 0 to 100 this passes 99, and the line fills the last pixel column inside
    // the cell.
    drawSeparator(painter, frame.right() - 1, frame);
    const QColor text = cell.isSelected() && isActive(cell) ? QApplication::palette().color(QPalette::HighlightedText)
                                                            : QApplication::palette().color(QPalette::WindowText);
    drawInteriorWithTabCell(painter, cell, 0, Qt::AlignHCenter, text);
}

void PSMAquaTabStyle::drawTabBar(QPainter& painter, const PSMTabBarControl& bar, const QRectF& rect) const
{
    drawBackground(painter, rect);
    if (!bar.tabView()) {
        drawPlaceholderText(painter, rect, QStringLiteral("PSMTabBarControl"));
        return;
    }
    drawVisibleCells(painter, bar);
}
