#include "platform/ui/ButtonCell.h"

namespace {

QRectF nudged(QRectF rect, qreal scaleFactor, const QSizeF& nudge)
{
    if (scaleFactor > 1.0)
        rect.translate(nudge.width(), nudge.height());
    return rect;
}

} // namespace

QRectF ComVantorel_FerloButtonCell::drawingRectForBounds(const QRectF& bounds, const QRectF& standardRect,
                                                         int bezelStyle, int imagePosition, qreal scaleFactor,
                                                         const QSizeF& retinaNudge)
{
    switch (bezelStyle) {
    case ShadowlessSquareBezel:
        return nudged(standardRect.adjusted(0, 2, 0, 0), scaleFactor, retinaNudge);
    case RoundRectBezel:
        // Image-only and overlapping images use the whole bounds, half a
        // point higher; the older systems' nudged variant is not needed here.
        if (imagePosition == ImageOnly || imagePosition == ImageOverlaps)
            return bounds.translated(0, -0.5);
        if (imagePosition == ImageLeft)
            return standardRect.adjusted(2, 0, 0, 0);
        return standardRect;
    default:
        return bounds;
    }
}

QRectF ComVantorel_FerloButtonCell::imageFrame(const QRectF& frame, bool bordered)
{
    return bordered ? frame : frame.adjusted(0, -1, 0, 0);
}
