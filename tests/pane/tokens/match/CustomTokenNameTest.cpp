// The names the custom token editors give their tokens, as a table.

#include "model/tokens/MatchToken.h"
#include "model/tokens/Registration.h"
#include "pane/tokens/match/CustomTokenName.h"

#include <gtest/gtest.h>

using Token = ComVantorel_FerloMatchToken;

namespace {

// The name goes in bare, as a user would type it; the token's own name() then carries the
// "ferlocustomtoken:" prefix.
platform::ObjectPtr named(const QString& name)
{
    return Token::initCustomTokenWithName(name, Token::customText);
}

// One row is one call of chosen: typed, originalName and emptyPattern are copied into the naming
// object, others become its rule tokens, and expected is the bare name that must come back.
struct NameCase {
    const char* what;
    QString typed;
    // Written with its prefix, unlike typed, because it stands for the token's stored name; left
    // empty when the token had no name before.
    QString originalName;
    bool emptyPattern;
    QStringList others;
    // Needs at least one entry in others, since the loop then takes the first rule token as the
    // edited token's own definition.
    bool ownIsFirstOther;
    bool unique;
    QString expected;
};

TEST(CustomTokenNameTest, NamesFollowTheTable)
{
    ferloRegisterTokenClasses();
    const QString unnamedEmpty = QStringLiteral("unnamed (empty)");
    // Numbers count upwards from 1 until a name is free: with "Invoice" and "Invoice 1" taken, the
    // result is "Invoice 2". The number goes before the empty mark, as in "unnamed 1 (empty)". A
    // name equal to the original is returned as it is, without a number or an empty mark.
    const NameCase cases[] = {
        {"an empty name", {}, {}, false, {}, false, true, QStringLiteral("unnamed")},
        {"empty name and pattern", {}, {}, true, {}, false, true, unnamedEmpty},
        {"the next empty unnamed", {}, {}, true, {unnamedEmpty}, false, true, QStringLiteral("unnamed 1 (empty)")},
        {"a typed suffix stays single", QStringLiteral("Total (empty)"), {}, true, {}, false, true,
         QStringLiteral("Total (empty)")},
        {"a free name", QStringLiteral("Invoice"), {}, false, {QStringLiteral("Customer")}, false, true,
         QStringLiteral("Invoice")},
        {"a second Invoice", QStringLiteral("Invoice"), {}, false, {QStringLiteral("Invoice")}, false, true,
         QStringLiteral("Invoice 1")},
        {"a third Invoice", QStringLiteral("Invoice"), {}, false,
         {QStringLiteral("Invoice"), QStringLiteral("Invoice 1")}, false, true, QStringLiteral("Invoice 2")},
        {"a taken name without uniqueness", QStringLiteral("Invoice"), {}, false, {QStringLiteral("Invoice")}, false,
         false, QStringLiteral("Invoice")},
        {"own name kept though another has it", QStringLiteral("Invoice"), QStringLiteral("ferlocustomtoken:Invoice"),
         true, {QStringLiteral("Invoice")}, false, true, QStringLiteral("Invoice")},
        {"own definition is no other token", QStringLiteral("Number"), QStringLiteral("ferlocustomtoken:Old"), false,
         {QStringLiteral("Number")}, true, true, QStringLiteral("Number")},
        {"renamed to another token's name", QStringLiteral("Customer"), QStringLiteral("ferlocustomtoken:Invoice"),
         false, {QStringLiteral("Invoice"), QStringLiteral("Customer")}, false, true, QStringLiteral("Customer 1")},
        // Markers in the user's text are text, not places for the number.
        {"a taken name holding a marker", QStringLiteral("Cost %1"), {}, false, {QStringLiteral("Cost %1")}, false,
         true, QStringLiteral("Cost %1 1")},
        {"an empty one holding markers", QStringLiteral("%2 of %1"), {}, true, {QStringLiteral("%2 of %1 (empty)")},
         false, true, QStringLiteral("%2 of %1 1 (empty)")},
    };
    for (const NameCase& row : cases) {
        // A new object for each row, so that no own source or rule token is left over from the row
        // before.
        ComVantorel_FerloCustomTokenName naming;
        naming.typed = row.typed;
        naming.originalName = row.originalName;
        naming.emptyPattern = row.emptyPattern;
        for (const QString& other : row.others)
            naming.ruleTokens.append(named(other));
        // Shares the very object in the list, so "Number" in that row meets only itself and gets
        // no number.
        if (row.ownIsFirstOther)
            naming.ownSource = naming.ruleTokens.first();
        EXPECT_EQ(naming.chosen(row.unique), row.expected) << row.what;
    }
}

} // namespace
