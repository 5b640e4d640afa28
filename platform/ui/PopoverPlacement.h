#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform::ui {

// The side of its anchor on which a popover's body lies; the tail points
// the other way, at the anchor.
enum class PopoverSide { Below, Above, Right, Left };

struct PopoverGeometry {
    QRect frame;          // the whole popover, tail included, in the bounds' coordinates
    PopoverSide side = PopoverSide::Below;
    QPoint tailTip;       // where the tail ends, on the anchor's edge, in the bounds' coordinates
};

// Where a popover goes: on the preferred side of the anchor when its body
// fits there, else on the opposite side, else on the side with most room,
// always inside `bounds` (the window) by a margin. A body larger than the
// room is made smaller, but not below `minimum` (the least its content can
// be drawn in) while the bounds have room for that: such a body slides back
// inside the bounds over its anchor instead. The tail sits on the body's
// edge facing the anchor, as near the anchor's middle as the body's rounded
// corners allow.
class PopoverPlacement {
public:
    static constexpr int tailLength = 10;
    static constexpr int tailHalfWidth = 10;
    static constexpr int cornerRadius = 8;
    static constexpr int margin = 6;

    static PopoverGeometry place(QSize bodySize, QRect anchor, QRect bounds, PopoverSide preferred,
                                 QSize minimum = {});

    // The room on `side` of `anchor` inside `bounds`, along the axis that
    // the tail crosses.
    static int room(PopoverSide side, QRect anchor, QRect bounds);

    // Where the tail of a popover standing in `frame` on `side` of its
    // anchor ends: on the frame's edge facing the anchor, across from
    // `aim` as nearly as the body's rounded corners allow. A frame on its
    // way to another size has its tail here too, not where the frame it
    // ends in would put it.
    static QPoint tailTip(QRect frame, PopoverSide side, QPoint aim);
};

} // namespace platform::ui
