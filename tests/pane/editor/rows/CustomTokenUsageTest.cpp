// The check before a row that defines custom tokens goes: which later rows,
// conditions as well as actions, would be left using a token nothing above
// them defines any more. Rows are real condition rows and real actions.

#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/CriteriaController.h"
#include "pane/editor/rows/CustomTokenUsage.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"

#include "model/actions/Action.h"
#include "model/actions/Registration.h"
#include "model/rules/Operator.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"

#include <QMap>

using namespace rowstest;
using Row = ComVantorel_FerloCriteriaController;
using Token = ComVantorel_FerloMatchToken;
using Usage = ComVantorel_FerloCustomTokenUsage;

namespace {

// Feeds real condition rows and rename actions to the usage object and asks which later rows lose
// a custom token when a run of rows goes. customToken and matching make rows that capture a token;
// testing and renaming make rows that use one. Sheet::build appends conditions first and actions
// after, so one numbering runs through both, and a group and its sub-rows take an index each. The
// sheet has to be filled and built before any question is asked. names and lost reduce the answers
// to plain names for comparison.
Token::MatchTokenPtr customToken(const char* name, quint64 type = Token::customText)
{
    auto token = Token::initCustomTokenWithName(QString::fromUtf8(name), type);
    token->setSubTokens(Array{Token::tokenWithName(QStringLiteral("word"))});
    return token;
}

// "Name matches <elements> ...": captures the custom tokens it holds.
PredicatePtr matching(const Array& elements)
{
    Array pattern = elements;
    // Closes the pattern with a token for the rest of the name: {year, "-"} becomes year, "-",
    // anything.
    pattern.append(Value(Token::tokenWithName(QStringLiteral("anything"))));
    return leaf("name", "string matches", Value(ComVantorel_FerloPattern::patternWithArray(pattern)));
}

// "<token> is <text>": a condition testing what an earlier row captured.
PredicatePtr testing(const Token::MatchTokenPtr& token, const char* text)
{
    // The left side is a token object, not an attribute name from the vocabulary, so the condition
    // is put together from an operator made by hand instead of through leaf.
    const ComVantorel_FerloOperator is(ComVantorel_FerloOperator::equalTo, ComVantorel_FerloOperator::direct);
    return ferloPredicateWithAttribute(Value(token), is, Value(QString::fromUtf8(text)));
}

// A rename whose pattern shows the tokens.
std::shared_ptr<ComVantorel_FerloAction> renaming(const QList<Token::MatchTokenPtr>& tokens)
{
    // The class is looked up by name and the result dereferenced at once, so the action classes
    // must be registered first; SetUpTestSuite does that.
    auto action = ComVantorel_FerloAction::actionClassWithName(QStringLiteral("rename"))->make();
    Array pattern;
    // The new name takes the formatting form of each token, not the match token that captures it.
    for (const Token::MatchTokenPtr& token : tokens)
        pattern.append(Value(token->tokenForFormatting()));
    action->setParameter(Value(pattern));
    return action;
}

// Drops everything up to the first colon, so "prefix:year" gives "year"; a name without a colon
// would give an empty string. The cast is unchecked, so the list must hold format tokens.
QStringList names(const Usage::TokenList& tokens)
{
    QStringList list;
    for (const platform::ObjectPtr& token : tokens)
        list << std::static_pointer_cast<ComVantorel_FerloFormatToken>(token)->name().section(QLatin1Char(':'), 1);
    return list;
}

// Row index -> the lost tokens it uses, by name.
QMap<qsizetype, QStringList> lost(const QList<Usage::Use>& uses)
{
    QMap<qsizetype, QStringList> map;
    // insert replaces an earlier entry for the same row, so two uses reported for one row would
    // show as the last one alone. The map is keyed by row, so the order in which uses are reported
    // doesn't matter to the tests.
    for (const Usage::Use& use : uses)
        map.insert(use.row, names(use.tokens));
    return map;
}

class CustomTokenUsageTest : public RowsTest {
protected:
    // Hides the base class's function of the same name, and the framework calls just this one, so
    // the base set-up has to be called by hand.
    static void SetUpTestSuite()
    {
        RowsTest::SetUpTestSuite();
        ferloRegisterActionClasses();
    }

    // The rows as the sheet holds them, with the usage built from them.
    struct Sheet {
        // Conditions and actions are declared before the usage, so the usage is destroyed first,
        // while the rows it was built from still exist.
        std::vector<Row::Ptr> conditions;
        std::vector<std::shared_ptr<ComVantorel_FerloAction>> actions;
        Usage usage;

        // The order of appending fixes the row numbers. Call it once, after both lists are filled:
        // a second call would append the same rows again.
        void build()
        {
            for (const Row::Ptr& row : conditions)
                usage.appendCriteria(*row);
            for (const auto& action : actions)
                usage.appendAction(*action);
        }
    };

    static Row::Ptr row(const PredicatePtr& condition)
    {
        return Row::controllerForCriteria(condition, shippedSchema());
    }
};

// Rows 0 and 2 capture year and client, row 6 captures scan, which nothing uses, and rows 4, 5, 7
// and 8 use what was captured above them. The numbers beside the rows are the indexes the table
// refers to.
TEST_F(CustomTokenUsageTest, LaterConditionsAndActionsThatLoseATokenAreNamed)
{
    const auto year = customToken("year");
    const auto client = customToken("client");
    const auto scan = customToken("scan");
    Sheet sheet;
    sheet.conditions.push_back(row(matching(Array{year, QStringLiteral("-")})));                   // 0
    // The group takes index 1 and its two sub-rows 2 and 3, so the next condition is row 4.
    sheet.conditions.push_back(row(any({matching(Array{client, QStringLiteral(" ")}),              // 1, 2
                                        leaf("name", "string contains", "x")})));                  // 3
    sheet.conditions.push_back(row(testing(year, "2024")));                                        // 4
    sheet.conditions.push_back(row(testing(client, "Acme")));                                      // 5
    sheet.conditions.push_back(row(matching(Array{scan})));                                        // 6
    sheet.actions = {renaming({client, year}), renaming({year})};                                  // 7, 8
    sheet.build();
    // Five top-level conditions, two sub-rows and two actions make 9.
    ASSERT_EQ(sheet.usage.rowCount(), 9);
    ASSERT_EQ(sheet.usage.rowIndex(*sheet.conditions[1]), 1);
    ASSERT_EQ(sheet.usage.rowSpan(1), 3);

    // Without row 0, year has no definition left, so rows 4, 7 and 8 lose it. Row 7 uses both
    // tokens but is listed with year alone, as client still stands; without the group it is the
    // other way round. Removing row 2 by itself does the same harm as removing the whole group,
    // and index 9 is one past the last row.
    const struct {
        const char* name;
        qsizetype first;
        qsizetype count;
        QMap<qsizetype, QStringList> expected;
    } cases[] = {
        {"capture used by a condition and actions", 0, 1, {{4, {"year"}}, {7, {"year"}}, {8, {"year"}}}},
        {"group whose row captures", 1, 3, {{5, {"client"}}, {7, {"client"}}}},
        {"capture inside a group", 2, 1, {{5, {"client"}}, {7, {"client"}}}},
        {"row that captures nothing", 3, 1, {}},
        {"condition that only uses", 4, 1, {}},
        {"capture nothing uses", 6, 1, {}},
        {"action that only uses", 7, 1, {}},
        {"out of range", 9, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lost(sheet.usage.usesLostByRemoving(c.first, c.count)), c.expected);
    }
    // Left without a count, the call covers the row's whole span: row 1 is a group of three, so it
    // equals a count of 3.
    EXPECT_EQ(lost(sheet.usage.usesLostByRemoving(1)), lost(sheet.usage.usesLostByRemoving(1, 3)));
    // Rows 4, 7 and 8 all lose year, yet the merged list names it once.
    EXPECT_EQ(names(Usage::lostTokens(sheet.usage.usesLostByRemoving(0, 3))), (QStringList{"year", "client"}));
    // The notice names unused orphans too.
    EXPECT_EQ(names(sheet.usage.removedTokens(4, 3)), QStringList{"scan"});
    EXPECT_EQ(names(sheet.usage.removedTokens(0, 4)), (QStringList{"year", "client"}));
}

// Position decides: a use is kept by a definition above it, and one further down does not help.
TEST_F(CustomTokenUsageTest, OnlyADefinitionAboveTheUseKeepsItsToken)
{
    const auto year = customToken("year");
    // The same name captured by two rows, around uses of it.
    Sheet sheet;
    sheet.conditions.push_back(row(matching(Array{year, QStringLiteral("-")})));       // 0
    sheet.conditions.push_back(row(testing(year, "2024")));                            // 1
    // A second token object of the same name. The uses below hold the first object, so definitions
    // and uses have to be matched by name, not by identity.
    sheet.conditions.push_back(row(matching(Array{customToken("year"), QStringLiteral("_")}))); // 2
    sheet.conditions.push_back(row(testing(year, "2025")));                            // 3
    sheet.actions = {renaming({year})};                                                // 4
    sheet.build();

    // Without row 0, row 1 has nothing above it that defines year, while rows 3 and 4 still have
    // row 2. Without row 2, row 0 serves all the uses.
    const struct {
        const char* name;
        qsizetype first;
        QMap<qsizetype, QStringList> expected;
    } cases[] = {
        {"the first capture: only the use before the second is lost", 0, {{1, {"year"}}}},
        {"the second capture: the first still stands above every use", 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lost(sheet.usage.usesLostByRemoving(c.first)), c.expected);
    }
    // Both captures go, and row 1 goes with them, so it isn't listed among the rows that lose
    // something.
    EXPECT_EQ(lost(sheet.usage.usesLostByRemoving(0, 3)), (QMap<qsizetype, QStringList>{{3, {"year"}}, {4, {"year"}}}));
    // The first capture's token goes from the row between the two, though the second still defines it.
    EXPECT_EQ(names(sheet.usage.removedTokens(0, 1)), QStringList{"year"});
    // Row 0 still defines year for everything below it, so removing the second capture takes no
    // token away.
    EXPECT_TRUE(sheet.usage.removedTokens(2, 1).isEmpty());
}

} // namespace
