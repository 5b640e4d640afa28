// The menu of a token that stands for a custom token, in the pattern editor
// of an action row of the rule editor sheet (offscreen): the token offers
// the text and the number options of what the rule's conditions capture
// into that custom token, as a user meets it after opening a stored rule.

#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "tests/pane/editor/RuleSheetTestSupport.h"

#include <QMenu>

using namespace sheettest;
using platform::Array;
using platform::Value;
using Token = ComVantorel_FerloMatchToken;

namespace {

// A name condition capturing the custom token `name` from what `kinds`
// (built-in match tokens, in a row) match.
platform::PredicatePtr capturing(const QString& name, const QStringList& kinds)
{
    auto custom = Token::initCustomTokenWithName(name, Token::customText);
    Array parts;
    for (const QString& kind : kinds)
        parts.append(Value(Token::tokenWithName(kind)));
    custom->setSubTokens(parts);
    const Array pattern{QStringLiteral("Invoice "), Value(platform::ObjectPtr(custom))};
    return leaf("name", "string matches", Value(ComVantorel_FerloPattern::patternWithArray(pattern)));
}

// The rename's pattern: the token standing for `name`, then ".pdf".
ComVantorel_FerloRule::ActionPtr renamedTo(const QString& name)
{
    auto custom = Token::initCustomTokenWithName(name, Token::customText);
    return actionNamed(QStringLiteral("rename"),
                       Value(Array{Value(custom->tokenForFormatting()), QStringLiteral(".pdf")}));
}

// The titles of a menu's items, a submenu's followed by ">".
QStringList titlesOf(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            titles.append(action->text() + (action->menu() ? QStringLiteral(">") : QString()));
    return titles;
}

class RuleSheetTokenMenuTest : public SheetTest {};

TEST_F(RuleSheetTokenMenuTest, ACustomTokenOffersTheOptionsOfWhatTheConditionsCaptureIntoIt)
{
    const QString text = QStringLiteral("Title Case");
    const QString number = QStringLiteral("Edit Number Format…");
    const struct {
        const char* rule;
        std::vector<platform::PredicatePtr> conditions;
        QStringList offered;
        QStringList notOffered;
    } cases[] = {
        {"a number", {capturing(QStringLiteral("code"), {QStringLiteral("number")})}, {number}, {text}},
        {"a word", {capturing(QStringLiteral("code"), {QStringLiteral("word")})}, {text}, {number}},
        {"a word, and a number in another condition",
         {capturing(QStringLiteral("code"), {QStringLiteral("word")}),
          capturing(QStringLiteral("code"), {QStringLiteral("number")})},
         {QStringLiteral("Text Format>"), QStringLiteral("Number Format>")},
         {}},
        {"a number of another token", {capturing(QStringLiteral("other"), {QStringLiteral("number")}),
                                        capturing(QStringLiteral("code"), {QStringLiteral("word")})},
         {text}, {number}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        open(stored(ruleWith(QStringLiteral("Invoices"), c.conditions, {renamedTo(QStringLiteral("code"))})));
        auto* area = actionRows().first()->actionContent()->valueArea();
        area->editPattern();
        settle();
        ComVantorel_FerloFilenamePatternEditorController* patterns = area->patternEditor();
        ASSERT_NE(patterns, nullptr);
        ASSERT_TRUE(patterns->isOpen());
        ComVantorel_FerloTokenField* field = patterns->editField();
        ASSERT_EQ(field->elements().count(), 2);
        const std::unique_ptr<QMenu> menu(field->tokenDelegate().menuForToken(field->elements().at(0).toObject(),
                                                                              nullptr));
        ASSERT_TRUE(menu);
        const QStringList titles = titlesOf(*menu);
        for (const QString& title : c.offered)
            EXPECT_TRUE(titles.contains(title)) << title.toStdString() << " in " << titles.join(u'|').toStdString();
        for (const QString& title : c.notOffered)
            EXPECT_FALSE(titles.contains(title)) << title.toStdString() << " in " << titles.join(u'|').toStdString();
        patterns->close();
        settle();
        editor.cancelRuleSheet();
        settle();
    }
}

} // namespace
