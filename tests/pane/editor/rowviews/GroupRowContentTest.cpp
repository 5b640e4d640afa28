// The group row's widgets: type and target pop-ups bound to the group, the
// nesting rule of targets, and the smart folder's shorter words.

#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include "pane/editor/rows/CompoundCriteriaController.h"

#include <QLabel>

using namespace rowviewstest;
using GroupRow = ComVantorel_FerloCompoundCriteriaController;

namespace {

class GroupRowContentTest : public RowsTest {};

TEST_F(GroupRowContentTest, StoredGroupsShowTheirTypeAndTargetAndTheTypeChosenBuildsTheGroup)
{
    // The same two conditions serve as members of each group below, so the groups differ in type
    // and target alone.
    const PredicatePtr a = leaf("name", "string is", "a");
    const PredicatePtr b = leaf("name", "string is", "b");
    const struct {
        const char* name;
        PredicatePtr stored;
        int tag;
        quint64 target;
    } stored[] = {
        {"all", all({a, b}), GroupRow::allTag, Group::file},
        {"any of the siblings", any({a, b}, Group::anySibling), GroupRow::anyTag, Group::anySibling},
        {"none of NOT(OR)", none({a, b}, Group::parent), GroupRow::noneTag, Group::parent},
    };
    for (const auto& c : stored) {
        SCOPED_TRACE(c.name);
        const OpenRow open = openRow(c.stored);
        ASSERT_TRUE(open.content);
        EXPECT_EQ(selected(*open.group().typePopUp()), c.tag);
        EXPECT_EQ(selected(*open.group().targetPopUp()), c.target);
        // Opening the row must not alter the group: the criteria built back from it match what was
        // stored.
        EXPECT_TRUE(sameCondition(open.criteria(), c.stored));
    }

    // The row starts as All, so the order Any, None, All makes each choice a real change; starting
    // with All would choose the type already set.
    const struct {
        int tag;
        PredicatePtr expected;
    } chosen[] = {
        {GroupRow::anyTag, any({a, b}, Group::allSubfiles)},
        {GroupRow::noneTag, none({a, b}, Group::allSubfiles)},
        {GroupRow::allTag, all({a, b}, Group::allSubfiles)},
    };
    const OpenRow open = openRow(all({a, b}));
    // The target is chosen once, before the types, and must survive each change of type.
    ASSERT_TRUE(choose(*open.group().targetPopUp(), quint64(Group::allSubfiles)));
    for (const auto& c : chosen) {
        SCOPED_TRACE(c.tag);
        // A new spy in each round, so that one choice is expected to give exactly one signal.
        QSignalSpy changed(open.content.get(), &Content::changed);
        ASSERT_TRUE(choose(*open.group().typePopUp(), c.tag));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(sameCondition(open.criteria(), c.expected));
    }
}

TEST_F(GroupRowContentTest, ANestedGroupUnderASubfileGroupCannotTestSubfilesUntilTheParentTestsTheFileAgain)
{
    // The stored inner group tests subfiles inside an outer group that does so too, the
    // combination that the nesting rule forbids.
    const PredicatePtr inner = any({leaf("name", "string is", "x")}, Group::allSubfiles);
    const OpenRow outer = openRow(all({inner}, Group::anySubfile));
    auto& outerGroup = dynamic_cast<GroupRow&>(*outer.row);
    auto& innerGroup = dynamic_cast<GroupRow&>(*outerGroup.subitemAt(0));
    // As the sheet's tiling does.
    outerGroup.retile();
    // Declared after outer, so this content is destroyed before the row it is bound to.
    const std::unique_ptr<Content> innerContent(Content::create(innerGroup, nullptr));
    auto& innerView = dynamic_cast<GroupContent&>(*innerContent);

    // The stored target, all subfiles, has fallen back to the file itself.
    EXPECT_EQ(selected(*innerView.targetPopUp()), quint64(Group::file));
    EXPECT_FALSE(isChoosable(*innerView.targetPopUp(), quint64(Group::anySubfile)));
    EXPECT_FALSE(isChoosable(*innerView.targetPopUp(), quint64(Group::allSubfiles)));
    // The rule bars the two subfile targets; the parent folder stays available.
    EXPECT_TRUE(isChoosable(*innerView.targetPopUp(), quint64(Group::parent)));

    ASSERT_TRUE(choose(*outer.group().targetPopUp(), quint64(Group::file)));
    // The inner content is brought up to date by hand after the outer target changes, before its
    // menu is checked again.
    innerView.refresh();
    EXPECT_TRUE(isChoosable(*innerView.targetPopUp(), quint64(Group::anySubfile)));
    ASSERT_TRUE(choose(*innerView.targetPopUp(), quint64(Group::anySubfile)));
    // Read from the controller, to show that the choice reached the group and not just the pop-up.
    EXPECT_EQ(innerGroup.predicateTarget(), quint64(Group::anySubfile));
}

TEST_F(GroupRowContentTest, InASmartFolderTheTargetIsHiddenAndTheWordsEndWithoutFor)
{
    const OpenRow open = openRow(any({leaf("name", "string is", "a")}));
    GroupContent& group = open.group();
    // isHidden() tells whether the widget itself was hidden; isVisible() would be false here
    // anyway, as the row is never shown in a window.
    EXPECT_FALSE(group.targetPopUp()->isHidden());
    EXPECT_TRUE(group.descriptionText()->text().endsWith(QStringLiteral(" for")));
    open.content->setInSmartFolder(true);
    EXPECT_TRUE(group.targetPopUp()->isHidden());
    EXPECT_FALSE(group.descriptionText()->text().endsWith(QStringLiteral(" for")));
    // With the target gone, the title must still read as a complete sentence.
    EXPECT_EQ(group.rowTitle(), "Any of the following conditions are met");
}

} // namespace
