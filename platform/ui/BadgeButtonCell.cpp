#include "platform/ui/BadgeButtonCell.h"

ComVantorel_FerloBadgeButtonCell::Layout ComVantorel_FerloBadgeButtonCell::layoutForFrame(const QRectF& frame,
                                                                                          const QSizeF& badgeSize,
                                                                                          unsigned position,
                                                                                          bool flipped)
{
    const qreal iw = badgeSize.width();
    const qreal ih = badgeSize.height();
    Layout layout{QRectF(QPointF(), badgeSize), frame};
    QRectF& interior = layout.interior;

    switch (position) {
    case AlignTopLeft:
    case AlignLeft:
    case AlignBottomLeft:
        layout.badge.moveLeft(frame.x());
        interior.setLeft(frame.x() + iw - interiorOverlap);
        break;
    case AlignTopRight:
    case AlignBottomRight:
    case AlignRight:
        layout.badge.moveLeft(frame.x() + frame.width() - iw);
        interior.setWidth(frame.width() - (iw - interiorOverlap));
        break;
    default:
        layout.badge.moveLeft(frame.x() + (frame.width() - iw) / 2);
    }

    const bool top = position == AlignTop || position == AlignTopLeft || position == AlignTopRight;
    const bool bottom = position == AlignBottom || position == AlignBottomLeft || position == AlignBottomRight;
    const qreal lost = ih - interiorOverlap;
    // The edge the badge sits against is the low-y edge when it is the top
    // of a flipped frame or the bottom of an unflipped one.
    if ((top && flipped) || (bottom && !flipped)) {
        layout.badge.moveTop(frame.y());
        interior.setTop(frame.y() + lost);
    } else if (top || bottom) {
        layout.badge.moveTop(frame.y() + frame.height() - ih);
        interior.setHeight(frame.height() - lost);
    } else {
        layout.badge.moveTop(frame.y() + (frame.height() - ih) / 2);
    }
    return layout;
}

std::optional<ComVantorel_FerloBadgeButtonCell::Layout>
ComVantorel_FerloBadgeButtonCell::layoutForFrame(const QRectF& frame) const
{
    if (badgeImage_.isNull())
        return std::nullopt;
    return layoutForFrame(frame, badgeImage_.deviceIndependentSize(), badgePosition_);
}
