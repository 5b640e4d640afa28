/*
 * Makes room in a menu for images larger than the style's small icons. setImages() measures the
 * images, pads them to one width and stores the needed extent in a style object that is a child of
 * the menu. Later calls and iconExtent() find that child again, and pixelMetric() reports its
 * extent when the menu is laid out.
 */
#include "platform/ui/MenuImageStyle.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

QSizeF ownSize(const QImage& image)
{
    // Pixels become points here: 80 by 32 pixels at ratio 2 are 40 by 16.
    return QSizeF(image.size()) / image.devicePixelRatio();
}

// `image` at the right end of a transparent image `width` points wide.
QImage padded(const QImage& image, qreal width)
{
    const qreal ratio = image.devicePixelRatio();
    const QSizeF own = ownSize(image);
    const QSizeF size(width + MenuImageStyle::rightInset, own.height() + MenuImageStyle::topInset);
    QImage result((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so that it draws in points. For a width of 40, an image of 24
    // by 16 points at ratio 2 gets a canvas of 84 by 34 pixels and is drawn at (16, 1).
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawImage(QPointF(width - own.width(), MenuImageStyle::topInset), image);
    return result;
}

} // namespace

void MenuImageStyle::setImages(QMenu& menu, const QList<std::pair<QAction*, QImage>>& images)
{
    qreal widest = 0;
    qreal tallest = 0;
    for (const auto& [item, image] : images) {
        if (image.isNull())
            continue;
        widest = std::max(widest, ownSize(image).width());
        tallest = std::max(tallest, ownSize(image).height());
    }
    for (const auto& [item, image] : images)
        if (item)
            item->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(padded(image, widest))));
    auto* style = menu.findChild<MenuImageStyle*>(QString(), Qt::FindDirectChildrenOnly);
    if (!style) {
        // setStyle() takes no ownership, so the menu is made the parent and deletes the style with
        // itself.
        style = new MenuImageStyle;
        style->setParent(&menu);
        menu.setStyle(style);
    }
    // One number serves both directions, so the larger side decides: 40 by 16 points give max(42,
    // 17) = 42.
    style->extent_ = int(std::ceil(std::max(widest + rightInset, tallest + topInset)));
}

int MenuImageStyle::iconExtent(const QMenu& menu)
{
    const auto* style = menu.findChild<MenuImageStyle*>(QString(), Qt::FindDirectChildrenOnly);
    return style ? style->pixelMetric(PM_SmallIconSize, nullptr, &menu) : 0;
}

int MenuImageStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    return metric == PM_SmallIconSize ? std::max(base, extent_) : base;
}

} // namespace platform::ui
