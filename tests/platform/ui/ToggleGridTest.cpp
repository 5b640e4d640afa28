// The grid of on/off buttons: any number on at once, only the user's
// toggles announced, a selection set from code replacing the last one.

#include "platform/ui/ToggleGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using platform::ui::ToggleGrid;

namespace {

TEST(ToggleGridTest, ClicksAndSpaceToggleAndAreAnnouncedButSelectionsFromCodeAreNot)
{
    ToggleGrid grid({"a", "b", "c", "d", "e"}, 2);
    QSignalSpy toggled(&grid, &ToggleGrid::toggled);
    // Clicks and Space both go through the button, the way a user works it, and so each must be
    // announced.
    grid.cell(1)->click();
    QTest::keyClick(grid.cell(4), Qt::Key_Space);
    EXPECT_EQ(grid.selectedIndexes(), (QList<int>{1, 4}));
    ASSERT_EQ(toggled.count(), 2);
    // The signal carries the index of the button that was toggled.
    EXPECT_EQ(toggled.at(1).at(0).toInt(), 4);
    // The indexes run from 0 to 4, so 9 and -1 fall away. 1 and 4 were on before and go off.
    grid.setSelectedIndexes({0, 2, 9, -1});
    EXPECT_EQ(grid.selectedIndexes(), (QList<int>{0, 2})) << "replaced, out of range ignored";
    grid.clearSelection();
    EXPECT_TRUE(grid.selectedIndexes().isEmpty());
    // Still the two from the user: setting and clearing from code added none.
    EXPECT_EQ(toggled.count(), 2);
}

TEST(ToggleGridTest, CellsFillRowsOfTheGivenLengthAndAreNamed)
{
    // Eight buttons in rows of 7 give one full row and a second row with a single button.
    ToggleGrid grid({"1", "2", "3", "4", "5", "6", "7", "8"}, 7);
    auto* layout = qobject_cast<QGridLayout*>(grid.layout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->rowCount(), 2);
    EXPECT_EQ(layout->columnCount(), 7);
    EXPECT_EQ(grid.cell(7)->accessibleName(), "8");
    // A shorter list names the first buttons, and the others keep the label they were made with.
    grid.setAccessibleNames({"Day 1"});
    EXPECT_EQ(grid.cell(0)->accessibleName(), "Day 1");
    EXPECT_EQ(grid.cell(1)->accessibleName(), "2");
    EXPECT_EQ(grid.cell(8), nullptr);
    for (int i = 0; i < grid.count(); ++i)
        EXPECT_TRUE(grid.cell(i)->focusPolicy() & Qt::TabFocus);
}

TEST(ToggleGridTest, ArrowsMoveBetweenButtonsByRowsAndColumns)
{
    // Indexes 0 to 2 form the upper row and 3 to 5 the lower one, so Down adds 3 and Up takes 3
    // away.
    ToggleGrid grid({"1", "2", "3", "4", "5", "6"}, 3);
    grid.show();
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(grid.cell(0)->hasFocus()) << "the grid hands its focus to its first button";
    const struct {
        Qt::Key key;
        int focused;
    } moves[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 4}, {Qt::Key_Right, 5},
                 {Qt::Key_Up, 2},    {Qt::Key_Left, 1}, {Qt::Key_Left, 0}};
    for (const auto& move : moves) {
        // The key goes to whichever button has the focus, so the moves build on each other: 0, 1,
        // 4, 5, 2, 1, 0.
        QTest::keyClick(QApplication::focusWidget(), move.key);
        EXPECT_TRUE(grid.cell(move.focused)->hasFocus()) << move.key << " to " << move.focused;
    }
}

} // namespace
