// OK never saves a rule whose actions name a custom token that nothing
// before them captures any more (offscreen, real rows). Where the capture
// went with a posted deletion the actions have dropped the token; where it
// went another way (no question asked, a row kept as stored) the sheet stays open with an alert naming the action and the token,
// and the pane is handed nothing. A rule whose tokens all have their
// capture saves.

#include "tests/pane/editor/RuleSheetTestSupport.h"

#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScript.h"
#include "model/rules/ConditionTokens.h"
#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace sheettest {
namespace {

using Token = ComVantorel_FerloMatchToken;
using TokenPtr = std::shared_ptr<Token>;
using Script = ComVantorel_FerloOSAScript;
using platform::Array;
using platform::Value;

platform::PredicatePtr nameMatches(const QString& text, const TokenPtr& token)
{
    return leaf("name", "string matches",
                Value(ComVantorel_FerloPattern::patternWithArray(Array{text, Value(platform::ObjectPtr(token))})));
}

ComVantorel_FerloRule::ActionPtr renameTo(const TokenPtr& token)
{
    return actionNamed(QStringLiteral("rename"),
                       Value(Array{Value(token->tokenForFormatting()), QStringLiteral(".pdf")}));
}

RulePtr fixed(RulePtr rule)
{
    rule->fixCustomMatchTokens();
    return stored(rule);
}

// "JavaScript passes" giving back <client>, then "Add tags" "client <client>".
RulePtr scriptTagRule()
{
    const auto script = Script::scriptWithText(
        QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\nreturn true;\n}"),
        ComVantorel_FerloCompiledOSAScript::javaScriptLanguageName());
    const auto client = rowstest::customToken(QStringLiteral("client"), Token::customText);
    script->setOutputAttributes(Array{Value(platform::ObjectPtr(client))});
    auto tag = ComVantorel_FerloDynamicTagToken::initWithName(QStringLiteral("Client"), QStringLiteral("Client"));
    tag->setSubTokens(Array{QStringLiteral("client "), Value(client->tokenForFormatting())});
    return fixed(ruleWith(QStringLiteral("Tagged"),
                          {leaf("javaScript", "javascript passes", Value(platform::ObjectPtr(script)))},
                          {actionNamed(QStringLiteral("addtag"), Value(Array{Value(platform::ObjectPtr(tag))}))}));
}

// "Name matches Invoice <client>", "<client> matches <ref>", then "Rename"
// to "<ref>.pdf": the second condition captures what the action uses from
// the token the first one captures.
RulePtr chainedRule()
{
    const auto client = rowstest::customToken(QStringLiteral("client"), Token::customText);
    const auto ref = rowstest::customToken(QStringLiteral("ref"), Token::customText);
    RulePtr rule = ruleWith(QStringLiteral("Chained"), {nameMatches(QStringLiteral("Invoice "), client)}, {renameTo(ref)});
    rule->fixCustomMatchTokens();
    appendTokenCondition(rule, client, QStringLiteral("string matches"),
                         Value(ComVantorel_FerloPattern::patternWithArray(Array{Value(platform::ObjectPtr(ref))})));
    return fixed(rule);
}

// "Name matches Invoice <client>", "Name contains x", then an AppleScript
// (kept as stored) handed <client>.
RulePtr preservedScriptRule()
{
    const auto client = rowstest::customToken(QStringLiteral("client"), Token::customText);
    // Compiled elsewhere: AppleScript does not compile here.
    const auto script = Script::scriptWithData(QByteArrayLiteral("FasdUAS 1.101.10"));
    script->setInputAttributes(Array{Value(client->tokenForFormatting())});
    return fixed(ruleWith(QStringLiteral("Scripted"),
                          {nameMatches(QStringLiteral("Invoice "), client),
                           leaf("name", "string contains", QStringLiteral("x"))},
                          {actionNamed(QStringLiteral("applescript"), Value(platform::ObjectPtr(script)))}));
}

// A group of "Name matches Invoice <client>", then "Name contains x", then
// "Rename" to "<client>.pdf".
RulePtr groupedCaptureRule()
{
    const auto client = rowstest::customToken(QStringLiteral("client"), Token::customText);
    return fixed(ruleWith(QStringLiteral("Grouped"),
                          {any({nameMatches(QStringLiteral("Invoice "), client)}),
                           leaf("name", "string contains", QStringLiteral("x"))},
                          {renameTo(client)}));
}

// The custom tokens the actions of `rule` name, without their prefix.
QStringList actionTokenNames(const ComVantorel_FerloRule& rule)
{
    QStringList names;
    for (const Value& element : rule.actions())
        if (const auto action = element.as<ComVantorel_FerloAction>())
            for (const platform::ObjectPtr& token : action->referencingTokens())
                if (const auto* format = dynamic_cast<const ComVantorel_FerloFormatToken*>(token.get()))
                    names.append(format->name().mid(Token::customTokenPrefix.size()));
    return names;
}

class RuleSheetUndefinedTokenTest : public SheetTest {
protected:
    ComVantorel_FerloSimpleCriteriaController* simple(int row)
    {
        return dynamic_cast<ComVantorel_FerloSimpleCriteriaController*>(conditionRows().at(row)->criteriaController());
    }
    ComVantorel_FerloSimpleRowContent* content(int row)
    {
        return conditionRows().at(row)->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
    }
    // Removes a condition row, agreeing to the question it may ask.
    void removeAgreeing(int row)
    {
        alerts.queueAnswer(0);
        conditionRows().at(row)->rowView()->removeButton()->click();
        settle();
    }
};

} // namespace

TEST_F(RuleSheetUndefinedTokenTest, OKNeverSavesARowNamingATokenNothingCapturesAnyMore)
{
    struct Case {
        const char* name;
        std::function<RulePtr()> rule;
        // What takes the capture away.
        std::function<void()> lose;
        QString token;
        // OK refuses, naming the token; else the action no longer names it.
        bool refused;
    };
    const QList<Case> cases{
        {"a script condition switched to another attribute (no question: only patterns ask)", scriptTagRule,
         [this] {
             ASSERT_TRUE(rowviewstest::choose(*content(0)->attributePopUp(), QStringLiteral("name")));
             settle();
             simple(0)->valueState().text = QStringLiteral("pdf");
         },
         QStringLiteral("client"), true},
        {"a condition reset because the token it tested went: the deletion reaches the action", chainedRule,
         [this] {
             removeAgreeing(0);
             ASSERT_EQ(conditionRows().size(), 1);
             // The row starts over empty; given a value it is valid again.
             ASSERT_TRUE(simple(0) && content(0));
             ASSERT_TRUE(rowviewstest::choose(*content(0)->operatorPopUp(), QStringLiteral("string is")));
             settle();
             simple(0)->valueState().text = QStringLiteral("pdf");
         },
         QStringLiteral("ref"), false},
        {"a preserved action keeps the token of a condition deleted past the question", preservedScriptRule,
         [this] {
             removeAgreeing(0);
             ASSERT_EQ(conditionRows().size(), 1);
         },
         QStringLiteral("client"), true},
        {"a group holding the capture deleted: the deletion reaches the action", groupedCaptureRule,
         [this] { removeAgreeing(0); }, QStringLiteral("client"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.rule());
        c.lose();
        if (HasFatalFailure())
            return;
        const int asked = int(alerts.asked().size());
        sheet().okButton()->click();
        settle();
        if (!c.refused) {
            ASSERT_EQ(handled, 1) << askedTexts().mid(asked).join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(actionTokenNames(*finished).contains(c.token)) << "the deletion reached the action";
            handled = 0;
            continue;
        }
        EXPECT_EQ(handled, 0) << "nothing is handed to the pane";
        ASSERT_TRUE(editor.ruleSheet()) << "the sheet stays open";
        const QStringList texts = askedTexts().mid(asked);
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(texts.front().startsWith(QStringLiteral("Rule Error / The action “"))) << texts.front().toStdString();
        EXPECT_TRUE(texts.front().contains(QStringLiteral("custom token “") + c.token + QStringLiteral("”")))
            << texts.front().toStdString();
        editor.cancelRuleSheet();
        settle();
        handled = 0;
    }
}

TEST_F(RuleSheetUndefinedTokenTest, ARuleWhoseTokensAllHaveTheirCaptureSaves)
{
    // A token captured from another captured token: every use has its
    // definition above it, so the check finds nothing to say.
    open(chainedRule());
    sheet().okButton()->click();
    settle();
    ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(finished);
    const platform::Array actions = finished->actions();
    ASSERT_EQ(actions.count(), 1);
    QStringList names;
    for (const platform::ObjectPtr& token : actions.at(0).as<ComVantorel_FerloAction>()->usedCustomTokens())
        if (const auto* format = dynamic_cast<const ComVantorel_FerloFormatToken*>(token.get()))
            names.append(format->name());
    EXPECT_EQ(names, QStringList{Token::customTokenPrefix + QStringLiteral("ref")});
}

} // namespace sheettest
