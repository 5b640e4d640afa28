/*
 * Paints a bar as a grey gradient with flat tabs, divider lines between them and a rounded
 * selected tab that opens onto the page below. drawTabBar lays down the background, has the cells
 * drawn, and adds the bottom line last. For a single cell, drawTabCell paints the selected or
 * unselected shape first and the shared interior on top. Both shapes ask the bar for the cell's
 * neighbours, because borders and corners depend on what lies beside them, including gaps opened
 * by a drag.
 */
#include "helper/tabbar/PSMUnifiedTabStyle.h"

#include "helper/tabbar/PSMTabBarCell.h"
#include "helper/tabbar/PSMTabBarControl.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

// A dark line with a light one to its right. The half-pixel offsets centre each one-wide pen on a
// pixel column. Called with the right edge minus 1, the dark line takes the cell's last column and
// the light one the next cell's first.
void drawDividerPair(QPainter& painter, double x, const QRectF& frame)
{
    painter.setPen(QPen(PSMUnifiedTabStyle::dividerLineColor(), 1));
    painter.drawLine(QPointF(x + 0.5, frame.top()), QPointF(x + 0.5, frame.bottom()));
    painter.setPen(QPen(PSMUnifiedTabStyle::dividerLineHighlightColor(), 1));
    painter.drawLine(QPointF(x + 1.5, frame.top()), QPointF(x + 1.5, frame.bottom()));
}

// A null placeholder or one at step 0 has no visible gap and counts as closed.
bool isOpen(const PSMTabBarCell* placeholder)
{
    return placeholder && placeholder->currentStep() >= 1;
}

} // namespace

void PSMUnifiedTabStyle::drawBackground(QPainter& painter, const QRectF& rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(0.85f, 0.85f, 0.85f));
    gradient.setColorAt(1, QColor::fromRgbF(0.75f, 0.75f, 0.75f));
    painter.fillRect(rect, gradient);
}

// Fills the tab with the window colour. The outline has no bottom edge in the bar, but is closed
// for a dragged cell, whose picture stands alone.
void PSMUnifiedTabStyle::drawSelectedCell(QPainter& painter, const PSMTabBarCell& cell) const
{
    const bool dragged = cell.isDraggedCell();
    QRectF shape = cell.frame().adjusted(0.5, 0, -0.5, 0);
    if (dragged)
        shape.adjust(0, 0.5, 0, -0.5);
    // Normally 6; a tab squeezed to a width of 8 gets 4, so that the two arcs never overlap.
    const double radius = std::min(6.0, std::min(shape.width(), shape.height()) / 2);

    PSMTabBarControl::Neighbours neighbours;
    if (cell.controlView())
        neighbours = cell.controlView()->neighboursOfCell(&cell);
    QRectF corner;
    QColor cornerColor;
    // At most one corner is tinted, and the first match wins: open gaps come before highlighted
    // neighbours, left before right. The square is painted before the tab, so its colour remains
    // only outside the rounded corner.
    if (isOpen(neighbours.leftPlaceholder)) {
        corner = QRectF(shape.left(), shape.top(), radius, radius);
        cornerColor = QColor::fromRgbF(0, 0, 0, 0.2f);
    } else if (isOpen(neighbours.rightPlaceholder)) {
        corner = QRectF(shape.right() - radius, shape.top(), radius, radius);
        cornerColor = QColor::fromRgbF(0, 0, 0, 0.2f);
    } else if (neighbours.leftNeighbour && neighbours.leftNeighbour->isHighlighted()) {
        corner = QRectF(shape.left(), shape.top(), radius, radius);
        cornerColor = cellHighlightColor();
    } else if (neighbours.rightNeighbour && neighbours.rightNeighbour->isHighlighted()) {
        corner = QRectF(shape.right() - radius, shape.top(), radius, radius);
        cornerColor = cellHighlightColor();
    }
    // A default rectangle is not valid, so nothing is tinted if no case matched.
    if (corner.isValid())
        painter.fillRect(corner, cornerColor);

    QPainterPath path;
    path.moveTo(shape.bottomLeft());
    path.lineTo(shape.left(), shape.top() + radius);
    // Qt measures angles counter-clockwise from three o'clock; the negative sweep turns clockwise
    // from the left edge to the top. The second arc does the same from top to right.
    path.arcTo(QRectF(shape.left(), shape.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(shape.right() - radius, shape.top());
    path.arcTo(QRectF(shape.right() - 2 * radius, shape.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(shape.bottomRight());
    if (dragged)
        path.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QApplication::palette().color(QPalette::Window));
    painter.setPen(QPen(dividerLineColor(), 1));
    painter.drawPath(path);
    painter.restore();
}

// A dragged cell brings its own background and full border, and its neighbours are not consulted.
void PSMUnifiedTabStyle::drawUnselectedCell(QPainter& painter, const PSMTabBarCell& cell) const
{
    const QRectF frame = cell.frame();
    if (cell.isDraggedCell()) {
        drawBackground(painter, frame.adjusted(0, 0, 0, -1));
        painter.setPen(QPen(dividerLineColor(), 1));
        painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    if (cell.isHighlighted())
        painter.fillRect(frame, cellHighlightColor());
    PSMTabBarControl::Neighbours neighbours;
    if (cell.controlView())
        neighbours = cell.controlView()->neighboursOfCell(&cell);
    const bool rightSelected = neighbours.rightNeighbour && neighbours.rightNeighbour->isSelected();
    // Neighbouring cells share one divider, drawn by the left one. Beside a selected tab it is
    // omitted, since that tab's outline marks the edge, unless an open gap separates them. With A
    // B C and B selected, A draws only its left pair and C only its right.
    if (!rightSelected || isOpen(neighbours.rightPlaceholder))
        drawDividerPair(painter, frame.right() - 1, frame);
    if (!neighbours.leftNeighbour || isOpen(neighbours.leftPlaceholder))
        drawDividerPair(painter, frame.left() - 1, frame);
}

void PSMUnifiedTabStyle::drawTabCell(QPainter& painter, const PSMTabBarCell& cell) const
{
    if (cell.isSelected())
        drawSelectedCell(painter, cell);
    else
        drawUnselectedCell(painter, cell);
    drawInteriorWithTabCell(painter, cell, 0, Qt::AlignLeft, QApplication::palette().color(QPalette::WindowText));
}

void PSMUnifiedTabStyle::drawTabBar(QPainter& painter, const PSMTabBarControl& bar, const QRectF& rect) const
{
    // Stops one above the bottom edge, the row where the closing line goes.
    drawBackground(painter, rect.adjusted(0, 0, 0, -1));
    if (!bar.tabView()) {
        drawPlaceholderText(painter, rect, QStringLiteral("tab"));
        return;
    }
    drawVisibleCells(painter, bar);
    // The bottom line leaves a gap under the selected tab, joining it to its page.
    painter.setPen(QPen(dividerLineColor(), 1));
    const double y = rect.bottom() - 0.5;
    // Starting both ends at the right edge gives one unbroken line when no visible cell is
    // selected. For a bar from 0 to 400 with the selected tab from 100 to 200, the lines run from
    // 0 to 100.5 and from 199.5 to 400.
    double gapStart = rect.right();
    double gapEnd = rect.right();
    for (const auto& cell : bar.cells()) {
        if (cell->isSelected() && !cell->isInOverflowMenu()) {
            gapStart = cell->frame().left() + 0.5;
            gapEnd = cell->frame().right() - 0.5;
        }
    }
    painter.drawLine(QPointF(rect.left(), y), QPointF(gapStart, y));
    if (gapEnd < rect.right())
        painter.drawLine(QPointF(gapEnd, y), QPointF(rect.right(), y));
}
