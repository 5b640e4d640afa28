/*
 * Paints a darkened bar with outlined tabs and embossed titles. drawTabCell() draws the shape,
 * then records the shadow strength in shadowStrong_ before it starts the interior, and drawTitle()
 * reads it from there. The rect overrides take the base geometry and lift it for a selected cell,
 * so whoever asks the style for a rect gets the raised position.
 */
#include "helper/tabbar/PSMMetalTabStyle.h"

#include "helper/tabbar/PSMTabBarCell.h"
#include "helper/tabbar/PSMTabBarControl.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

const QColor darkGrey(85, 85, 85);

} // namespace

QRectF PSMMetalTabStyle::raisedWhenSelected(const PSMTabBarCell& cell, QRectF rect)
{
    // A null rect, which stands for a part that is not there, is returned unchanged; otherwise a
    // selected cell's rect at y 5 moves to y 4.
    if (cell.isSelected() && !rect.isNull())
        rect.translate(0, -1);
    return rect;
}

QRectF PSMMetalTabStyle::closeButtonRectForTabCell(const PSMTabBarCell& cell) const
{
    return raisedWhenSelected(cell, PSMTabStyle::closeButtonRectForTabCell(cell));
}

QRectF PSMMetalTabStyle::iconRectForTabCell(const PSMTabBarCell& cell) const
{
    return raisedWhenSelected(cell, PSMTabStyle::iconRectForTabCell(cell));
}

QRectF PSMMetalTabStyle::indicatorRectForTabCell(const PSMTabBarCell& cell) const
{
    return raisedWhenSelected(cell, PSMTabStyle::indicatorRectForTabCell(cell));
}

QFont PSMMetalTabStyle::titleFont() const
{
    QFont font = PSMTabStyle::titleFont();
    font.setBold(true);
    return font;
}

void PSMMetalTabStyle::drawTitle(QPainter& painter, const QRectF& rect, const QString& text,
                                 Qt::Alignment alignment, const QColor& color) const
{
    // The white copy goes down first and one pixel lower, so the text covers all but its lower
    // edge. The strength comes from a member because this method is not given the cell.
    const QColor shadow = QColor::fromRgbF(1, 1, 1, shadowStrong_ ? 0.8f : 0.5f);
    PSMTabStyle::drawTitle(painter, rect.translated(0, 1), text, alignment, shadow);
    QColor ink = color;
    ink.setAlphaF(0.75f);
    PSMTabStyle::drawTitle(painter, rect, text, alignment, ink);
}

void PSMMetalTabStyle::drawTabCell(QPainter& painter, const PSMTabBarCell& cell) const
{
    const QRectF frame = cell.frame();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (cell.isSelected()) {
        // A 100 by 22 frame at the origin gives a shape from 0.5 to 99.5 across and 0 to 19 down;
        // the bevels then cut 1.5 off each lower corner.
        const QRectF shape = frame.adjusted(0.5, 0, -0.5, -3);
        painter.fillRect(shape, QApplication::palette().color(QPalette::Window));
        QPainterPath outline;
        outline.moveTo(shape.topLeft());
        outline.lineTo(shape.left(), shape.bottom() - 1.5);
        outline.lineTo(shape.left() + 1.5, shape.bottom());
        outline.lineTo(shape.right() - 1.5, shape.bottom());
        outline.lineTo(shape.right(), shape.bottom() - 1.5);
        outline.lineTo(shape.topRight());
        const PSMTabBarControl* bar = cell.controlView();
        // The top edge is normally left open so that the tab runs into the area above. A dragged
        // cell, or one without a bar of usable height, stands alone and gets a closed outline.
        if (cell.isDraggedCell() || !bar || bar->height() < 2)
            outline.closeSubpath();
        painter.setPen(QPen(darkGrey, 1));
        painter.drawPath(outline);
    } else {
        if (cell.isHighlighted())
            painter.fillRect(frame, QColor::fromRgbF(0, 0, 0, 0.1f));
        painter.setPen(QPen(darkGrey, 1));
        painter.drawLine(QPointF(frame.right() - 0.5, frame.top() + 3), QPointF(frame.right() - 0.5, frame.bottom() - 3));
    }
    // Restoring here keeps the antialiasing hint and the outline pen from leaking into the
    // interior.
    painter.restore();
    // This must be set before the interior is drawn, or the title would use the previous cell's
    // shadow.
    shadowStrong_ = cell.isSelected() || cell.isHighlighted();
    drawInteriorWithTabCell(painter, cell, cell.isSelected() ? 1 : 0, Qt::AlignHCenter,
                            QApplication::palette().color(QPalette::WindowText));
}

void PSMMetalTabStyle::drawTabBar(QPainter& painter, const PSMTabBarControl& bar, const QRectF& rect) const
{
    painter.fillRect(rect, QApplication::palette().color(QPalette::Window));
    // Black at 20% over the window colour darkens whatever the palette gives: a grey of 240
    // becomes 192.
    painter.fillRect(rect, QColor::fromRgbF(0, 0, 0, 0.2f));
    painter.setPen(QPen(darkGrey, 1));
    painter.drawLine(QPointF(rect.left(), rect.top() + 0.5), QPointF(rect.right(), rect.top() + 0.5));
    painter.drawLine(QPointF(rect.left(), rect.bottom() - 0.5), QPointF(rect.right(), rect.bottom() - 0.5));
    if (!bar.tabView()) {
        drawPlaceholderText(painter, rect, QStringLiteral("PSMTabBarControl"));
        return;
    }
    drawVisibleCells(painter, bar);
}
