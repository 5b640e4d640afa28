/*
 * Nudges the style's rectangles for bezel, image and title by fixed offsets per bezel style; a
 * style without a case gets its rectangle back unchanged.
 */
#include "platform/ui/PopUpButtonCell.h"

using Cell = ComVantorel_FerloButtonCell;

QRectF ComVantorel_FerloPopUpButtonCell::bezelFrame(const QRectF& frame, int bezelStyle)
{
    return bezelStyle == Cell::SmallSquareBezel ? frame.adjusted(0, -1, 0, 1) : frame;
}

QRectF ComVantorel_FerloPopUpButtonCell::imageRectForBounds(const QRectF& standardImageRect, int bezelStyle,
                                                            bool hasImage)
{
    // Moves up, since y grows downward, whether or not there is an image.
    if (bezelStyle == Cell::ShadowlessSquareBezel)
        return standardImageRect.translated(0, -1);
    if (bezelStyle == Cell::RoundRectBezel && hasImage)
        return standardImageRect.translated(2, 0);
    return standardImageRect;
}

QRectF ComVantorel_FerloPopUpButtonCell::titleRectForBounds(const QRectF& standardTitleRect, int bezelStyle,
                                                            bool hasImage)
{
    // The left edge moves by the image's 2, keeping their gap: x 20, width 80 becomes x 22, width
    // 72.
    if (bezelStyle == Cell::RoundRectBezel && hasImage)
        return standardTitleRect.adjusted(2, 0, -6, 0);
    return standardTitleRect;
}
