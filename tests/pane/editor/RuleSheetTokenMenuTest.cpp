// Token menus in the pattern editor of an action row of the rule editor
// sheet (offscreen): a token that stands for a custom token offers the text
// and the number options of what the rule's conditions capture into it, as
// a user meets it after opening a stored rule; the list item picker opens
// over the pattern editor and its choice reaches the row.

#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/PatternValuePage.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "pane/tokens/options/OccurrencePicker.h"
#include "platform/ui/Popover.h"
#include "tests/pane/editor/MatchPatternSteps.h"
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
    // The token is made as customText whatever `kinds` holds, so a capture of "number" and one of
    // "word" differ in their sub-tokens alone. The expected menus follow what is captured, not
    // this constant.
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
    // This is a separate object from the token capturing() builds, and it gets no sub-tokens here.
    // The two share the name, so the number or text options of its menu have to be found through
    // the rule's conditions.
    auto custom = Token::initCustomTokenWithName(name, Token::customText);
    return actionNamed(QStringLiteral("rename"),
                       Value(Array{Value(custom->tokenForFormatting()), QStringLiteral(".pdf")}));
}

// The titles of a menu's items, a submenu's followed by ">".
QStringList titlesOf(const QMenu& menu)
{
    QStringList titles;
    // Submenus are not entered: an item inside "Text Format" is missing from the result, which
    // holds just the submenu's own title as "Text Format>".
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            titles.append(action->text() + (action->menu() ? QStringLiteral(">") : QString()));
    return titles;
}

// The menu of the token at `index` of `field`.
std::unique_ptr<QMenu> menuAt(ComVantorel_FerloTokenField& field, qsizetype index)
{
    // The unique_ptr owns the menu and frees it when the caller's scope ends. The element at
    // `index` has to be a token, not text, because it is handed on as an object.
    return std::unique_ptr<QMenu>(field.tokenDelegate().menuForToken(field.elements().at(index).toObject(), nullptr));
}

class RuleSheetTokenMenuTest : public SheetTest {
protected:
    // Opens the pattern editor of the first action (the rename); null when it does not open.
    ComVantorel_FerloFilenamePatternEditorController* editRename()
    {
        // Needs an open rule whose first action is the rename. The three tests below each open a
        // rule with the rename as its one action.
        auto* area = actionRows().first()->actionContent()->valueArea();
        area->editPattern();
        settle();
        ComVantorel_FerloFilenamePatternEditorController* patterns = area->patternEditor();
        // A controller that exists but is not open also gives null, so one ASSERT_TRUE in a test
        // covers both failures.
        return patterns && patterns->isOpen() ? patterns : nullptr;
    }
};

TEST_F(RuleSheetTokenMenuTest, ACustomTokenOffersTheOptionsOfWhatTheConditionsCaptureIntoIt)
{
    const QString text = QStringLiteral("Title Case");
    const QString number = QStringLiteral("Edit Number Format…");
    // Titles in `offered` must stand at the top level of the menu, and those in `notOffered` must
    // not. With one kind captured, its options are expected there directly; with a word and a
    // number captured into "code", two submenus are expected instead. In the last case the number
    // goes into "other", so "code" keeps the text options alone.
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
    // Each pass opens its own sheet and cancels it at the end, so the next case starts without
    // one. A failed ASSERT leaves the whole test, while a failed EXPECT lets the remaining cases
    // run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        open(stored(ruleWith(QStringLiteral("Invoices"), c.conditions, {renamedTo(QStringLiteral("code"))})));
        ComVantorel_FerloFilenamePatternEditorController* patterns = editRename();
        ASSERT_TRUE(patterns);
        ComVantorel_FerloTokenField* field = patterns->editField();
        // The pattern is the token, then ".pdf", so two elements confirm that index 0 below is the
        // token.
        ASSERT_EQ(field->elements().count(), 2);
        const std::unique_ptr<QMenu> menu = menuAt(*field, 0);
        ASSERT_TRUE(menu);
        const QStringList titles = titlesOf(*menu);
        for (const QString& title : c.offered)
            EXPECT_TRUE(titles.contains(title)) << title.toStdString() << " in " << titles.join(u'|').toStdString();
        for (const QString& title : c.notOffered)
            EXPECT_FALSE(titles.contains(title)) << title.toStdString() << " in " << titles.join(u'|').toStdString();
        // The pattern editor is closed before the sheet it belongs to is cancelled.
        patterns->close();
        settle();
        editor.cancelRuleSheet();
        settle();
    }
}

TEST_F(RuleSheetTokenMenuTest, ATokenMadeInThisSheetOffersWhatItCaptures)
{
    // Nothing here is named "customer" yet: the condition captures "other" and the rename's
    // pattern is plain text. Whatever is later offered under that name comes from the steps in
    // this test.
    open(ruleWith(QStringLiteral("Invoices"), {capturing(QStringLiteral("other"), {QStringLiteral("word")})},
                  {actionNamed(QStringLiteral("rename"), Value(Array{QStringLiteral("x")}))}));
    const auto* content = conditionRows().first()->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
    ASSERT_TRUE(content && content->valueArea()->patternPage());
    ComVantorel_FerloPatternValuePage* page = content->valueArea()->patternPage();
    page->openEditor();
    // A new custom token, "customer", made to capture a number.
    ComVantorel_FerloMatchPatternEditorController& matches = *page->editor();
    // Inserting the placeholder starts a new custom token and brings up its own editor, which
    // currentEditor() gives after settling. That inner editor is filled in and closed before the
    // outer one.
    matches.insertToken(Token::tokenWithName(ComVantorel_FerloMatchPatternEditorController::customPlaceholder));
    settle();
    ASSERT_TRUE(matches.currentEditor());
    matches.currentEditor()->nameField()->setText(QStringLiteral("customer"));
    matches.currentEditor()->insertToken(Token::tokenWithName(QStringLiteral("number")));
    matches.currentEditor()->close();
    settle();
    matches.close();
    settle();

    ComVantorel_FerloFilenamePatternEditorController* patterns = editRename();
    ASSERT_TRUE(patterns);
    ComVantorel_FerloTokenPalette* palette = patterns->customTokenView();
    platform::ObjectPtr customer;
    // The palette is searched by displayed text, since the new token's position in it is not fixed
    // by this test. `customer` stays null if no field shows the name, which the assertion below
    // catches.
    for (qsizetype i = 0; i < palette->count(); ++i) {
        const auto offered = palette->field(i)->elements().at(0).as<ComVantorel_FerloFormatToken>();
        if (offered && offered->displayValue().contains(QStringLiteral("customer")))
            customer = offered;
    }
    ASSERT_TRUE(customer);
    patterns->insertToken(customer);
    ComVantorel_FerloTokenField* field = patterns->editField();
    // The inserted token is expected at the end: after the text "x" it is the second of two
    // elements, so the index is 2 - 1 = 1.
    const std::unique_ptr<QMenu> menu = menuAt(*field, field->elements().count() - 1);
    ASSERT_TRUE(menu);
    const QStringList titles = titlesOf(*menu);
    EXPECT_TRUE(titles.contains(QStringLiteral("Edit Number Format…"))) << titles.join(u'|').toStdString();
    // "other" captures a word in the same condition pattern, so a text option here would mean the
    // two tokens' captures were mixed up.
    EXPECT_FALSE(titles.contains(QStringLiteral("Title Case"))) << titles.join(u'|').toStdString();
    patterns->close();
    settle();
}

TEST_F(RuleSheetTokenMenuTest, TheListItemPickerOpensOverTheRenamePatternEditorInTheSheet)
{
    // A file's authors: a list of texts.
    auto authors = ComVantorel_FerloFilenameFormatToken::initWithSpotlightKey(QStringLiteral("kMDItemAuthors"));
    // The list item choice is tested on a list-valued token, so this is checked before the menu is
    // asked for it.
    ASSERT_TRUE(authors->isListValued());
    open(ruleWith(QStringLiteral("Papers"), {capturing(QStringLiteral("code"), {QStringLiteral("word")})},
                  {actionNamed(QStringLiteral("rename"),
                               Value(Array{Value(platform::ObjectPtr(authors)), QStringLiteral(".pdf")}))}));
    ComVantorel_FerloFilenamePatternEditorController* patterns = editRename();
    ASSERT_TRUE(patterns);
    ComVantorel_FerloTokenField* field = patterns->editField();
    const std::unique_ptr<QMenu> menu = menuAt(*field, 0);
    ASSERT_TRUE(menu);
    QAction* select = ferlotest::menuItemTitled(*menu, QStringLiteral("Select List Item…"));
    ASSERT_TRUE(select);
    select->trigger();
    settle();
    auto* picker = patterns->findChild<ComVantorel_FerloOccurrencePicker*>();
    ASSERT_TRUE(picker && picker->isOpen());
    platform::ui::Popover* own = picker->popover();
    EXPECT_EQ(own->parentWidget(), patterns->popover()->parentWidget()) << "an overlay of the sheet's window";
    EXPECT_EQ(own->parentPopover(), patterns->popover());
    // The anchor is the whole field, so it does not show which token is meant; the tail check
    // below does that.
    EXPECT_EQ(own->anchor(), field);
    QWidget* window = own->parentWidget();
    // geometry() is relative to the parent widget, which is `window`, so it can be compared with
    // the window's rect() directly.
    EXPECT_TRUE(window->rect().contains(own->geometry())) << "inside the sheet's window";
    const QRect chip = field->rectForToken(field->elements().at(0).toObject());
    // The tip is converted from the popover to the window and then to the field, because the
    // chip's rectangle is in field coordinates.
    const QPoint tip = field->mapFrom(window, own->mapTo(window, own->tailTip()));
    // One pixel of slack on each side: a chip with left 10 and right 50 accepts a tip at x from 9
    // to 51.
    EXPECT_TRUE(chip.adjusted(-1, -1, 1, 1).contains(tip)) << "the tail on the token's chip";

    // The picker counts from 1 and listSelection() from 0, so number 2 is read back as 1 below.
    picker->updateNumber(2);
    picker->close();
    settle();
    // Closing the picker must leave the pattern editor beneath it open; the row's value is read
    // after that one has closed too.
    ASSERT_TRUE(patterns->isOpen());
    patterns->close();
    settle();
    const Value held = actionRows().first()->editableAction()->valueState().held.value(QStringLiteral("rename"));
    const auto token = held.toArray().at(0).as<ComVantorel_FerloFormatToken>();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->listSelection(), 1) << "the second item reaches the row when the editor closes";
}

} // namespace
