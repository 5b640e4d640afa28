/*
 * Widens a rectangle and lifts it: x 10, y 5, width 16 becomes x 8, y 4.5, width 20, with the
 * height unchanged.
 */
#include "platform/ui/HybridPullDownButtonCell.h"

QRectF ComVantorel_FerloHybridPullDownButtonCell::imageRectForBounds(const QRectF& standardImageRect)
{
    return standardImageRect.adjusted(-2, 0, 2, 0).translated(0, -0.5);
}
