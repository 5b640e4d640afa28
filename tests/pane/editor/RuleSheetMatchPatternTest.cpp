// Match patterns in the rule editor sheet (offscreen): a condition row's
// pattern field opens the match pattern editor, a token made there joins
// the working copy and is offered to later rows, and deleting a token that
// a later condition uses asks first.

#include "model/rules/PredicateProxyToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/PatternValuePage.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "pane/tokens/match/MatchTokenEditorController.h"
#include "tests/pane/editor/MatchPatternSteps.h"
#include "tests/pane/editor/RuleSheetTestSupport.h"

#include <QLineEdit>

using namespace sheettest;
using platform::Array;
using platform::Value;
using Token = ComVantorel_FerloMatchToken;
using Op = ComVantorel_FerloOperator;

namespace {

// The strings and tokens are wrapped in one pattern object, which becomes the value of the "string
// matches" leaf. An array may therefore mix both kinds, as {"Invoice ", client} does below.
platform::PredicatePtr nameMatches(const Array& pattern)
{
    return leaf("name", "string matches", Value(ComVantorel_FerloPattern::patternWithArray(pattern)));
}

// The custom token "client" and a condition capturing it from names.
struct Client {
    std::shared_ptr<Token> token = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
    platform::PredicatePtr definer;

    Client()
    {
        // The sub-token goes in before the token joins the pattern, so the definer is built from a
        // finished token, one that captures a word.
        token->setSubTokens(Array{Token::tokenWithName(QStringLiteral("word"))});
        definer = nameMatches(Array{QStringLiteral("Invoice "), Value(platform::ObjectPtr(token))});
    }

    // "The captured client did change": a later condition reading the token.
    platform::PredicatePtr user() const
    {
        // The proxy gets both the token's name and the token itself as its source. The operator
        // needs no right-hand value, hence the empty Value at the end.
        auto proxy = ComVantorel_FerloPredicateProxyToken::initWithName(QStringLiteral("client"));
        proxy->setSourceToken(token);
        return ferloPredicateWithAttribute(Value(platform::ObjectPtr(proxy)),
                                           Op(Op::customSelector, Op::direct, QStringLiteral("ferloDidChange:")),
                                           Value());
    }
};

QStringList paletteLabels(const ComVantorel_FerloTokenPalette& palette)
{
    // Elements that are not format tokens are skipped and duplicates are kept, so a count of these
    // labels also catches a token offered twice.
    QStringList labels;
    for (qsizetype i = 0; i < palette.count(); ++i)
        for (const Value& element : palette.field(i)->elements())
            if (const auto token = element.as<ComVantorel_FerloFormatToken>())
                labels.append(token->displayValue());
    return labels;
}

class RuleSheetMatchPatternTest : public SheetTest {
protected:
    // Gives null when the row's view holds no simple row content, so callers assert the result
    // before they use it.
    static ComVantorel_FerloPatternValuePage* patternPageOf(Row* row)
    {
        const auto* content = row->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        return content ? content->valueArea()->patternPage() : nullptr;
    }
};

TEST_F(RuleSheetMatchPatternTest, ATokenMadeInAPatternJoinsTheRuleAndLaterRowsOfferIt)
{
    Client client;
    // Only the first condition captures a token; the second starts as the plain text "x" and is
    // the one edited.
    open(ruleWith(QStringLiteral("Invoices"), {client.definer, nameMatches(Array{QStringLiteral("x")})},
                  {actionNamed(QStringLiteral("rename"), Value(Array{QStringLiteral("y")}))}));
    QStringList heard;
    // Labels are gathered in the order they are announced. Comparing the whole list later fails on
    // a repeated announcement as well as on a missing one.
    QObject::connect(editor.customTokenNotifier(), &ComVantorel_FerloCustomTokenNotifier::tokensAdded,
                     editor.customTokenNotifier(), [&heard](const QList<platform::ObjectPtr>& tokens) {
                         for (const platform::ObjectPtr& token : tokens)
                             heard.append(std::static_pointer_cast<Token>(token)->labelText());
                     });

    ComVantorel_FerloPatternValuePage* second = patternPageOf(conditionRows().at(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->field()->displayText(), QStringLiteral("x"));
    second->openEditor();
    ComVantorel_FerloMatchPatternEditorController* patterns = second->editor();
    ASSERT_TRUE(patterns->isOpen());
    // The row above captures "client": this row may refer to it.
    EXPECT_EQ(paletteLabels(*patterns->customTokenView()).count(), 1);

    addWordToken(*patterns, QStringLiteral("customer"), [this] { settle(); });
    EXPECT_EQ(heard, QStringList{QStringLiteral("customer")});
    // Two elements: the "x" that was there and the token just added.
    EXPECT_EQ(second->field()->elements().count(), 2) << "the row shows the new token";

    auto* actions = actionRows().first()->actionContent()->valueArea();
    actions->editPattern();
    settle();
    ASSERT_NE(actions->patternEditor(), nullptr);
    const QStringList offered = paletteLabels(*actions->patternEditor()->customTokenView());
    // An action comes after both conditions, so it is offered "client" from the first and
    // "customer" from the second. The joined labels show what was there if the count is off.
    EXPECT_EQ(offered.count(), 2) << offered.join(QLatin1Char(',')).toStdString();
    actions->patternEditor()->close();
    settle();

    // OK hands over a rule whose second condition captures the new token.
    editor.confirmRuleSheet();
    settle();
    // The pointer is asserted before the lines below read the rule through it. It stays null if
    // the sheet did not hand a rule over.
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->criteriaList().at(1)->predicateFormat().contains(QStringLiteral("customer")))
        << finished->criteriaList().at(1)->predicateFormat().toStdString();
}

TEST_F(RuleSheetMatchPatternTest, DeletingATokenALaterConditionUsesAsksFirst)
{
    Client client;
    // The action here uses no token, so a question about the deletion can only come from the
    // second condition.
    open(ruleWith(QStringLiteral("Invoices"), {client.definer, client.user()},
                  {actionNamed(QStringLiteral("color"), Value(2))}));
    ComVantorel_FerloPatternValuePage* first = patternPageOf(conditionRows().at(0));
    ASSERT_NE(first, nullptr);
    first->openEditor();
    ComVantorel_FerloTokenField* field = first->editor()->editField();
    const Array before = field->elements();
    // The answer is queued before the edit, because the alert is raised while the edit is being
    // handled. Answer 1 is Cancel here, as the restored pattern shows.
    alerts.queueAnswer(1);
    // The range covers the whole field, so the plain "Invoice" replaces the token along with the
    // text.
    field->replaceRange(0, field->stringLength(), Array{QStringLiteral("Invoice")});
    settle();
    ASSERT_EQ(alerts.asked().count(), 1) << "no question: only actions were asked about";
    EXPECT_EQ(alerts.asked().first().request.title, QStringLiteral("Delete Token"));
    EXPECT_EQ(field->displayText().toStdString(), "Invoice • client") << "Cancel puts the pattern back";
    // Display text alone could not tell a token from the same letters typed in, so the elements
    // are compared too.
    EXPECT_TRUE(field->elements().isEqual(before));
    first->editor()->close();
    settle();
}

TEST_F(RuleSheetMatchPatternTest, RenamingATokenRenamesItsUsesAndPostsTheChange)
{
    Client client;
    // The action holds the token in its formatting form, not the match token of the condition. The
    // rename has to reach this second form as well.
    open(ruleWith(QStringLiteral("Invoices"), {client.definer},
                  {actionNamed(QStringLiteral("rename"),
                               Value(Array{Value(client.token->tokenForFormatting()), QStringLiteral(".pdf")}))}));
    int modified = 0;
    QObject::connect(editor.customTokenNotifier(), &ComVantorel_FerloCustomTokenNotifier::tokenModified,
                     editor.customTokenNotifier(), [&modified] { ++modified; });
    ComVantorel_FerloPatternValuePage* first = patternPageOf(conditionRows().at(0));
    ASSERT_NE(first, nullptr);
    first->openEditor();
    ComVantorel_FerloMatchPatternEditorController* patterns = first->editor();
    // Element 0 is the text "Invoice " and element 1 the captured token.
    const Value captured = patterns->editField()->elements().at(1);
    ASSERT_TRUE(patterns->editMatchToken(captured));
    patterns->currentEditor()->nameField()->setText(QStringLiteral("customer"));
    // The token's own editor closes first, then the pattern editor around it, with events handled
    // after each.
    patterns->currentEditor()->close();
    settle();
    patterns->close();
    settle();
    // Exactly one post is expected, although two editors were closed on the way.
    EXPECT_EQ(modified, 1);

    editor.confirmRuleSheet();
    settle();
    ASSERT_TRUE(finished);
    const QString action = finished->actionList().front()->description();
    EXPECT_TRUE(action.contains(QStringLiteral("ferlocustomtoken:customer"))) << action.toStdString();
    // Looking for the new name alone would miss a use left under the old one, so the old name must
    // be gone too.
    EXPECT_FALSE(action.contains(QStringLiteral("ferlocustomtoken:client"))) << action.toStdString();
}

} // namespace
