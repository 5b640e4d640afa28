#include "pane/lists/DropDecision.h"
#include "pane/lists/ListDragPayload.h"

#include <gtest/gtest.h>

#include <QList>

using Decision = ComVantorel_FerloDropDecision;
using Intent = Decision::Intent;
using Payload = ComVantorel_FerloListDragPayload;

// Where drops land and what they do, as tables: no widgets are needed to
// decide them.

TEST(DropDecisionTest, FoldersReorderOnlyWhereTheyWouldMove)
{
    struct Case {
        int dragged, row;
        bool pastMiddle;
        Qt::DropAction expected;
    };
    // Four folders; a drop in the lower half of a row lands below it.
    const Case cases[] = {
        {1, 2, false, Qt::IgnoreAction}, // just below itself
        {1, 1, true, Qt::IgnoreAction},  // the same gap, from its own lower half
        {1, 1, false, Qt::IgnoreAction}, // above itself
        {1, 0, false, Qt::MoveAction},   // to the top
        {0, 2, true, Qt::MoveAction},    // below the third
        {0, -1, false, Qt::MoveAction},  // below the last row: the end
        {3, -1, false, Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dragged " << c.dragged << " row " << c.row << " lower " << c.pastMiddle);
        EXPECT_EQ(Decision::folderReorder(c.dragged, Decision::dropAboveRow(c.row, c.pastMiddle, 4)), c.expected);
    }
}

TEST(DropDecisionTest, RulesOnAFolderRowCopyUnlessShiftAsksForAMoveAndNeverLandOnTheirOwnFolder)
{
    EXPECT_EQ(Decision::rulesOnFolderRow(0, 0, Intent::unspecified), Qt::IgnoreAction);
    EXPECT_EQ(Decision::rulesOnFolderRow(0, 0, Intent::move), Qt::IgnoreAction);
    EXPECT_EQ(Decision::rulesOnFolderRow(0, -1, Intent::copy), Qt::IgnoreAction);
    EXPECT_EQ(Decision::rulesOnFolderRow(0, 2, Intent::unspecified), Qt::CopyAction);
    EXPECT_EQ(Decision::rulesOnFolderRow(0, 2, Intent::copy), Qt::CopyAction);
    EXPECT_EQ(Decision::rulesOnFolderRow(0, 2, Intent::move), Qt::MoveAction);
    EXPECT_EQ(Decision::intentForModifiers(Qt::ControlModifier), Intent::copy);
    EXPECT_EQ(Decision::intentForModifiers(Qt::ShiftModifier), Intent::move);
    EXPECT_EQ(Decision::intentForModifiers(Qt::AltModifier), Intent::unspecified);
}

TEST(DropDecisionTest, RulesInTheRuleListMoveWithinTheirFolderAndCopyFromAnother)
{
    struct Case {
        bool sameFolder;
        QList<int> dragged; // visible rows = real indexes here
        int target;
        Intent intent;
        Qt::DropAction expected;
    };
    const Case cases[] = {
        {true, {1, 2}, 4, Intent::unspecified, Qt::MoveAction},
        {true, {1, 2}, 2, Intent::unspecified, Qt::IgnoreAction}, // between themselves
        {true, {1, 2}, 2, Intent::copy, Qt::IgnoreAction},
        {true, {1, 2}, 1, Intent::unspecified, Qt::MoveAction},   // above the block: nothing moves, nothing refused
        {true, {1, 3}, 2, Intent::unspecified, Qt::MoveAction},   // not contiguous: gathered there
        {true, {1, 2}, 4, Intent::copy, Qt::CopyAction},
        {true, {1, 2}, 4, Intent::move, Qt::MoveAction},
        {false, {}, 0, Intent::unspecified, Qt::CopyAction},
        {false, {}, 0, Intent::copy, Qt::CopyAction},
        {false, {}, 0, Intent::move, Qt::MoveAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "same " << c.sameFolder << " target " << c.target << " intent " << int(c.intent));
        EXPECT_EQ(Decision::rulesInRuleList(c.sameFolder, c.dragged, Decision::isContiguous(c.dragged), c.target, c.intent),
                  c.expected);
    }
}

TEST(DropDecisionTest, ADropAboveAVisibleRowInsertsBeforeItsRealRule)
{
    // A search shows real rules 2 and 5.
    const QList<int> visible{2, 5};
    EXPECT_EQ(Decision::insertionIndex(visible, 0), 2);
    EXPECT_EQ(Decision::insertionIndex(visible, 1), 5);
    EXPECT_EQ(Decision::insertionIndex(visible, 2), 6); // past the last row: after real rule 5
    EXPECT_EQ(Decision::insertionIndex({}, 0), 0);
    // Rules 1 and 2 moved to the gap after rule 4 (real index 5) go in at 3.
    EXPECT_EQ(Decision::indexAfterRemoving({1, 2}, 5), 3);
    EXPECT_EQ(Decision::indexAfterRemoving({4, 6}, 2), 2);
}

TEST(DropDecisionTest, RulesOnAFolderRowKeepTheirSwitchesInTheListOnlyMovesWithinTheirFolderDo)
{
    using Route = Decision::Route;
    struct Case {
        Route route;
        bool sameFolder;
        Qt::DropAction action;
        bool wasActive, expected;
    };
    const Case cases[] = {
        {Route::ruleList, true, Qt::MoveAction, true, true},    {Route::ruleList, true, Qt::MoveAction, false, false},
        {Route::ruleList, true, Qt::CopyAction, true, false},   {Route::ruleList, false, Qt::MoveAction, true, false},
        {Route::ruleList, false, Qt::CopyAction, true, false},  {Route::folderRow, false, Qt::MoveAction, true, true},
        {Route::folderRow, false, Qt::CopyAction, true, true},  {Route::folderRow, false, Qt::CopyAction, false, false},
        {Route::folderRow, false, Qt::MoveAction, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decision::activeAfterDrop(c.route, c.sameFolder, c.action, c.wasActive), c.expected)
            << "route " << int(c.route) << " same " << c.sameFolder << " action " << int(c.action);
}

TEST(DropDecisionTest, APayloadDecodesOnlyInTheWindowThatWroteIt)
{
    const Payload rules{"window-a", 2, {0, 3, 4}};
    const auto decoded = Payload::decode(rules.encode(), "window-a");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->row, 2);
    EXPECT_EQ(decoded->indexes, (QList<int>{0, 3, 4}));
    const auto folder = Payload::decode(Payload{"window-a", 1, {}}.encode(), "window-a");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->indexes.isEmpty());

    const QByteArray refused[] = {
        rules.encode(),           // another window's (decoded below with session b)
        "window-b -1 ",           // negative row
        "window-b 1 3,2",         // unordered
        "window-b 1 2,2",         // repeated
        "window-b 1 2,-4",
        "window-b 1 2,x",
        "window-b 99999999999 1", // beyond int
        "window-b 1",             // cut short
        "window-b 1 2 3",
        "window-b +1 2",
        QByteArray("window-b 1 ") + QByteArray(Payload::maxSize, '1'),
    };
    for (const QByteArray& data : refused)
        EXPECT_FALSE(Payload::decode(data, "window-b")) << data.left(40).toStdString();
    EXPECT_FALSE(Payload::decode(rules.encode(), {}));
}
