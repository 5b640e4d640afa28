/*
 * Checks where PopoverPlacement::place puts a popover: on which side of its anchor, in what frame,
 * and where the tip of its tail lands. It is all rectangle arithmetic in window coordinates, with
 * no widget made. The first test runs a table of anchors in one fixed window; the others take a
 * body too large for the room beside its anchor and an anchor outside the window. The rule for the
 * tail is kept in expectTailOnAnchor, which the first two tests share.
 */
#include "platform/ui/PopoverPlacement.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

const QRect window(0, 0, 400, 300);
const QSize body(120, 80);

struct PlacementCase {
    const char* name;
    QRect anchor;
    PopoverSide preferred;
    PopoverSide expected;
};

// The tail's tip touches the anchor: on the edge facing the body, within
// the anchor's extent along that edge.
void expectTailOnAnchor(const PopoverGeometry& geometry, QRect anchor, const char* name)
{
    // QRect::bottom() and right() are the last row and column inside the rectangle, so the tip
    // stands one pixel outside the anchor on every side. For the anchor at (8, 8) of 24 by 20,
    // bottom() is 27 and a popover below it has its tip at y 28.
    const QPoint tip = geometry.tailTip;
    switch (geometry.side) {
    case PopoverSide::Below: EXPECT_EQ(tip.y(), anchor.bottom() + 1) << name; break;
    case PopoverSide::Above: EXPECT_EQ(tip.y(), anchor.top() - 1) << name; break;
    case PopoverSide::Right: EXPECT_EQ(tip.x(), anchor.right() + 1) << name; break;
    case PopoverSide::Left: EXPECT_EQ(tip.x(), anchor.left() - 1) << name; break;
    }
    const bool vertical = geometry.side == PopoverSide::Below || geometry.side == PopoverSide::Above;
    if (vertical) {
        EXPECT_GE(tip.x(), anchor.left()) << name;
        EXPECT_LE(tip.x(), anchor.right()) << name;
    } else {
        EXPECT_GE(tip.y(), anchor.top()) << name;
        EXPECT_LE(tip.y(), anchor.bottom()) << name;
    }
}

TEST(PopoverPlacementTest, StaysInsideTheWindowWithItsTailOnTheAnchorNearEveryEdge)
{
    // The preferred side is kept where it has room, otherwise another is taken. The anchor at y
    // 272 ends at 291 and leaves 8 rows below for a body 80 high, so it opens above. The full
    // height column leaves nothing above or below and 40 columns on the left, so only the right
    // can hold a body 120 wide.
    const PlacementCase cases[] = {
        {"top left corner", QRect(8, 8, 24, 20), PopoverSide::Below, PopoverSide::Below},
        {"top right corner, above wanted", QRect(368, 8, 24, 20), PopoverSide::Above, PopoverSide::Below},
        {"bottom edge", QRect(180, 272, 60, 20), PopoverSide::Below, PopoverSide::Above},
        {"bottom right corner", QRect(370, 275, 24, 20), PopoverSide::Below, PopoverSide::Above},
        {"right edge, right wanted", QRect(372, 140, 20, 20), PopoverSide::Right, PopoverSide::Left},
        {"left edge, left wanted", QRect(6, 140, 20, 20), PopoverSide::Left, PopoverSide::Right},
        {"full height column", QRect(40, 0, 30, 300), PopoverSide::Below, PopoverSide::Right},
        {"middle, room everywhere", QRect(180, 140, 40, 20), PopoverSide::Above, PopoverSide::Above},
    };
    for (const PlacementCase& test : cases) {
        const PopoverGeometry geometry = PopoverPlacement::place(body, test.anchor, window, test.preferred);
        EXPECT_EQ(geometry.side, test.expected) << test.name;
        const QRect inner = window.adjusted(PopoverPlacement::margin, PopoverPlacement::margin,
                                            -PopoverPlacement::margin, -PopoverPlacement::margin);
        EXPECT_TRUE(inner.contains(geometry.frame)) << test.name;
        EXPECT_FALSE(geometry.frame.intersects(test.anchor)) << test.name;
        // The tail adds its length to the frame only along the axis towards the anchor. The body
        // itself must keep its 120 by 80, so a frame below or above is 120 wide and 80 +
        // tailLength high.
        EXPECT_EQ(geometry.frame.size(), body + (geometry.side == PopoverSide::Below || geometry.side == PopoverSide::Above
                                                     ? QSize(0, PopoverPlacement::tailLength)
                                                     : QSize(PopoverPlacement::tailLength, 0)))
            << test.name;
        expectTailOnAnchor(geometry, test.anchor, test.name);
    }
}

TEST(PopoverPlacementTest, ABodyLargerThanAnyRoomShrinksToTheWindow)
{
    const QRect anchor(180, 140, 40, 20);
    // No minimum is passed, so the body may shrink as far as needed: the frame must then stay
    // clear of the anchor as well as inside the margins.
    const PopoverGeometry geometry = PopoverPlacement::place(QSize(900, 700), anchor, window, PopoverSide::Below);
    const QRect inner = window.adjusted(PopoverPlacement::margin, PopoverPlacement::margin, -PopoverPlacement::margin,
                                        -PopoverPlacement::margin);
    EXPECT_TRUE(inner.contains(geometry.frame));
    EXPECT_FALSE(geometry.frame.intersects(anchor));
    expectTailOnAnchor(geometry, anchor, "large body");
}

TEST(PopoverPlacementTest, ABodyThatFitsTheWindowButNoSideKeepsItsMinimumOverItsAnchor)
{
    // 300 high: neither 140 above nor 140 below the anchor hold 200.
    const QRect anchor(180, 140, 40, 20);
    const QRect inner = window.adjusted(PopoverPlacement::margin, PopoverPlacement::margin, -PopoverPlacement::margin,
                                        -PopoverPlacement::margin);
    for (const PopoverSide preferred : {PopoverSide::Below, PopoverSide::Right}) {
        // The 260 wide minimum is likewise more than the 180 columns left or right of the anchor.
        // The size asked for is 40 larger each way, so there is something to give up before the
        // minimum is reached. Keeping that minimum comes before keeping clear of the anchor, so
        // the frame is not tested against it.
        const QSize minimum = preferred == PopoverSide::Below ? QSize(120, 200) : QSize(260, 80);
        const PopoverGeometry geometry = PopoverPlacement::place(minimum + QSize(40, 40), anchor, window, preferred, minimum);
        EXPECT_TRUE(inner.contains(geometry.frame)) << int(preferred);
        EXPECT_GE(geometry.frame.width(), minimum.width()) << int(preferred);
        EXPECT_GE(geometry.frame.height(), minimum.height()) << int(preferred);
    }
}

TEST(PopoverPlacementTest, AnAnchorScrolledOutOfTheWindowIsPointedAtFromItsNearestEdge)
{
    // The anchor starts at y 340, below the window's last row 299, so the bottom edge is the
    // nearest one. The tip can follow the anchor only sideways, to its centre at x 199; its row is
    // not compared with the anchor's.
    const QRect anchor(180, 340, 40, 20);
    const PopoverGeometry geometry = PopoverPlacement::place(body, anchor, window, PopoverSide::Below);
    EXPECT_EQ(geometry.side, PopoverSide::Above);
    EXPECT_TRUE(window.contains(geometry.frame));
    EXPECT_EQ(geometry.tailTip.x(), anchor.center().x());
}

} // namespace
} // namespace platform::ui
