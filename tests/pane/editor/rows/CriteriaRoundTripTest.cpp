// Stored conditions opened as rows and written back: every shape a rule of
// the shipped vocabulary holds comes back equal, as rows that can be edited,
// and byte for byte the same through the archive.

#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/CriteriaController.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"

#include "model/rules/PredicateProxyToken.h"
#include "platform/predicates/ValuePredicate.h"

using namespace rowstest;
using Row = ComVantorel_FerloCriteriaController;

namespace {

// Sends a table of conditions from stored form to rows and back, once as live objects and once
// through archive bytes. editableShapes builds the conditions; the two table tests open each with
// controllerForCriteria, use hasPreservedRow to be sure the rows are real editors, then compare
// what criteria() returns with the input. A last test looks at the kind of row that comes out,
// since equality says nothing about how a condition is shown. Each Shape pairs a condition with
// the label that SCOPED_TRACE prints when its entry fails.
struct Shape {
    const char* name;
    PredicatePtr predicate;
};

// Builds new conditions on every call, so the tests share no objects. name, big and image recur
// across entries but at most once within one: rows build separate nodes, so a node used twice in
// one condition would be archived once going in and twice coming back, and the bytes would differ.
std::vector<Shape> editableShapes()
{
    const PredicatePtr name = leaf("name", "string contains", "report");
    const PredicatePtr big = leaf("sizeObject", "bytes greater", 1048576);
    const PredicatePtr image = leaf("typeObject", "kind is", "public.image");
    // Fresh nodes: an archive writes a node met twice once, which no rule the editor writes does.
    const PredicatePtr level2 = all({leaf("name", "string begins with", "IMG"), leaf("sizeObject", "bytes less", 9)},
                                    Group::parent);
    // The tree grows from the inside out, so the numbers don't follow depth: level3 is the
    // outermost group, holds level1, which holds level2. The leaves of level2 thus sit under three
    // groups, the deepest that group rows accept. The three groups also have different targets.
    const PredicatePtr level1 = any({level2, leaf("typeObject", "kind is", "public.movie")}, Group::anySibling);
    const PredicatePtr level3 = all({level1, leaf("sizeObject", "bytes greater", 1)});
    // Some entries hinge on small differences. Both boolean entries pass true, and the operator
    // name alone tells them apart. The rankings carry 3, -5 and -1, so a row that dropped the sign
    // would give back another condition. Tests for emptiness pass an empty Value as they have no
    // operand. A constant true predicate is editable here, while a constant false one opens as a
    // preserved row.
    return {
        {"string", name},
        {"string is not (NOT over a comparison)", leaf("name", "string is not", "draft")},
        {"extension", leaf("extension", "string is", "pdf")},
        {"url domain", leaf("source", "url domain is", "example.org")},
        {"words contain (any modifier)", leaf("keywords", "words contain", "tax")},
        {"number", leaf("subitemCount", "number greater", 3)},
        {"level", leaf("subfolderLevel", "level is not", 2)},
        {"boolean true", leaf("isInvisible", "boolean is true", true)},
        {"boolean false", leaf("isAlias", "boolean is false", true)},
        {"none", leaf("finderComment", "string is empty", Value())},
        {"none negated", leaf("dateTaken", "date is not empty", Value())},
        {"kind", image},
        {"kind is not", leaf("typeObject", "kind is not", "ferlokind:Screenshot")},
        {"time interval", leaf("dateAdded", "date in the last", 86400)},
        {"bytes", big},
        {"bytes zero", leaf("sizeObject", "bytes less", 0)},
        {"date as key path", leaf("modificationDate", "date before", keyPath("creationDate"))},
        {"date as period", leaf("creationDate", "date after", keyPath("today"))},
        {"date as a custom date token",
         leaf("creationDate", "date before", Value(ComVantorel_FerloPredicateProxyToken::initWithName("when")))},
        {"specific date", leaf("accessDate", "date after", platform::Date(700000000.0))},
        {"color", leaf("labelColor", "color is not", 2)},
        {"ranking largest", leaf("sizeObject", "bytes among the largest", 3)},
        {"ranking smallest", leaf("subitemCount", "number among the largest", -5)},
        {"ranking latest", leaf("dateAdded", "date among the latest", -1)},
        {"tags", leaf("tags", "tags contain", Array{"work", "2026"})},
        {"did change", leaf("sizeObject", "bytes did change", Value())},
        {"recurrence any day", leaf("currentDateProxy", "time matches recurrence", Value(recurrence(0, 0, 1)))},
        {"recurrence on weekends", leaf("currentDateProxy", "time before recurrence", Value(recurrence(23, 59, 3)))},
        {"recurrence on Sunday and Saturday",
         leaf("currentDateProxy", "time after recurrence", Value(recurrence(7, 5, 1, {1, 7})))},
        {"recurrence on month days in months",
         leaf("currentDateProxy", "time matches recurrence", Value(recurrence(12, 0, 2, {}, {1, 15, 31}, {1, 7, 12})))},
        {"catalogue text", leaf("ferlospot:kMDItemTitle", "string contains", "annual")},
        {"catalogue list of texts", leaf("ferlospot:kMDItemAuthors", "words contain", "Ana")},
        {"catalogue number", leaf("ferlospot:kMDItemFSSize", "number greater", 10)},
        {"catalogue date", leaf("ferlospot:kMDItemLastUsedDate", "date in the last", 86400)},
        {"built-in date", leaf("ferlobuiltin:dateTaken", "date is not empty", Value())},
        {"any file", platform::ValuePredicate::predicateWithValue(true)},
        {"and", all({name, big})},
        {"or", any({name, image})},
        {"not(or)", none({name, image})},
        {"any sub-file", any({name}, Group::anySubfile)},
        {"all sub-files", all({name, big}, Group::allSubfiles)},
        {"parent", all({image}, Group::parent)},
        {"any sibling", any({big}, Group::anySibling)},
        {"all siblings", none({name}, Group::allSiblings)},
        {"plain platform and", platform::CompoundPredicate::andPredicateWithSubpredicates({name, big})},
        {"nesting to level 3", level3},
        // A smart folder's sheet hides the target pop-up: its groups give back
        // the target they were stored with, whatever it is.
        {"smart folder's group, target hidden",
         none({leaf("extension", "string is", "savedSearch"), all({image, big}, Group::allSubfiles)},
              Group::anySibling)},
    };
}

// Searches depth first: the row itself, then the sub-rows of a group, ending at the first hit.
// Looking at the top row alone would miss a preserved row deep in a group that is itself editable.
bool hasPreservedRow(const Row& row)
{
    if (row.isPreserved())
        return true;
    // The cast gives null for a row that isn't a group, and the loop condition tests that before
    // it asks for a count, so a plain row falls through to false.
    const auto* group = dynamic_cast<const ComVantorel_FerloCompoundCriteriaController*>(&row);
    for (qsizetype i = 0; group && i < group->subitemCount(); ++i)
        if (hasPreservedRow(*group->subitemAt(i)))
            return true;
    return false;
}

class CriteriaRoundTripTest : public RowsTest {};

// Equality alone would prove little, because a preserved row hands back the stored object and so
// passes any comparison with it. The search for preserved rows and the pointer check rule that out
// before the contents are compared.
TEST_F(CriteriaRoundTripTest, EveryShapeOpensAsEditableRowsAndComesBackEqual)
{
    for (const Shape& shape : editableShapes()) {
        SCOPED_TRACE(shape.name);
        // The predicate is dereferenced from here on. A failed ASSERT leaves the whole test, so
        // the entries after a null one are not run.
        ASSERT_TRUE(shape.predicate);
        const Row::Ptr row = Row::controllerForCriteria(shape.predicate, shippedSchema());
        EXPECT_FALSE(hasPreservedRow(*row)) << shape.predicate->predicateFormat().toStdString();
        EXPECT_TRUE(row->isValid());
        const PredicatePtr back = row->criteria();
        ASSERT_TRUE(back);
        // Compares the two pointers, not the contents: a different object must come back, and the
        // next check asks that it mean the same.
        EXPECT_NE(back, shape.predicate) << "an editable row builds its own condition";
        EXPECT_TRUE(back->isEqual(*shape.predicate))
            << back->predicateFormat().toStdString() << "\n  vs " << shape.predicate->predicateFormat().toStdString();
    }
}

// Follows a condition as a saved rule would: bytes, decoded object, rows, rebuilt condition, bytes
// again. Comparing bytes does not lean on isEqual, so a difference that isEqual overlooks still
// shows up here.
TEST_F(CriteriaRoundTripTest, ArchivedConditionsComeBackByteForByte)
{
    for (const Shape& shape : editableShapes()) {
        SCOPED_TRACE(shape.name);
        const QByteArray stored = archive(shape.predicate);
        platform::Error error;
        const Value decoded = ferloUnarchiveConditions(stored, &error);
        // Stops when decoding failed or produced something other than a predicate; the row below
        // needs a real one.
        ASSERT_TRUE(decoded.as<platform::Predicate>()) << error.description.toStdString();
        const Row::Ptr row = Row::controllerForCriteria(decoded.as<platform::Predicate>(), shippedSchema());
        EXPECT_FALSE(hasPreservedRow(*row));
        EXPECT_EQ(archive(row->criteria()), stored);
    }
}

// Two negations that must open differently: a negated OR becomes one group of type none, and a
// negated comparison stays a single condition row.
TEST_F(CriteriaRoundTripTest, GroupShapesOpenAsTheirKindOfRow)
{
    const PredicatePtr a = leaf("name", "string contains", "a");
    const PredicatePtr b = leaf("name", "string contains", "b");
    const Row::Ptr negatedGroup = Row::controllerForCriteria(none({a, b}), shippedSchema());
    const auto* group = dynamic_cast<const ComVantorel_FerloCompoundCriteriaController*>(negatedGroup.get());
    ASSERT_TRUE(group);
    // The NOT and the OR below it fold into one row. Were the NOT a row of its own, the count
    // below would be 1 instead of 2.
    EXPECT_EQ(group->typeTag(), ComVantorel_FerloCompoundCriteriaController::noneTag);
    ASSERT_EQ(group->subitemCount(), 2);
    // Sub-rows keep the stored order, so index 1 is b, and each points back to the group that
    // holds it.
    EXPECT_TRUE(group->subitemAt(1)->criteria()->isEqual(*b));
    EXPECT_EQ(group->subitemAt(0)->parentItem(), group);

    // The stored form is a NOT around a comparison, so its outermost node looks like a group's.
    // The row has to take the two together as one "is not" operator.
    const Row::Ptr negatedLeaf = Row::controllerForCriteria(leaf("name", "string is not", "a"), shippedSchema());
    EXPECT_FALSE(negatedLeaf->isCompound());
    EXPECT_FALSE(negatedLeaf->isPreserved());
}

} // namespace
