/*
 * Drives a tab bar with synthetic mouse events and checks what the shared drag assistant does with
 * a press, a move and a release. A drag inserts "_" placeholder cells between the tabs, and
 * stepping the animation by hand opens the one under the pointer and closes the others, so no test
 * waits for a timer. The assistant outlives each test, so the fixture must not leave a drag
 * running. Mouse events go to the bar where the drag began, even when the pointer is over another
 * bar or over none.
 */
#include "TabBarFixture.h"

#include "helper/tabbar/PSMTabDragAssistant.h"

namespace {

using tabbartest::BarWindow;
using tabbartest::sendMouse;

PSMTabDragAssistant& assistant()
{
    return PSMTabDragAssistant::sharedDragAssistant();
}

// The gap's seven steps, as the assistant's timer would run them.
void runGapAnimation()
{
    for (int step = 0; step < PSMTabBarCell::maximumStep; ++step)
        assistant().animateDrag();
}

// Reads the order from the tab view's items, where cellTitles() reads it from the bar; the two can
// differ after a drag.
QStringList itemLabels(const FerloTabView* view)
{
    QStringList labels;
    for (const FerloTabViewItem* item : view->tabViewItems())
        labels.append(item->label());
    return labels;
}

class TabDragTest : public ::testing::Test {
protected:
    TabDragTest()
    {
        // The x positions in the tests rest on this width: the first cell starts at 5, so the tabs
        // cover 5 to 155, 155 to 305 and 305 to 455.
        window.bar->setCellOptimumWidth(150);
        for (const char* label : {"A", "B", "C"})
            window.addTab(QString::fromLatin1(label));
    }
    ~TabDragTest() override
    {
        // The assistant is shared, so a test that stopped halfway would hand its drag to the next
        // one. This body runs before the window member is destroyed, so the drag ends while its
        // bar still exists.
        if (assistant().isDragging())
            assistant().finishDrag();
    }

    // Presses on the first tab and moves far enough to start dragging it.
    void startDraggingFirstTab()
    {
        sendMouse(window.bar, QEvent::MouseButtonPress, {80, 11}, Qt::LeftButton);
        // Ten pixels are enough to start a drag; the nine of the small-move test are not.
        sendMouse(window.bar, QEvent::MouseMove, {90, 11}, Qt::LeftButton);
        // A failed assertion leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(assistant().isDragging());
    }

    BarWindow window{500};
};

TEST_F(TabDragTest, DroppingOnTheRightHalfOfATabPutsTheCellAfterIt)
{
    startDraggingFirstTab();
    // One placeholder stands in for the dragged A, and one follows each remaining tab.
    EXPECT_EQ(window.cellTitles(), QStringList({"_", "B", "_", "C", "_"}));
    EXPECT_EQ(assistant().sineCurveWidths()[0], 0);
    // The widths are indexed by animation step: nothing at step 0, about a full cell at step 7.
    EXPECT_GE(assistant().sineCurveWidths()[7], 140);

    // C covers 305 to 455 with its middle at 380, so 420 is on its right half and 320, used in the
    // next test, on its left.
    sendMouse(window.bar, QEvent::MouseMove, {420, 11}, Qt::LeftButton);
    runGapAnimation();
    // The gap where the cell was has closed; the one under the pointer is open.
    EXPECT_EQ(window.bar->cells().front()->width(), 0);
    EXPECT_EQ(window.bar->cells().back()->currentStep(), PSMTabBarCell::maximumStep);
    // With the first gap closed, B and C move left to 5 and 155, so the last gap begins at 5 + 2 *
    // 150 = 305.
    EXPECT_EQ(window.bar->cells().back()->frame().left(), 305);

    sendMouse(window.bar, QEvent::MouseButtonRelease, {420, 11}, Qt::NoButton);
    EXPECT_FALSE(assistant().isDragging());
    EXPECT_EQ(window.cellTitles(), QStringList({"B", "C", "A"}));
    // Only the bar's order changes, not the tab view's.
    EXPECT_EQ(itemLabels(window.view), QStringList({"A", "B", "C"}));
    EXPECT_EQ(window.bar->cells()[2]->frame(), QRectF(305, 0, 150, 22));
}

TEST_F(TabDragTest, TheLeftHalfOfATabOpensTheGapBeforeIt)
{
    startDraggingFirstTab();
    sendMouse(window.bar, QEvent::MouseMove, {320, 11}, Qt::LeftButton);
    assistant().animateDrag();
    ASSERT_NE(assistant().targetCell(), nullptr);
    // The cells are now "_", B, "_", C, "_", so index 2 is the gap between B and C.
    EXPECT_EQ(assistant().targetCell(), window.bar->cells()[2].get());
    runGapAnimation();
    // The drop point is read from the gap's frame after the animation, because closing the first
    // gap has shifted the cells.
    sendMouse(window.bar, QEvent::MouseButtonRelease, window.bar->cells()[2]->frame().center(), Qt::NoButton);
    EXPECT_EQ(window.cellTitles(), QStringList({"B", "A", "C"}));
}

TEST_F(TabDragTest, ADragEndingOutsideAnyBarPutsTheCellBack)
{
    startDraggingFirstTab();
    // The bar is 22 high, so y 150 is well below it.
    sendMouse(window.bar, QEvent::MouseMove, {90, 150}, Qt::LeftButton);
    EXPECT_EQ(assistant().destinationTabBar(), nullptr);
    EXPECT_EQ(assistant().currentMouseLoc(), QPointF(-1, -1));
    runGapAnimation();
    sendMouse(window.bar, QEvent::MouseButtonRelease, {90, 150}, Qt::NoButton);
    EXPECT_FALSE(assistant().isDragging());
    EXPECT_EQ(window.cellTitles(), QStringList({"A", "B", "C"}));
}

TEST_F(TabDragTest, ASmallMoveIsAClickNotADrag)
{
    sendMouse(window.bar, QEvent::MouseButtonPress, {200, 11}, Qt::LeftButton);
    sendMouse(window.bar, QEvent::MouseMove, {209, 11}, Qt::LeftButton);
    EXPECT_FALSE(assistant().isDragging());
    sendMouse(window.bar, QEvent::MouseButtonRelease, {209, 11}, Qt::NoButton);
    // The click at 200 falls within B, which covers 155 to 305.
    EXPECT_EQ(window.view->selectedTabViewItem()->label(), QStringLiteral("B"));
}

TEST_F(TabDragTest, ASingleTabIsNeverDragged)
{
    BarWindow single(500);
    // Keeps this window apart from the fixture's, so that a point belongs to one bar only.
    single.window->move(0, 600);
    single.addTab(QStringLiteral("Only"));
    sendMouse(single.bar, QEvent::MouseButtonPress, {80, 11}, Qt::LeftButton);
    sendMouse(single.bar, QEvent::MouseMove, {200, 11}, Qt::LeftButton);
    EXPECT_FALSE(assistant().isDragging());
    sendMouse(single.bar, QEvent::MouseButtonRelease, {200, 11}, Qt::NoButton);
}

TEST_F(TabDragTest, AnotherBarTakesTheTabOnlyWhenItAllowsDragsBetweenWindows)
{
    BarWindow other(500);
    other.window->move(0, 400);
    other.addTab(QStringLiteral("X"));
    // The moves are sent to the first bar, so the point over the other bar is converted through
    // global coordinates into the first bar's.
    const QPointF overOther = window.bar->mapFromGlobal(other.bar->mapToGlobal(QPointF(200, 11)));

    other.bar->setAllowsDragBetweenWindows(false);
    startDraggingFirstTab();
    sendMouse(window.bar, QEvent::MouseMove, overOther, Qt::LeftButton);
    EXPECT_EQ(assistant().destinationTabBar(), nullptr);
    sendMouse(window.bar, QEvent::MouseButtonRelease, overOther, Qt::NoButton);
    EXPECT_EQ(window.cellTitles(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(other.cellTitles(), QStringList({"X"}));

    // The refused drag left both bars as they were, so the same drag can be repeated with the
    // permission on.
    other.bar->setAllowsDragBetweenWindows(true);
    startDraggingFirstTab();
    sendMouse(window.bar, QEvent::MouseMove, overOther, Qt::LeftButton);
    EXPECT_EQ(assistant().destinationTabBar(), other.bar);
    runGapAnimation();
    sendMouse(window.bar, QEvent::MouseButtonRelease, overOther, Qt::NoButton);
    // Unlike a reorder within one bar, a drop on another bar moves the item between the tab views
    // too.
    EXPECT_EQ(itemLabels(window.view), QStringList({"B", "C"}));
    EXPECT_EQ(itemLabels(other.view), QStringList({"X", "A"}));
    EXPECT_EQ(other.cellTitles(), QStringList({"X", "A"}));
    EXPECT_EQ(window.cellTitles(), QStringList({"B", "C"}));
}

} // namespace
