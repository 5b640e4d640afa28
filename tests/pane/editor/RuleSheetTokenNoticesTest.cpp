// The custom-token notices of the rule editor sheet (offscreen, real
// rows): a token renamed or deleted in a condition's match pattern editor
// reaches the tag fields' dynamic tags and the later action's pattern, and
// the sheet hears each notice once; a token made there reaches a later
// script row's attribute list and the working copy, once.

#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScript.h"
#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/PatternValuePage.h"
#include "pane/editor/rowviews/RowTagField.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/editor/scripts/ScriptValuePage.h"
#include "pane/editor/scripts/TokenListController.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "tests/pane/editor/MatchPatternSteps.h"
#include "tests/pane/editor/RuleSheetTestSupport.h"
#include <QToolButton>

using namespace sheettest;
using platform::Array;
using platform::Value;
using Token = ComVantorel_FerloMatchToken;
using Notifier = ComVantorel_FerloCustomTokenNotifier;

namespace {

// "Name matches Invoice <client>", then "Add tags" with the dynamic tag
// "client <client>", then "Rename" to "<client>.pdf".
RulePtr clientRule()
{
    // The condition holds this token itself, while the tag and the rename each get a
    // tokenForFormatting() of it. A rename or deletion therefore has to reach three places.
    auto client = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
    client->setSubTokens(Array{Token::tokenWithName(QStringLiteral("word"))});
    const Array pattern{QStringLiteral("Invoice "), Value(platform::ObjectPtr(client))};
    auto tag = ComVantorel_FerloDynamicTagToken::initWithName(QStringLiteral("Client"), QStringLiteral("Client"));
    tag->setSubTokens(Array{QStringLiteral("client "), Value(client->tokenForFormatting())});
    // The tests find rows by position: the name condition and the tag action come first in their
    // lists, and the rename is the action at index 1.
    RulePtr rule = ruleWith(
        QStringLiteral("Clients"),
        {leaf("name", "string matches", Value(ComVantorel_FerloPattern::patternWithArray(pattern)))},
        {actionNamed(QStringLiteral("addtag"), Value(Array{Value(platform::ObjectPtr(tag))})),
         actionNamed(QStringLiteral("rename"),
                     Value(Array{Value(client->tokenForFormatting()), QStringLiteral(".pdf")}))});
    rule->fixCustomMatchTokens();
    return rule;
}

// "Name matches Invoice <client>", then "JavaScript passes" (embedded).
RulePtr clientAndScriptRule()
{
    auto client = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
    client->setSubTokens(Array{Token::tokenWithName(QStringLiteral("word"))});
    const Array pattern{QStringLiteral("Invoice "), Value(platform::ObjectPtr(client))};
    // The script gets no input or output attributes here, so a "client" offered in its list has to
    // come from the condition above it.
    const auto script = ComVantorel_FerloOSAScript::scriptWithText(
        QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\nreturn true;\n}"),
        ComVantorel_FerloCompiledOSAScript::javaScriptLanguageName());
    // The script is the second condition, after the one that captures <client>, and the tests
    // reach it as row 1. The color action names no custom token, so nothing among the actions
    // depends on the capture.
    RulePtr rule = ruleWith(
        QStringLiteral("Clients"),
        {leaf("name", "string matches", Value(ComVantorel_FerloPattern::patternWithArray(pattern))),
         leaf("javaScript", "javascript passes", Value(platform::ObjectPtr(script)))},
        {actionNamed(QStringLiteral("color"), Value(2))});
    rule->fixCustomMatchTokens();
    return rule;
}

// Every notice the sheet's notifier carries, by kind.
struct Heard {
    // These count signals, not tokens: one tokensAdded notice raises `added` by 1 however many
    // tokens it carries.
    int added = 0;
    int deleted = 0;
    int modified = 0;

    // The lambdas write through `this`, so the counts land in the object that made the connections
    // and a copy would not follow them. With the notifier as context, the connections end when it
    // is destroyed.
    explicit Heard(Notifier* notifier)
    {
        QObject::connect(notifier, &Notifier::tokensAdded, notifier, [this] { ++added; });
        QObject::connect(notifier, &Notifier::tokensDeleted, notifier, [this] { ++deleted; });
        QObject::connect(notifier, &Notifier::tokenModified, notifier, [this] { ++modified; });
    }
};

class RuleSheetTokenNoticesTest : public SheetTest {
protected:
    // Works on the first condition row and gives null if that row has no simple content or no
    // pattern page. In both rules above, that row is the name condition.
    ComVantorel_FerloMatchPatternEditorController* openConditionPattern()
    {
        const auto* content = conditionRows().front()->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        ComVantorel_FerloPatternValuePage* page = content ? content->valueArea()->patternPage() : nullptr;
        if (!page)
            return nullptr;
        page->openEditor();
        return page->editor();
    }

    // The names of the custom tokens the dynamic tag of the tag row reads.
    QStringList tagSubTokenNames()
    {
        // Reads the first tag of the first action row, which fits clientRule(). The list is empty
        // for a tag of plain text, and also when the field, the tag or its dynamic kind is
        // missing.
        ComVantorel_FerloRowTagField* field = actionRows().front()->actionContent()->valueArea()->tagField();
        const Array tags = field ? field->objectValue() : Array();
        const auto tag = tags.isEmpty() ? nullptr : tags.at(0).as<ComVantorel_FerloDynamicTagToken>();
        QStringList names;
        // Text elements do not convert to a format token and drop out: "client " followed by the
        // token gives one name.
        for (const Value& element : tag ? tag->subTokens() : Array())
            if (const auto token = element.as<ComVantorel_FerloFormatToken>())
                names.append(token->name());
        return names;
    }

    // Names keep their "ferlocustomtoken:" prefix, and duplicates are not merged. A token entered
    // twice appears twice, which is how the comparisons below detect it.
    static QStringList tokenNames(const ComVantorel_FerloRule& rule)
    {
        QStringList names;
        for (const platform::ObjectPtr& entry : rule.customAttributes())
            if (const auto known = std::dynamic_pointer_cast<Token>(entry))
                names.append(known->name());
        return names;
    }
};

} // namespace

TEST_F(RuleSheetTokenNoticesTest, ARenameInTheConditionReachesTheDynamicTagOnce)
{
    open(clientRule());
    // Connected after the sheet is open, so the counts cover the edits of the test and not the
    // opening.
    const Heard heard(editor.customTokenNotifier());
    ASSERT_EQ(tagSubTokenNames(), QStringList{QStringLiteral("ferlocustomtoken:client")});

    ComVantorel_FerloMatchPatternEditorController* patterns = openConditionPattern();
    ASSERT_TRUE(patterns);
    // The match pattern is "Invoice ", then the token, so the token is at index 1.
    ASSERT_TRUE(renameToken(*patterns, 1, QStringLiteral("customer"), [this] { settle(); }));
    patterns->close();
    settle();

    // Two actions use the token, yet one rename must give one notice, and it must not arrive as a
    // deletion.
    EXPECT_EQ(heard.modified, 1);
    EXPECT_EQ(heard.deleted, 0);
    EXPECT_EQ(tagSubTokenNames(), QStringList{QStringLiteral("ferlocustomtoken:customer")});
    const auto renamed = actionRows().at(1)->actionContent()->valueArea()->patternField()->elements().at(0)
                             .as<ComVantorel_FerloFormatToken>();
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->name(), QStringLiteral("ferlocustomtoken:customer")) << "the later action's pattern follows";
    // Comparing the whole list also shows that the old name is gone and the new one is not entered
    // twice.
    EXPECT_EQ(tokenNames(*editor.rule()), QStringList{QStringLiteral("ferlocustomtoken:customer")});
}

TEST_F(RuleSheetTokenNoticesTest, ADeletionInTheConditionLeavesTheDynamicTagAndTheWorkingCopy)
{
    open(clientRule());
    const Heard heard(editor.customTokenNotifier());
    ComVantorel_FerloMatchPatternEditorController* patterns = openConditionPattern();
    ASSERT_TRUE(patterns);
    ComVantorel_FerloTokenField* field = patterns->editField();
    // Queued ahead of the edit, because removing the token brings up the question and the answer
    // has to be waiting by then.
    alerts.queueAnswer(0); // "Delete"
    // The range spans the whole field, so text and token go together, and the "Invoice" put in
    // their place keeps the pattern from being empty.
    field->replaceRange(0, field->stringLength(), Array{QStringLiteral("Invoice")});
    settle();
    patterns->close();
    settle();

    ASSERT_EQ(alerts.asked().count(), 1) << "two actions use the token";
    EXPECT_EQ(heard.deleted, 1);
    EXPECT_EQ(tagSubTokenNames(), QStringList()) << "the tag keeps its text only";
    // `finished` is the rule handed over on confirming, so the last check reads the saved result
    // and not the open sheet.
    editor.confirmRuleSheet();
    settle();
    ASSERT_TRUE(finished);
    EXPECT_EQ(tokenNames(*finished), QStringList()) << "nothing uses it any more";
}

TEST_F(RuleSheetTokenNoticesTest, ATokenMadeInAPatternReachesALaterScriptListAndTheWorkingCopyOnce)
{
    open(clientAndScriptRule());
    const Heard heard(editor.customTokenNotifier());
    const auto* content = conditionRows().at(1)->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
    ComVantorel_FerloScriptValuePage* script = content ? content->valueArea()->scriptPage() : nullptr;
    ASSERT_TRUE(script && script->tokenList());
    // A lambda, so that the menu is built afresh at each call; a stored string would still show
    // the list from before "customer" was made.
    const auto offered = [&] { return script->tokenList()->attributeMenu(-1).menu().shape().join(QLatin1Char('|')); };
    EXPECT_TRUE(offered().contains(QStringLiteral("client"))) << offered().toStdString();

    ComVantorel_FerloMatchPatternEditorController* patterns = openConditionPattern();
    ASSERT_TRUE(patterns);
    addWordToken(*patterns, QStringLiteral("customer"), [this] { settle(); });

    EXPECT_EQ(heard.added, 1);
    EXPECT_TRUE(offered().contains(QStringLiteral("customer"))) << offered().toStdString();
    QStringList names = tokenNames(*editor.rule());
    // Sorted because the order of the custom attributes is not under test; the comparison still
    // fails on a missing or repeated token.
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("ferlocustomtoken:client"), QStringLiteral("ferlocustomtoken:customer")}))
        << "each token once in the working copy";
}

TEST_F(RuleSheetTokenNoticesTest, NoticesAfterARowWentReachOnlyTheRowsLeft)
{
    open(clientAndScriptRule());
    const Heard heard(editor.customTokenNotifier());
    // Row 1 is the script condition. The capture of <client> is in row 0 and stays, so the token
    // can still be renamed and deleted below.
    conditionRows().at(1)->rowView()->removeButton()->click();
    settle();
    ASSERT_EQ(conditionRows().size(), 1);

    // The script row's list is gone; a rename and a deletion still reach the rest.
    ComVantorel_FerloMatchPatternEditorController* patterns = openConditionPattern();
    ASSERT_TRUE(patterns);
    ASSERT_TRUE(renameToken(*patterns, 1, QStringLiteral("customer"), [this] { settle(); }));
    ComVantorel_FerloTokenField* field = patterns->editField();
    // Unlike the deletion test above, no answer is queued: the remaining action sets a color and
    // uses no custom token. The deletion follows the rename in the same open editor.
    field->replaceRange(0, field->stringLength(), Array{QStringLiteral("Invoice")});
    settle();
    patterns->close();
    settle();

    // One notice of each kind is expected, so the removed row must neither block the notices nor
    // cause further ones.
    EXPECT_EQ(heard.modified, 1);
    EXPECT_EQ(heard.deleted, 1);
    editor.confirmRuleSheet();
    settle();
    ASSERT_TRUE(finished);
    EXPECT_EQ(tokenNames(*finished), QStringList());
}
