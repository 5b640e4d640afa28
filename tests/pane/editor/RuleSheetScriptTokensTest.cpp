// Script rows in the rule editor sheet: an output token added in a
// JavaScript condition's attribute list belongs to the working copy at
// once and a later action row's pattern editor offers it; the condition's
// own list offers only the tokens of the rows before it; a token removed
// from the list leaves the dynamic tags that read it.

#include "tests/pane/editor/RuleSheetTestSupport.h"

#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScript.h"
#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/RowTagField.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/editor/scripts/ScriptValuePage.h"
#include "pane/editor/scripts/TokenListController.h"
#include "pane/editor/scripts/TokenListTableView.h"
#include "pane/editor/scripts/TokenListView.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/TokenField.h"
#include "pane/tokens/TokenPalette.h"

#include <QTest>

namespace sheettest {
namespace {

using Token = ComVantorel_FerloMatchToken;
using Script = ComVantorel_FerloOSAScript;
using platform::Array;
using platform::Value;

// Both tests read their results from the live row widgets as well as the model. Helpers and tests
// reach rows with front(), so a rule has to be open and hold at least one condition and one action
// before they are called.
class RuleSheetScriptTokensTest : public SheetTest {
protected:
    // "JavaScript passes" (embedded), then "Rename" to the file's name.
    static std::shared_ptr<Script> condition()
    {
        return Script::scriptWithText(
            QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\nreturn true;\n}"),
            ComVantorel_FerloCompiledOSAScript::javaScriptLanguageName());
    }

    // One condition and one action keep front() unambiguous. The rename pattern holds only the
    // name token, so the script declares no custom token until a test adds one.
    RulePtr scriptRule()
    {
        const Array name{Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name")))};
        return ruleWith(QStringLiteral("Scripted"),
                        {leaf("javaScript", "javascript passes", Value(platform::ObjectPtr(condition())))},
                        {actionNamed(QStringLiteral("rename"), Value(name))});
    }

    // The script gives back "client"; "Add tags" tags with "client <client>".
    RulePtr taggingRule()
    {
        // condition() builds a new script at each call, so the instance that receives the output
        // token is kept here and handed to the leaf; a second call there would put a script
        // without the token into the rule.
        const auto script = condition();
        auto client = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
        script->setOutputAttributes(Array{Value(platform::ObjectPtr(client))});
        auto tag = ComVantorel_FerloDynamicTagToken::initWithName(QStringLiteral("Client"), QStringLiteral("Client"));
        // The script holds the declaring token, while the tag holds the form made by
        // tokenForFormatting(). That gives the tag two parts, the text and the token, which the
        // removal test counts.
        tag->setSubTokens(Array{QStringLiteral("client "), Value(client->tokenForFormatting())});
        RulePtr rule = ruleWith(QStringLiteral("Tagged"),
                                {leaf("javaScript", "javascript passes", Value(platform::ObjectPtr(script)))},
                                {actionNamed(QStringLiteral("addtag"), Value(Array{Value(platform::ObjectPtr(tag))}))});
        // Runs last, when the rule already contains both the script that declares the token and
        // the tag that reads it.
        rule->fixCustomMatchTokens();
        return rule;
    }

    // Gives null when the row has no simple content, and passes on a null script page, so callers
    // assert on the result before using it.
    ComVantorel_FerloScriptValuePage* scriptPageOf(Row* row)
    {
        const auto* content = row->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        return content ? content->valueArea()->scriptPage() : nullptr;
    }

    // The custom tokens the rename row's pattern editor shows, opened by a click.
    qsizetype offeredByRename()
    {
        ComVantorel_FerloActionValueArea* area = actionRows().front()->actionContent()->valueArea();
        ComVantorel_FerloTokenField* field = area->patternField();
        // -1 means the field or its editor never appeared. That keeps a broken path apart from 0,
        // which means the editor opened and showed no custom token.
        if (!field)
            return -1;
        // The click goes to the viewport because that is the widget of a scroll area that receives
        // mouse input. The editor is asked for only afterwards, since the click is what opens it.
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
        ComVantorel_FerloFilenamePatternEditorController* editor = area->patternEditor();
        if (!editor || !editor->customTokenView())
            return -1;
        // isVisibleTo() tells whether the list is hidden within the editor, whatever the state of
        // the window around it. A hidden list counts as 0 even if it still has entries.
        const qsizetype shown = editor->customTokenView()->isVisibleTo(editor->view())
            ? editor->customTokenView()->count()
            : 0;
        // The count is taken before closing, and the editor is closed so that the next call starts
        // from a closed field again; the first test calls this twice.
        editor->close();
        settle();
        return shown;
    }
};

} // namespace

TEST_F(RuleSheetScriptTokensTest, AnOutputTokenAddedInAConditionIsOfferedByALaterAction)
{
    open(scriptRule());
    ASSERT_EQ(conditionRows().size(), 1);
    ComVantorel_FerloScriptValuePage* page = scriptPageOf(conditionRows().front());
    ASSERT_TRUE(page && page->tokenList());
    // The baseline also proves that the editor opens, because a failure to open would give -1
    // here.
    EXPECT_EQ(offeredByRename(), 0);

    page->tokenList()->addOutputToken(Token::customText);
    settle();

    const platform::Array outputs = page->tokenList()->outputTokens();
    ASSERT_EQ(outputs.count(), 1);
    const auto token = outputs.at(0).as<Token>();
    ASSERT_TRUE(token);
    QStringList registered;
    // Entries that are not match tokens are skipped by the cast. Comparing the whole list of names
    // then fails on a missing token, a duplicate or an extra one.
    for (const platform::ObjectPtr& entry : editor.rule()->customAttributes())
        if (const auto known = std::dynamic_pointer_cast<Token>(entry))
            registered.append(known->name());
    EXPECT_EQ(registered, QStringList{token->name()}) << "registered with the working copy";
    // The sheet was not reopened in between, so the existing rename row has to pick up the new
    // token when its editor opens: 0 before, 1 now.
    EXPECT_EQ(offeredByRename(), 1);
    // The condition's own list offers no token of its own: no row is before it.
    const QStringList shape = page->tokenList()->attributeMenu(-1).menu().shape();
    EXPECT_FALSE(shape.contains(token->displayValue())) << shape.join(QLatin1Char('|')).toStdString();
}

TEST_F(RuleSheetScriptTokensTest, AnOutputTokenRemovedFromTheListLeavesTheDynamicTagsReadingIt)
{
    open(taggingRule());
    ComVantorel_FerloScriptValuePage* page = scriptPageOf(conditionRows().front());
    ASSERT_TRUE(page && page->tokenList());
    ASSERT_EQ(page->tokenList()->outputTokens().count(), 1);
    ComVantorel_FerloRowTagField* field = actionRows().front()->actionContent()->valueArea()->tagField();
    ASSERT_TRUE(field);
    const auto before = field->objectValue().at(0).as<ComVantorel_FerloDynamicTagToken>();
    ASSERT_TRUE(before);
    ASSERT_EQ(before->subTokens().count(), 2);

    // removeOutputToken() takes no argument, so the row to remove is selected in the table first.
    page->tokenList()->view()->outputTable()->selectRows(0, 1);
    // Queued before the removal so that an answer is waiting when the question comes.
    alerts.queueAnswer(0); // "Delete"
    page->tokenList()->removeOutputToken();
    settle();
    EXPECT_EQ(askedTexts().size(), 1) << "the tag uses the token";

    EXPECT_EQ(page->tokenList()->outputTokens().count(), 0);
    // The tag is read from the field again, so the check holds whether the removal changed the old
    // object or put a new one in its place.
    const auto after = field->objectValue().at(0).as<ComVantorel_FerloDynamicTagToken>();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->subTokens().count(), 1) << "only the text is left";
}

} // namespace sheettest
