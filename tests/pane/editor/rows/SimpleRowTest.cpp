// The single condition row: what a new row holds, how edits reach the
// condition it builds, and how stored values reopen per value type.

#include "pane/editor/rows/SimpleCriteriaController.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"

#include "model/rules/PredicateProxyToken.h"

using namespace rowstest;
using Row = ComVantorel_FerloCriteriaController;
using Simple = ComVantorel_FerloSimpleCriteriaController;
using State = ComVantorel_FerloCriteriaValueState;

namespace {

// Gives null when the row is of another kind, such as a group. The pointer is borrowed from the
// row, so the Row::Ptr must outlive its use.
const Simple* simpleRow(const Row::Ptr& row)
{
    return dynamic_cast<const Simple*>(row.get());
}

class SimpleRowTest : public RowsTest {};

// A new row already has an attribute and an operator, so the empty text is what keeps it from
// being valid. While it is invalid, criteria() returns null instead of a half-made condition.
TEST_F(SimpleRowTest, NewRowIsInvalidUntilTextIsTyped)
{
    Simple row(shippedSchema());
    EXPECT_EQ(row.attributeKey(), "name");
    EXPECT_EQ(row.operatorKey(), "string is");
    EXPECT_EQ(row.valueType(), "string");
    EXPECT_FALSE(row.isValid());
    EXPECT_FALSE(row.criteria());

    // The state is edited directly through the returned reference and no further call announces
    // the change; isValid() and criteria() must take the current text into account whenever they
    // are asked.
    row.valueState().text = QStringLiteral("invoice");
    ASSERT_TRUE(row.isValid());
    EXPECT_TRUE(row.criteria()->isEqual(*leaf("name", "string is", "invoice")));
}

TEST_F(SimpleRowTest, RowWithoutOperatorIsInvalidAndBuildsNothing)
{
    // "flag" has a single operator, so the pop-up stays empty, and its
    // controls show a value (YES) that is always there: only the missing
    // operator can make the row invalid.
    Simple row(smallSchema());
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("flag")));
    EXPECT_TRUE(row.operatorItems().isEmpty());
    EXPECT_FALSE(row.operatorKey());
    EXPECT_EQ(row.valueType(), "boolean");
    EXPECT_FALSE(row.isValid());
    EXPECT_FALSE(row.criteria());
}

// Checks the stored value and the validity separately. An extension loses one leading dot, so
// ".pdf" gives "pdf" and "." gives an empty, invalid value, while the inner dot of "tar.gz" stays.
// Empty text under "*${VALUE}*" gives an empty value and not "**", which would otherwise pass for
// something typed.
TEST_F(SimpleRowTest, TypedValuesAreStoredAsTheOperatorWants)
{
    const struct {
        const char* attribute;
        const char* operatorKey;
        const char* typed;
        const char* stored;
        bool valid;
    } cases[] = {
        {"extension", "string is", ".pdf", "pdf", true},
        {"extension", "string is", ".", "", false},
        {"extension", "string is", "tar.gz", "tar.gz", true},
        {"name", "string is", ".hidden", ".hidden", true},
        {"label", "around", "a*b", "*a*b*", true},
        {"label", "suffix", "x.bak", "x.bak.bak", true},
        {"label", "twice", "a-b", "a-b-a-b", true},
        {"label", "around", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.typed);
        // The "label" attribute exists only in the small vocabulary; the other cases need the
        // shipped one.
        const Schema& schema = QString::fromUtf8(c.attribute) == "label" ? smallSchema() : shippedSchema();
        Simple row(schema);
        // The attribute comes first because selectOperatorKey() accepts only operators that belong
        // to the type of the current attribute.
        ASSERT_TRUE(row.selectAttribute(QString::fromUtf8(c.attribute)));
        ASSERT_TRUE(row.selectOperatorKey(QString::fromUtf8(c.operatorKey)));
        row.valueState().text = QString::fromUtf8(c.typed);
        // The text alone does not decide the result: the row's context is passed in too, which is
        // how ".hidden" keeps its dot for a name while ".pdf" loses it for an extension.
        EXPECT_EQ(row.valueState().value(row.valueContext()), Value(c.stored));
        EXPECT_EQ(row.isValid(), c.valid);
    }
}

TEST_F(SimpleRowTest, TemplatedTextReopensAsTyped)
{
    // The typed text may hold the template's own literals, and the
    // placeholder may begin the template.
    for (const char* typed : {"report", "a*b", "*", "**", "x.bak", "a-b", "-"}) {
        // Only the template's own characters may come off again. Typing "*" under "around" stores
        // "***", which must reopen as "*" and not as nothing; "x.bak" under "suffix" stores
        // "x.bak.bak" and loses one ending; "-" under "twice" stores "---", where the middle dash
        // is the separator.
        for (const char* operatorKey : {"around", "suffix", "twice"}) {
            SCOPED_TRACE(std::string(operatorKey) + " " + typed);
            Simple typing(smallSchema());
            ASSERT_TRUE(typing.selectAttribute(QStringLiteral("label")));
            ASSERT_TRUE(typing.selectOperatorKey(QString::fromUtf8(operatorKey)));
            typing.valueState().text = QString::fromUtf8(typed);
            const PredicatePtr stored = typing.criteria();
            ASSERT_TRUE(stored);

            const Row::Ptr reopened = Row::controllerForCriteria(stored, smallSchema());
            ASSERT_TRUE(simpleRow(reopened));
            EXPECT_EQ(simpleRow(reopened)->operatorKey(), QString::fromUtf8(operatorKey));
            EXPECT_EQ(simpleRow(reopened)->valueState().text, QString::fromUtf8(typed));
        }
    }
}

TEST_F(SimpleRowTest, StoredValuesReopenInTheirControls)
{
    // Returns the owning pointer so that the row stays alive while its state is read through
    // simpleRow(). The check is an EXPECT because a lambda that returns a value cannot use gtest's
    // ASSERT.
    const auto open = [](const PredicatePtr& stored) {
        Row::Ptr row = Row::controllerForCriteria(stored, shippedSchema());
        EXPECT_TRUE(simpleRow(row)) << stored->predicateFormat().toStdString();
        return row;
    };
    // A ranking is stored as one signed number and shown in two controls: -5 becomes the tag -1
    // and the count 5.
    const Row::Ptr smallest = open(leaf("sizeObject", "bytes among the largest", -5));
    EXPECT_EQ(simpleRow(smallest)->valueState().rankingTag, -1);
    EXPECT_EQ(simpleRow(smallest)->valueState().rankingCount, 5);

    const Row::Ptr negated = open(leaf("name", "string does not contain", "draft"));
    EXPECT_EQ(simpleRow(negated)->operatorKey(), "string does not contain");
    EXPECT_EQ(simpleRow(negated)->valueState().text, "draft");

    // A date value reopens in one of three forms, a key path, a fixed date or a custom token. The
    // choice tells which of the other date fields holds the value.
    const Row::Ptr period = open(leaf("creationDate", "date before", keyPath("today")));
    EXPECT_EQ(simpleRow(period)->valueState().dateChoice, State::DateChoice::keyPath);
    EXPECT_EQ(simpleRow(period)->valueState().dateKeyPath, "today");

    const Row::Ptr day = open(leaf("creationDate", "date after", platform::Date(86400.0)));
    EXPECT_EQ(simpleRow(day)->valueState().dateChoice, State::DateChoice::specificDate);
    EXPECT_EQ(simpleRow(day)->valueState().date, platform::Date(86400.0));

    // This proxy has a name but no source token set, and on the value side it still reopens in the
    // controls. On the attribute side, a proxy whose token is gone makes the whole row stay as
    // stored (see TokenAttributeRowTest).
    const Value token(ComVantorel_FerloPredicateProxyToken::initWithName(QStringLiteral("when")));
    const Row::Ptr tokenDate = open(leaf("modificationDate", "date after", token));
    EXPECT_EQ(simpleRow(tokenDate)->valueState().dateChoice, State::DateChoice::customToken);
    EXPECT_EQ(simpleRow(tokenDate)->valueState().dateToken, token);

    // The condition and the row must use the same vocabulary. The index counts from 0 in the
    // stored values "red", "blue", so "blue" gives 1; the display name "Blue" plays no part.
    const Row::Ptr listed = Row::controllerForCriteria(leaf("colour", "listed is not", "blue", smallSchema()),
                                                       smallSchema());
    ASSERT_TRUE(simpleRow(listed));
    EXPECT_EQ(simpleRow(listed)->valueState().listIndex, 1);
}

TEST_F(SimpleRowTest, FirstShownValuesTakeTheirDefaults)
{
    Simple row(shippedSchema());
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("dateAdded")));
    ASSERT_TRUE(row.selectOperatorKey(QStringLiteral("date in the last")));
    EXPECT_EQ(row.valueState().amount, Value(State::defaultDuration));
    Simple sizes(shippedSchema());
    ASSERT_TRUE(sizes.selectAttribute(QStringLiteral("sizeObject")));
    EXPECT_TRUE(sizes.isValid()) << "a size may be 0";
    EXPECT_EQ(sizes.valueState().amount, Value(0));

    // The date pop-up never offers the attribute being tested.
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("dateAdded")));
    ASSERT_TRUE(row.selectOperatorKey(QStringLiteral("date before")));
    // The tested attribute stays in the list but is disabled, and it comes first here. The default
    // must therefore skip it, which is why the row ends up on "creationDate" and not on the first
    // item.
    const QList<State::DateItem> items = State::dateItems(row.valueContext());
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first().keyPath, "dateAdded");
    EXPECT_FALSE(items.first().enabled);
    EXPECT_EQ(row.valueState().dateKeyPath, "creationDate");
}

// The operator is remembered per value type and not per attribute: "string ends with", chosen for
// "name", comes back for "basename" after a visit to a size. A type not visited before starts with
// its default, here "bytes greater".
TEST_F(SimpleRowTest, EachTypeRemembersItsOperator)
{
    Simple row(shippedSchema());
    ASSERT_TRUE(row.selectOperatorKey(QStringLiteral("string ends with")));
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("sizeObject")));
    EXPECT_EQ(row.operatorKey(), "bytes greater");
    ASSERT_TRUE(row.selectOperatorKey(QStringLiteral("bytes less")));
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("basename")));
    EXPECT_EQ(row.operatorKey(), "string ends with");
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("sizeObject")));
    EXPECT_EQ(row.operatorKey(), "bytes less");

    // A refused choice returns false and leaves the row as it was, so the attribute is still
    // "sizeObject" afterwards.
    EXPECT_FALSE(row.selectOperatorKey(QStringLiteral("string is"))) << "not an operator of the bytes type";
    EXPECT_FALSE(row.selectAttribute(QStringLiteral("noSuchAttribute")));
    EXPECT_EQ(row.attributeKey(), "sizeObject");
}

TEST_F(SimpleRowTest, OperatorMenusFollowTheVocabulary)
{
    Simple row(shippedSchema());
    const QStringList keys = *shippedSchema().operatorKeysForAttribute(QStringLiteral("name"));
    const QList<Simple::OperatorItem> items = row.operatorItems();
    ASSERT_EQ(items.count(), keys.count());
    for (qsizetype i = 0; i < items.count(); ++i) {
        EXPECT_EQ(items[i].key, keys[i]);
        EXPECT_EQ(items[i].displayName, *shippedSchema().operatorDisplayNameForKey(keys[i]));
    }

    // A script type lends its only operator to the row; its pop-up lists scripts.
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("shellScript")));
    EXPECT_TRUE(row.operatorItems().isEmpty());
    // The small vocabulary's "flag" also has a single operator and an empty menu, but its row has
    // no operator key. For a script type the key is filled in, and only the missing script keeps
    // the row invalid.
    EXPECT_EQ(row.operatorKey(), "shell script passes");
    EXPECT_FALSE(row.isValid()) << "no script chosen";

    // This row is valid without an operator or a value type, and builds the always-true predicate
    // that "Everything else" in RulesFileRowsTest stores.
    row.selectAnyFile();
    EXPECT_TRUE(row.operatorItems().isEmpty());
    EXPECT_TRUE(row.valueType().isEmpty());
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(row.criteria()->predicateFormat(), "TRUEPREDICATE");
}

} // namespace
