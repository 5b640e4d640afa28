// The group row: the condition it builds from its valid sub-rows, its type
// and target, and the rules of nesting groups and their targets.

#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"

#include "model/rules/PredicateDelegate.h"

using namespace rowstest;
using Row = ComVantorel_FerloCriteriaController;
using GroupRow = ComVantorel_FerloCompoundCriteriaController;
using Simple = ComVantorel_FerloSimpleCriteriaController;

namespace {

// Builds group rows by hand and checks the condition they produce and the changes they refuse.
// Sub-rows are handed to the group by addSubitem, which takes ownership, and the tests go on
// through the raw pointers it returns. criteria() then gathers the valid sub-rows under the
// group's type and target. The limits on targets and nesting depend on the groups around a row, so
// those tests build two or three groups inside one another.
class GroupRowTest : public RowsTest {};

// Sets just the text, leaving attribute and operator as a new row has them, which the tests expect
// to read as "name is <text>". The returned pointer is owned by the group and is good as long as
// the row stays there.
Simple* typedRow(GroupRow& group, const char* text)
{
    auto row = std::make_unique<Simple>(shippedSchema());
    row->valueState().text = QString::fromUtf8(text);
    return static_cast<Simple*>(group.addSubitem(std::move(row)));
}

TEST_F(GroupRowTest, ConditionIsBuiltFromValidSubrowsOnly)
{
    GroupRow group(shippedSchema());
    ASSERT_EQ(group.subitemCount(), 1) << "a new group holds one new condition row";
    // The first row has no text yet. With no valid sub-row the group is invalid too, and
    // criteria() is null, not an empty group.
    EXPECT_FALSE(group.isValid());
    EXPECT_FALSE(group.criteria());

    typedRow(group, "a");
    // The blank first row is still in the group but is left out, so the result has one
    // sub-condition.
    ASSERT_TRUE(group.isValid());
    EXPECT_TRUE(group.criteria()->isEqual(*all({leaf("name", "string is", "a")})));

    typedRow(group, "b");
    const struct {
        int tag;
        PredicatePtr expected;
    } types[] = {
        {GroupRow::allTag, all({leaf("name", "string is", "a"), leaf("name", "string is", "b")})},
        {GroupRow::anyTag, any({leaf("name", "string is", "a"), leaf("name", "string is", "b")})},
        {GroupRow::noneTag, none({leaf("name", "string is", "a"), leaf("name", "string is", "b")})},
    };
    for (const auto& type : types) {
        ASSERT_TRUE(group.setTypeTag(type.tag));
        EXPECT_TRUE(group.criteria()->isEqual(*type.expected)) << group.criteria()->predicateFormat().toStdString();
    }
    // A refused tag leaves the type alone, so the last one set by the loop remains.
    EXPECT_FALSE(group.setTypeTag(3));
    EXPECT_EQ(group.typeTag(), GroupRow::noneTag);
}

TEST_F(GroupRowTest, SubfileTargetsAreRefusedInsideSubfileGroups)
{
    using Target = GroupRow::PredicateTarget;
    GroupRow outer(shippedSchema());
    auto* inner = static_cast<GroupRow*>(outer.addSubitem(std::make_unique<GroupRow>(shippedSchema())));
    // Allowed at this point because the outer group still tests the file itself. The next line
    // changes that, and the inner target has to fall back to the file without being asked.
    ASSERT_TRUE(inner->setPredicateTarget(Group::allSubfiles));
    ASSERT_TRUE(outer.setPredicateTarget(Group::anySubfile));
    EXPECT_EQ(inner->predicateTarget(), Group::file) << "the nested group tests the file";
    // Of the targets 0 to 5, the inner group loses 1 and 2 while the outer one tests sub-files;
    // the sibling target set below is still accepted.
    for (quint64 target = 0; target <= 5; ++target)
        EXPECT_EQ(inner->isTargetEnabled(Target(target)), target != 1 && target != 2) << target;
    EXPECT_FALSE(inner->setPredicateTarget(Group::allSubfiles));
    EXPECT_TRUE(inner->setPredicateTarget(Group::anySibling));

    // The refusal follows the outer group's present target, so setting that back to the file opens
    // the sub-file targets again.
    ASSERT_TRUE(outer.setPredicateTarget(Group::file));
    EXPECT_TRUE(inner->isTargetEnabled(Group::anySubfile));
    EXPECT_TRUE(inner->setPredicateTarget(Group::anySubfile));
    EXPECT_FALSE(outer.setPredicateTarget(Target(6))) << "a target a stored file may hold, beyond the known ones";
}

TEST_F(GroupRowTest, GroupsNestThreeLevelsDeep)
{
    GroupRow top(shippedSchema());
    auto* level1 = static_cast<GroupRow*>(top.addSubitem(std::make_unique<GroupRow>(shippedSchema())));
    auto* level2 = static_cast<GroupRow*>(level1->addSubitem(std::make_unique<GroupRow>(shippedSchema())));
    // A new group comes with a condition row of its own, so index 0 exists without adding
    // anything. Top's own rows are at level 1, level1's at 2 and level2's at 3.
    Row* leafRow = level2->subitemAt(0);
    EXPECT_EQ(leafRow->nestingLevel(), 3);

    EXPECT_TRUE(level1->isCompoundAddEnabled());
    // A group added here would be at level 3 and its rows at level 4, one too deep.
    EXPECT_FALSE(level2->isCompoundAddEnabled());
    EXPECT_EQ(level1->subitemAt(0)->nestingLevel(), 2);
    EXPECT_TRUE(level1->subitemAt(0)->isCompoundAddEnabled()) << "a condition at level 2 may add a group after it";
    EXPECT_FALSE(leafRow->isCompoundAddEnabled());
    EXPECT_TRUE(level2->acceptsSubitem(Simple(shippedSchema())));
    EXPECT_FALSE(level2->acceptsSubitem(GroupRow(shippedSchema())));
    EXPECT_TRUE(level1->acceptsSubitem(GroupRow(shippedSchema())));
    // The depth of the whole incoming tree counts: its outermost group would be at level 1, the
    // innermost at 3 and the leaf at 4.
    EXPECT_FALSE(top.acceptsSubitem(*Row::controllerForCriteria(all({all({all({leaf("name", "string is", "x")})})}),
                                                                shippedSchema())));
}

// Nothing is evaluated here; the delegates serve just as two distinct objects to compare by
// pointer.
struct SilentDelegate : ComVantorel_FerloPredicateDelegate {
    void predicateEvaluated(const std::shared_ptr<ComVantorel_FerloRuleMatchRecord>&) override {}
};

TEST_F(GroupRowTest, BuiltConditionsReportToTheRowsDelegate)
{
    GroupRow group(shippedSchema());
    Simple* row = typedRow(group, "a");
    const auto groupDelegate = std::make_shared<SilentDelegate>();
    const auto rowDelegate = std::make_shared<SilentDelegate>();
    group.setPredicateDelegate(groupDelegate);
    row->setPredicateDelegate(rowDelegate);

    const PredicatePtr built = group.criteria();
    ASSERT_TRUE(built);
    EXPECT_EQ(ferloDelegate(*built), groupDelegate);
    // The group's blank first row is left out, so the front sub-condition is the one from the
    // typed row. It reports to that row's delegate, not to the group's.
    ASSERT_EQ(built->subpredicateList().size(), 1u);
    EXPECT_EQ(ferloDelegate(*built->subpredicateList().front()), rowDelegate);
}

} // namespace
