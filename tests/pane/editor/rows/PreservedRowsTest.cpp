// Stored conditions the vocabulary cannot show never leave the rule: each
// opens as a preserved row that gives the stored object back unchanged,
// alone or inside a group that stays editable.

#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/PreservedCriteriaController.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"

#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/ValuePredicate.h"

using namespace rowstest;
using Row = ComVantorel_FerloCriteriaController;
using Op = ComVantorel_FerloOperator;
using platform::ComparisonPredicate;
using platform::CompoundPredicate;

namespace {

// Opens conditions that no editable row can show and checks that a preserved row stands in and
// returns the stored object itself. withOperator builds conditions from an operator given
// directly, for those the vocabulary doesn't offer, while unshowableShapes collects the cases and
// the schema each is opened with. The later tests look at the reason given for malformed NOTs, at
// preserved rows inside an editable group, and at custom tokens, which such a row must report from
// the stored condition since it has no fields to read.
PredicatePtr withOperator(const QString& attribute, const Op& op, const Value& value)
{
    return ferloPredicateWithAttribute(Value(attribute), op, value);
}

struct Shape {
    const char* name;
    PredicatePtr predicate;
    // Defaults to the shipped vocabulary; the entries about an unknown value type and a missing
    // list value bring the small schema, which holds their attributes.
    const Schema* schema = &shippedSchema();
};

// The cases fail for different reasons: an operator or attribute the schema lacks, a value the row
// can't edit, a structure no group has, or nothing to show. The last kind matters most for empty
// text and the empty group: a blank row isn't valid and a group leaves invalid rows out, so
// opening these as editable rows would drop the condition when the rule is written back.
std::vector<Shape> unshowableShapes()
{
    const PredicatePtr a = leaf("name", "string contains", "a");
    const PredicatePtr b = leaf("name", "string contains", "b");
    return {
        {"AppleScript condition",
         withOperator("appleScript", Op(Op::customSelector, 0, "passesAppleScript:"), "on run")},
        {"operator the vocabulary lacks", withOperator("name", Op(Op::like, 0), "a*")},
        {"negation the vocabulary lacks", withOperator("name", Op(Op::beginsWith, 0, QString(), true), "IMG")},
        {"shell script", leaf("shellScript", "shell script passes", "test -s \"$1\"")},
        {"pattern", leaf("name", "string matches", "IMG_*")},
        {"recurrence", leaf("currentDateProxy", "time matches recurrence", "daily")},
        {"unrecognised value type", leaf("odd", "odd is", 1, smallSchema()), &smallSchema()},
        {"array value missing from its template", leaf("colour", "listed is", "green", smallSchema()), &smallSchema()},
        {"NOT over AND (corrupted)", CompoundPredicate::notPredicateWithSubpredicate(all({a, b}))},
        {"NOT over two (corrupt)", CompoundPredicate::make(CompoundPredicate::Not, {a, b})},
        {"NOT over nothing", CompoundPredicate::make(CompoundPredicate::Not, {})},
        {"attribute the vocabulary lacks", leaf("pageCount", "string contains", "x")},
        {"attribute the catalogue lacks", leaf("ferlospot:kMDItemNoSuchThing", "string contains", "x")},
        {"catalogue attribute with another type's operator", leaf("ferlospot:kMDItemTitle", "number greater", 3)},
        {"date compared with a text constant", leaf("modificationDate", "date before", "creationDate")},
        {"comparison without the editor's options",
         ComparisonPredicate::make(platform::Expression::expressionForKeyPath("name"),
                                   platform::Expression::expressionForConstantValue("x"), ComparisonPredicate::Direct,
                                   ComparisonPredicate::EqualTo, 0)},
        {"false predicate", platform::ValuePredicate::predicateWithValue(false)},
        {"empty text", leaf("name", "string is", "")},
        {"empty group", all({})},
        {"ranking as a real number", leaf("sizeObject", "bytes among the largest", 2.5)},
    };
}

class PreservedRowsTest : public RowsTest {};

// The reverse of the round trip for editable rows: there a new object had to come back, here the
// very same pointer must. isValid has to be true as well, because a group builds its condition
// from valid sub-rows and would otherwise lose this one.
TEST_F(PreservedRowsTest, WhatCannotBeShownComesBackAsStored)
{
    for (const Shape& shape : unshowableShapes()) {
        SCOPED_TRACE(shape.name);
        ASSERT_TRUE(shape.predicate);
        const Row::Ptr row = Row::controllerForCriteria(shape.predicate, *shape.schema);
        const auto* kept = dynamic_cast<const ComVantorel_FerloPreservedCriteriaController*>(row.get());
        ASSERT_TRUE(kept) << shape.predicate->predicateFormat().toStdString();
        EXPECT_FALSE(kept->reason().isEmpty());
        EXPECT_TRUE(row->isValid());
        EXPECT_EQ(row->criteria(), shape.predicate) << "the stored object itself";
        EXPECT_EQ(kept->displayText(), shape.predicate->predicateFormat());
        EXPECT_EQ(archive(row->criteria()), archive(shape.predicate));
    }
}

// The two reasons differ just in their last word, "corrupted" for a NOT over an AND and "corrupt"
// for a NOT over two conditions, so the exact text shows which check was reached.
TEST_F(PreservedRowsTest, NotShapesNoRuleMakesSayWhy)
{
    const PredicatePtr a = leaf("name", "string contains", "a");
    const struct {
        PredicatePtr predicate;
        QString reason;
    } cases[] = {
        {CompoundPredicate::notPredicateWithSubpredicate(all({a})), "Rule criteria is invalid. Possibly corrupted."},
        {CompoundPredicate::make(CompoundPredicate::Not, {a, a}), "Rule criteria is invalid. Possibly corrupt."},
    };
    for (const auto& c : cases) {
        const Row::Ptr row = Row::controllerForCriteria(c.predicate, shippedSchema());
        const auto* kept = dynamic_cast<const ComVantorel_FerloPreservedCriteriaController*>(row.get());
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->reason(), c.reason);
    }
}

TEST_F(PreservedRowsTest, GroupsStayEditableAroundPreservedRows)
{
    // An operator the vocabulary doesn't offer, placed beside a number condition that it does, so
    // the inner group holds one preserved and one editable row.
    const PredicatePtr script = withOperator("appleScript", Op(Op::customSelector, 0, "passesAppleScript:"), "on run");
    const PredicatePtr stored = any({leaf("name", "string contains", "a"),
                                     all({script, leaf("subitemCount", "number less", 4)}, Group::parent)},
                                    Group::anySubfile);
    const Row::Ptr row = Row::controllerForCriteria(stored, shippedSchema());
    auto* group = dynamic_cast<ComVantorel_FerloCompoundCriteriaController*>(row.get());
    ASSERT_TRUE(group);
    auto* inner = dynamic_cast<ComVantorel_FerloCompoundCriteriaController*>(group->subitemAt(1));
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->subitemAt(0)->isPreserved());
    EXPECT_EQ(inner->subitemAt(0)->criteria(), script);
    // Both groups are rebuilt, with the script's stored object inside. Equal bytes show that their
    // types, their targets and the order of their sub-rows survived.
    EXPECT_EQ(archive(row->criteria()), archive(stored));

    // A preserved row moves and goes like any other.
    ASSERT_TRUE(inner->moveSubitem(0, 1));
    EXPECT_EQ(inner->subitemAt(1)->criteria(), script);
    // Takes the row out of the group and hands it to the caller, so the parent pointer must be
    // cleared while the row itself lives on.
    const Row::Ptr taken = inner->takeSubitem(1);
    EXPECT_EQ(taken->parentItem(), nullptr);
    // Asking again builds the condition from the rows as they are now. The inner group is still
    // valid through its number row, so just the script is gone.
    EXPECT_FALSE(row->criteria()->predicateFormat().contains(QStringLiteral("passesAppleScript")));
}

TEST_F(PreservedRowsTest, CustomTokenQuestionsAreAnsweredFromTheStoredCondition)
{
    using Token = ComVantorel_FerloMatchToken;
    // The token has to sit in a pattern that opens as a preserved row; otherwise an editable row
    // would answer the questions below.
    auto client = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
    client->setSubTokens(Array{Token::tokenWithName(QStringLiteral("word"))});
    // A name pattern that picks an occurrence is more than its row can show.
    const auto picky = ComVantorel_FerloPattern::patternWithArray(Array{QStringLiteral("Invoice "), Value(client)});
    // Set after the pattern is built but before the condition is made, so the stored condition
    // carries the option from the start.
    picky->options().setValue(ComVantorel_FerloPattern::matchOccurrenceOption, Value(1));
    const PredicatePtr pattern = leaf("name", "string matches", Value(picky));
    const PredicatePtr stored = all({pattern, leaf("extension", "string is", "pdf")});

    const Row::Ptr row = Row::controllerForCriteria(stored, shippedSchema());
    auto* group = dynamic_cast<ComVantorel_FerloCompoundCriteriaController*>(row.get());
    ASSERT_TRUE(group);
    const Row* kept = group->subitemAt(0);
    ASSERT_TRUE(kept->isPreserved());
    // Worked out from the stored condition by the free function, as the answer the row has to
    // match.
    const ComVantorel_FerloTokenList definitions = ferloCustomTokenDefinitions(*pattern);
    // Two empty lists would compare equal and make the checks below pass without testing anything.
    ASSERT_FALSE(definitions.isEmpty());
    EXPECT_EQ(kept->customTokenDefinitions(), definitions);
    EXPECT_EQ(kept->customMatchTokens(), ferloCustomMatchTokens(*pattern));
    // The group gathers definitions from its sub-rows, so with none from the extension row its
    // list equals the preserved row's.
    EXPECT_EQ(group->customTokenDefinitions(), definitions) << "the text row defines none";
}

} // namespace
