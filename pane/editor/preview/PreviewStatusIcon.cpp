/*
 * Turns a preview status into an icon, preferring the desktop theme and falling back to the widget
 * style, and derives the pressed look of such an icon. A status of none gives a null icon, which
 * callers can test for.
 */
#include "pane/editor/preview/PreviewStatusIcon.h"

#include <QPainter>
#include <QStyle>

QIcon ComVantorel_FerloPreviewStatusIcon::icon(const QStyle* style, ComVantorel_FerloSamplePreview::Status status)
{
    using Status = ComVantorel_FerloSamplePreview::Status;
    switch (status) {
    case Status::matches:
        return QIcon::fromTheme(QStringLiteral("emblem-ok-symbolic"), style->standardIcon(QStyle::SP_DialogApplyButton));
    case Status::doesNotMatch:
        return QIcon::fromTheme(QStringLiteral("window-close-symbolic"),
                                style->standardIcon(QStyle::SP_DialogCancelButton));
    case Status::error:
        return QIcon::fromTheme(QStringLiteral("dialog-warning"), style->standardIcon(QStyle::SP_MessageBoxWarning));
    case Status::none:
        break;
    }
    return {};
}

QIcon ComVantorel_FerloPreviewStatusIcon::info(const QStyle* style)
{
    return QIcon::fromTheme(QStringLiteral("dialog-information"), style->standardIcon(QStyle::SP_MessageBoxInformation));
}

QIcon ComVantorel_FerloPreviewStatusIcon::pressed(const QIcon& icon, const QSize& size)
{
    QIcon tinted;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap = icon.pixmap(size, ratio);
        if (pixmap.isNull())
            continue;
        QPainter painter(&pixmap);
        // Over the drawn pixels only: the transparent ones stay so.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        // The painter works in device-independent units: at ratio 2 a 16 by 16 icon has 32 by 32
        // pixels, yet a 16 by 16 rectangle covers it. Filling by pixel size would overshoot.
        painter.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), QColor::fromRgbF(1, 1, 1, 0.3f));
        painter.end();
        tinted.addPixmap(pixmap);
    }
    return tinted;
}
