#pragma once

#include <QRectF>

// The image geometry of the pane's action pull-downs (an image with a menu
// indicator): the image gets two points more room on each side and sits
// half a point higher than the style's place. A pure function;
// ComVantorel_FerloHybridPullDownButton draws through it.
class ComVantorel_FerloHybridPullDownButtonCell {
public:
    ComVantorel_FerloHybridPullDownButtonCell() = delete;

    static QRectF imageRectForBounds(const QRectF& standardImageRect);
};
