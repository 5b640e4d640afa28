#include "pane/editor/preview/PreviewStatusIcon.h"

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
