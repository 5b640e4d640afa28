/*
 * Works out a popover's frame and tail by arithmetic on rectangles, keeping no state between
 * calls. place() first reduces the anchor to a part inside the bounds, then picks a side by
 * comparing the room there with the body's length plus the tail, and last calls the placing
 * function for that side's axis. The two placing functions mirror each other with x and y swapped.
 * QRect's right() and bottom() name the last pixel inside, hence the +1 and -1 in the sums.
 */
#include "platform/ui/PopoverPlacement.h"

#include <QtGlobal>

#include <array>

namespace platform::ui {

namespace {

bool isVertical(PopoverSide side)
{
    return side == PopoverSide::Below || side == PopoverSide::Above;
}

PopoverSide opposite(PopoverSide side)
{
    switch (side) {
    case PopoverSide::Below: return PopoverSide::Above;
    case PopoverSide::Above: return PopoverSide::Below;
    case PopoverSide::Right: return PopoverSide::Left;
    case PopoverSide::Left: return PopoverSide::Right;
    }
    return PopoverSide::Below;
}

// The order settles ties in chooseSide: Below gives Below, Above, Right, Left, and Left gives
// Left, Right, Below, Above.
std::array<PopoverSide, 4> sidesToTry(PopoverSide preferred)
{
    const PopoverSide across = isVertical(preferred) ? PopoverSide::Right : PopoverSide::Below;
    return {preferred, opposite(preferred), across, opposite(across)};
}

int needed(PopoverSide side, QSize body)
{
    return (isVertical(side) ? body.height() : body.width()) + PopoverPlacement::tailLength;
}

PopoverSide chooseSide(QSize body, QRect anchor, QRect bounds, PopoverSide preferred)
{
    const std::array<PopoverSide, 4> sides = sidesToTry(preferred);
    for (const PopoverSide side : sides) {
        if (PopoverPlacement::room(side, anchor, bounds) >= needed(side, body))
            return side;
    }
    // No side holds the whole body, so the roomiest is taken. The strict comparison leaves equal
    // room to the side tried earlier.
    PopoverSide best = preferred;
    for (const PopoverSide side : sides) {
        if (PopoverPlacement::room(side, anchor, bounds) > PopoverPlacement::room(best, anchor, bounds))
            best = side;
    }
    return best;
}

// An anchor outside the window (scrolled away) is taken at the nearest point
// inside it, so the tail still points the right way.
QRect visibleAnchor(QRect anchor, QRect bounds)
{
    const QRect visible = anchor.intersected(bounds);
    if (!visible.isEmpty())
        return visible;
    const QPoint centre(qBound(bounds.left(), anchor.center().x(), bounds.right()),
                        qBound(bounds.top(), anchor.center().y(), bounds.bottom()));
    // One pixel rather than none, because an empty rectangle has its bottom() above its top(),
    // which would upset the room sums.
    return QRect(centre, QSize(1, 1));
}

// Where a body of `length` starts along an edge so that it is centred on
// `centre` but stays between `low` and `high`.
int centredStart(int centre, int length, int low, int high)
{
    // The outer qMax lets "low" win when the body is longer than the span. With centre 780, length
    // 200 and a span of 6 to 793, centring gives 680 and the limit 594, so the body covers 594 to
    // 793.
    return qMax(low, qMin(centre - length / 2, high - length + 1));
}

int tailPosition(int centre, int start, int length)
{
    // The tail's middle keeps 8 + 10 = 18 pixels from either end. A body of 200 starting at 594
    // allows 612 to 775, so an anchor centred on 780 gets 775. At a length of 36 or less the two
    // limits would cross, and the middle is used.
    const int inset = PopoverPlacement::cornerRadius + PopoverPlacement::tailHalfWidth;
    if (length <= 2 * inset)
        return start + length / 2;
    return qBound(start + inset, centre, start + length - 1 - inset);
}

// How long the body is along the tail's axis: what the room leaves, but
// no less than `least` while `most` (the bounds' length) allows it.
int bodyLength(int wanted, int roomLeft, int least, int most)
{
    // Wanted 300 with 100 left and a least of 150 gives 150, or 120 if "most" is 120. The 1 keeps
    // the length positive when the room is negative.
    return qMax(1, qMax(qMin(wanted, roomLeft), qMin(least, most)));
}

// Where a frame of `length` starts along that axis: `start` unless it
// would leave [low, high], the bounds less their margin.
int insideBounds(int start, int length, int low, int high)
{
    return qMax(low, qMin(start, high - length + 1));
}

PopoverGeometry placeVertically(QSize body, QSize minimum, QRect anchor, QRect bounds, PopoverSide side)
{
    const int margin = PopoverPlacement::margin;
    const int tail = PopoverPlacement::tailLength;
    const int width = qMin(body.width(), bounds.width() - 2 * margin);
    const int roomLeft = PopoverPlacement::room(side, anchor, bounds) - tail;
    // The tail is taken off the room before the body is fitted and added back afterwards, since
    // the frame includes it.
    const int height = bodyLength(body.height(), roomLeft, minimum.height(), bounds.height() - 2 * margin - tail) + tail;
    const int x = centredStart(anchor.center().x(), width, bounds.left() + margin, bounds.right() - margin);
    const int y = insideBounds(side == PopoverSide::Below ? anchor.bottom() + 1 : anchor.top() - height, height,
                               bounds.top() + margin, bounds.bottom() - margin);
    const QRect frame(x, y, width, height);
    return {frame, side, PopoverPlacement::tailTip(frame, side, anchor.center())};
}

PopoverGeometry placeHorizontally(QSize body, QSize minimum, QRect anchor, QRect bounds, PopoverSide side)
{
    const int margin = PopoverPlacement::margin;
    const int tail = PopoverPlacement::tailLength;
    const int height = qMin(body.height(), bounds.height() - 2 * margin);
    const int roomLeft = PopoverPlacement::room(side, anchor, bounds) - tail;
    const int width = bodyLength(body.width(), roomLeft, minimum.width(), bounds.width() - 2 * margin - tail) + tail;
    const int y = centredStart(anchor.center().y(), height, bounds.top() + margin, bounds.bottom() - margin);
    const int x = insideBounds(side == PopoverSide::Right ? anchor.right() + 1 : anchor.left() - width, width,
                               bounds.left() + margin, bounds.right() - margin);
    const QRect frame(x, y, width, height);
    return {frame, side, PopoverPlacement::tailTip(frame, side, anchor.center())};
}

} // namespace

// Counts the pixels between the anchor and the margin, and goes negative when the anchor reaches
// into the margin. Bounds 600 high from 0 and an anchor ending at row 99 leave 599 - 6 - 99 = 494
// below.
int PopoverPlacement::room(PopoverSide side, QRect anchor, QRect bounds)
{
    switch (side) {
    case PopoverSide::Below: return bounds.bottom() - margin - anchor.bottom();
    case PopoverSide::Above: return anchor.top() - (bounds.top() + margin);
    case PopoverSide::Right: return bounds.right() - margin - anchor.right();
    case PopoverSide::Left: return anchor.left() - (bounds.left() + margin);
    }
    return 0;
}

QPoint PopoverPlacement::tailTip(QRect frame, PopoverSide side, QPoint aim)
{
    switch (side) {
    case PopoverSide::Below: return {tailPosition(aim.x(), frame.x(), frame.width()), frame.top()};
    case PopoverSide::Above: return {tailPosition(aim.x(), frame.x(), frame.width()), frame.bottom()};
    case PopoverSide::Right: return {frame.left(), tailPosition(aim.y(), frame.y(), frame.height())};
    case PopoverSide::Left: return {frame.right(), tailPosition(aim.y(), frame.y(), frame.height())};
    }
    return frame.center();
}

PopoverGeometry PopoverPlacement::place(QSize bodySize, QRect anchor, QRect bounds, PopoverSide preferred,
                                        QSize minimum)
{
    // From here on this part stands in for the anchor, so that side, frame and tail agree.
    const QRect visible = visibleAnchor(anchor, bounds);
    const PopoverSide side = chooseSide(bodySize, visible, bounds, preferred);
    return isVertical(side) ? placeVertically(bodySize, minimum, visible, bounds, side)
                            : placeHorizontally(bodySize, minimum, visible, bounds, side);
}

} // namespace platform::ui
