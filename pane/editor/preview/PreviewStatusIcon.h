#pragma once

#include "pane/editor/preview/SamplePreview.h"

#include <QIcon>

class QStyle;

// The image of a preview result, wherever the sheet shows one: the sheet's
// badge, each condition row's button and the headers of a row's preview
// popover. Theme icons with the style's own as fallback; none for no result.
class ComVantorel_FerloPreviewStatusIcon {
public:
    ComVantorel_FerloPreviewStatusIcon() = delete;

    static QIcon icon(const QStyle* style, ComVantorel_FerloSamplePreview::Status status);
    // A condition row's button before its result, or while its condition
    // is incomplete: it opens the sample's values rather than a result.
    static QIcon info(const QStyle* style);
    // `icon` as a held-down button shows it: its drawn parts lightened by
    // white at 30 %, at `size` for standard and double-density screens.
    static QIcon pressed(const QIcon& icon, const QSize& size);
};
