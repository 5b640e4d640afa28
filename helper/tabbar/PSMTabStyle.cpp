/*
 * Measures and paints the parts of a tab cell. The rectangle methods place close button and icon
 * from the left edge and badge and progress indicator from the right, and the title takes what
 * remains between them. cellWidth adds up the same sizes to tell how wide a cell must be, and
 * drawInteriorWithTabCell walks the same layout while painting. The margins and gaps are repeated
 * as numbers in these places, so a change to one needs the same change in the others.
 */
#include "helper/tabbar/PSMTabStyle.h"

#include "helper/tabbar/FerloTabContent.h"
#include "helper/tabbar/FerloTabViewItem.h"
#include "helper/tabbar/PSMAquaTabStyle.h"
#include "helper/tabbar/PSMMetalTabStyle.h"
#include "helper/tabbar/PSMTabBarCell.h"
#include "helper/tabbar/PSMTabBarControl.h"
#include "helper/tabbar/PSMUnifiedTabStyle.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

// Never returns null. The comparison is exact and case-sensitive, so "aqua" yields the Metal
// style.
std::unique_ptr<PSMTabStyle> PSMTabStyle::styleNamed(const QString& name)
{
    if (name == QLatin1String("Aqua"))
        return std::make_unique<PSMAquaTabStyle>();
    if (name == QLatin1String("Unified"))
        return std::make_unique<PSMUnifiedTabStyle>();
    return std::make_unique<PSMMetalTabStyle>();
}

QIcon PSMTabStyle::addTabButtonImage(ButtonState state) const
{
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        // One pixmap of 16 and one of 32 pixels. The device pixel ratio lets both be drawn in the
        // same 16 by 16 coordinates.
        QPixmap pixmap(QSize(16, 16) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = state == ButtonState::Pressed ? QColor(40, 40, 40)
                           : state == ButtonState::Rollover ? QColor(70, 70, 70)
                                                            : QColor(110, 110, 110);
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
        painter.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
        // The painter has to finish before the pixmap is handed to the icon, as a pixmap should
        // not be copied while it is being painted on.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Ignores suppression, unlike iconRectForTabCell, so drawing code checks isCloseButtonSuppressed
// itself. In a cell 22 high the 14-high button starts 4 below the top.
QRectF PSMTabStyle::closeButtonRectForTabCell(const PSMTabBarCell& cell) const
{
    if (!cell.hasCloseButton())
        return {};
    const QRectF frame = cell.frame();
    return {frame.x() + 6, frame.y() + (frame.height() - closeButtonSize.height()) / 2, closeButtonSize.width(),
            closeButtonSize.height()};
}

QRectF PSMTabStyle::iconRectForTabCell(const PSMTabBarCell& cell) const
{
    if (!cell.hasIcon())
        return {};
    const QRectF frame = cell.frame();
    double x = frame.x() + 6;
    // With a visible close button the icon starts at 6 + 14 + 4 = 24 from the cell's left edge,
    // otherwise at 6.
    if (cell.hasCloseButton() && !cell.isCloseButtonSuppressed())
        x += closeButtonSize.width() + 4;
    return {x, frame.y() + (frame.height() - 16) / 2, 16, 16};
}

QRectF PSMTabStyle::indicatorRectForTabCell(const PSMTabBarCell& cell) const
{
    if (!cell.isIndicatorShown())
        return {};
    const QRectF frame = cell.frame();
    return {frame.right() - 6 - 16, frame.y() + (frame.height() - 16) / 2, 16, 16};
}

// Empty for a count of zero. The badge is at least 20 wide: text of 10 needs 18 and gets 20, text
// of 30 gets 38. In a cell from 0 to 100 the smallest badge starts at 74, or at 54 with the
// indicator, which leaves 4 before the indicator at 78.
QRectF PSMTabStyle::objectCounterRectForTabCell(const PSMTabBarCell& cell) const
{
    if (cell.count() == 0)
        return {};
    const QFontMetricsF metrics(objectCountFont());
    const double width = std::max(20.0, metrics.horizontalAdvance(objectCountValueForTabCell(cell)) + 8);
    double x = cell.frame().right() - 6 - width;
    if (cell.isIndicatorShown())
        x -= 20;
    return {x, cell.frame().y() + 5, width, 14};
}

// Sums the parts from left to right, each with its gap of 4, between margins of 6. Close button,
// icon, a title of 30 and a badge of 20 give 6 + 18 + 20 + 30 + 24 + 6 = 104. Rounding up keeps a
// fractional title width from being cut.
double PSMTabStyle::cellWidth(const PSMTabBarCell& cell, double titleWidth) const
{
    double width = 6;
    if (cell.hasCloseButton() && !cell.isCloseButtonSuppressed())
        width += closeButtonSize.width() + 4;
    if (cell.hasIcon())
        width += 20;
    width += titleWidth;
    if (cell.count() > 0)
        width += objectCounterRectForTabCell(cell).width() + 4;
    if (cell.isIndicatorShown())
        width += 20;
    width += 6;
    return std::ceil(width);
}

double PSMTabStyle::minimumWidthOfTabCell(const PSMTabBarCell& cell) const
{
    // Reserves 30 for the title whatever its text; a longer one is elided when drawn.
    return cellWidth(cell, 30);
}

double PSMTabStyle::desiredWidthOfTabCell(const PSMTabBarCell& cell) const
{
    return cellWidth(cell, titleSize(cell.stringValue()).width());
}

QString PSMTabStyle::objectCountValueForTabCell(const PSMTabBarCell& cell) const
{
    // Uses the default locale, so the grouping mark, and with it the badge width, can differ
    // between users.
    return QLocale().toString(cell.count());
}

QFont PSMTabStyle::objectCountFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

QFont PSMTabStyle::titleFont() const
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    return font;
}

QSizeF PSMTabStyle::titleSize(const QString& title) const
{
    const QFontMetricsF metrics(titleFont());
    return {metrics.horizontalAdvance(title), metrics.height()};
}

PSMTabStyle::ButtonState PSMTabStyle::closeButtonState(const PSMTabBarCell& cell) const
{
    // Pressed wins when the pointer is also over the button.
    if (cell.closeButtonPressed())
        return ButtonState::Pressed;
    return cell.closeButtonOver() ? ButtonState::Rollover : ButtonState::Usual;
}

void PSMTabStyle::drawCloseButton(QPainter& painter, const QRectF& rect, ButtonState state, const QColor& tint) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc appears only while the button is pressed or hovered; the cross then turns white to
    // stand out against it.
    if (state != ButtonState::Usual) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(state == ButtonState::Pressed ? tint.darker(160) : tint);
        painter.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const QColor ink = state == ButtonState::Usual ? tint.darker(180) : QColor(Qt::white);
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
    // Leaves a cross 6 wide inside the 14-wide button.
    const QRectF cross = rect.adjusted(4, 4, -4, -4);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    painter.restore();
}

void PSMTabStyle::drawTitle(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment alignment,
                            const QColor& color) const
{
    painter.setFont(titleFont());
    painter.setPen(color);
    const QString elided = QFontMetricsF(titleFont()).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(alignment | Qt::AlignVCenter), elided);
}

// Moves x along as parts are passed, then gives the title the rest of the cell. For a dragged cell
// the close button, badge and indicator are left out of the picture.
void PSMTabStyle::drawInteriorWithTabCell(QPainter& painter, const PSMTabBarCell& cell, double badgeLift,
                                          Qt::Alignment titleAlignment, const QColor& titleColor) const
{
    const QRectF frame = cell.frame();
    const bool dragged = cell.isDraggedCell();
    double x = frame.x() + 6;
    if (cell.hasCloseButton() && !cell.isCloseButtonSuppressed()) {
        if (!dragged)
            drawCloseButton(painter, closeButtonRectForTabCell(cell), closeButtonState(cell), QColor(150, 150, 150));
        // Advances even when the button is not painted, so icon and title keep their places in the
        // drag picture.
        x += closeButtonSize.width() + 4;
    }
    if (cell.hasIcon()) {
        const FerloTabViewItem* item = cell.representedObject();
        if (item && item->content())
            item->content()->icon().paint(&painter, iconRectForTabCell(cell).toRect());
        // The icon's room is kept even if the item or its content is null and nothing was painted.
        x += 16 + 4;
    }
    const QRectF badge = objectCounterRectForTabCell(cell);
    if (cell.count() > 0 && !dragged) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Painted one higher than the computed rectangle, plus the lift the style asks for.
        const QRectF shape = badge.translated(0, -1 - badgeLift);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.6f));
        painter.drawRoundedRect(shape, 7, 7);
        painter.setFont(objectCountFont());
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.85f));
        painter.drawText(shape.translated(0.25, 0.5), Qt::AlignCenter, objectCountValueForTabCell(cell));
        painter.restore();
    }
    double titleWidth = frame.right() - x - 4;
    // A dragged cell shows neither indicator nor badge, so its title may use their room. For the
    // 104-wide cell above, x is 44 and the title gets 104 - 44 - 4 - 24 = 32, enough for the 30
    // that was measured.
    if (!dragged) {
        if (cell.isIndicatorShown())
            titleWidth -= 20;
        if (cell.count() > 0)
            titleWidth -= badge.width() + 4;
    }
    const double titleHeight = titleSize(cell.stringValue()).height();
    // A cell narrower than its parts would give a negative width, so it is held at zero.
    const QRectF titleRect(x, frame.y() + (frame.height() - titleHeight) / 2, std::max(0.0, titleWidth),
                           titleHeight);
    drawTitle(painter, titleRect, cell.stringValue(), titleAlignment, titleColor);
}

void PSMTabStyle::drawVisibleCells(QPainter& painter, const PSMTabBarControl& bar)
{
    for (const auto& cell : bar.cells()) {
        if (!cell->isInOverflowMenu())
            cell->drawWithFrame(painter, cell->frame());
    }
}

void PSMTabStyle::drawPlaceholderText(QPainter& painter, const QRectF& rect, const QString& text)
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(rect.translated(0, 4), Qt::AlignCenter, text);
}
