// The match pattern editor on real widgets (offscreen): custom tokens made
// from a dropped placeholder, renamed in place, deleted by typing with or
// without asking, swapped by a paste, and the occurrence picker of content
// patterns.

#include "MatchPatternFixture.h"

#include "pane/tokens/match/DateMatchTokenEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "model/tokens/DateMatchToken.h"
#include "pane/tokens/options/OccurrencePicker.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QCheckBox>
#include <QMenu>
#include <QTest>
#include <QVariantAnimation>

#include <algorithm>

#include <gtest/gtest.h>

using namespace matchtest;
using platform::Array;
using platform::Value;

namespace {

// Wraps the placeholder as a pattern element, for patterns that hold one from the start rather
// than by a drop.
Value placeholder(const QString& name)
{
    return Value(Token::tokenWithName(name));
}

TEST(MatchPatternEditorTest, DroppingCustomOpensTheTextTokenEditorAndClosingAddsTheToken)
{
    Sheet sheet;
    sheet.open(Array{text(QStringLiteral("Invoice "))});
    // A drop adds the placeholder and leads to the text token editor opening; events are run
    // before currentEditor is read.
    sheet.editor->insertToken(Token::tokenWithName(Editor::customPlaceholder));
    QApplication::processEvents();
    ComVantorel_FerloMatchTokenEditorController* tokenEditor = sheet.editor->currentEditor();
    ASSERT_NE(tokenEditor, nullptr);
    // The placeholder decides which of the token editors opens: this one stands for a text token,
    // so the date editor must not be the one that answers.
    EXPECT_EQ(tokenEditor, sheet.editor->textTokenEditor());
    EXPECT_TRUE(sheet.heard.log.isEmpty()) << "a placeholder is no token yet";

    tokenEditor->nameField()->setText(QStringLiteral("number"));
    // This goes into the token editor's own field and becomes part of the new token, not an
    // element of the outer pattern.
    tokenEditor->insertToken(Token::tokenWithName(QStringLiteral("number")));
    // While it is edited the pattern shows the token as it now stands.
    EXPECT_EQ(describe(sheet.pattern()), QStringLiteral("Invoice <number>"));

    sheet.closeTokenEditor();
    // Read from the field this time, not from the editor's value: closing must have put the real
    // token where the placeholder stood.
    EXPECT_EQ(describe(sheet.field().elements()), QStringLiteral("Invoice <number>"));
    const auto made = sheet.field().elements().at(1).as<Token>();
    ASSERT_TRUE(made && made->isCaptureToken());
    EXPECT_EQ(made->name(), QStringLiteral("ferlocustomtoken:number"));
    // The inner token is no capture token, so describe gives its label "Number" and not its name
    // "number".
    EXPECT_EQ(describe(made->subTokens()), QStringLiteral("<Number>"));
    EXPECT_EQ(sheet.heard.log, QStringList{QStringLiteral("added number")});
    EXPECT_EQ(sheet.editor->editedCustomTokens().count(), 1);
}

TEST(MatchPatternEditorTest, AnyTokenEditorLeavesNoPlaceholderBehind)
{
    Sheet sheet;
    // Two placeholders, of which just the first is opened. Closing must clear both, yet the log
    // below holds a single added token, so the second placeholder is dropped and not turned into a
    // token of its own.
    sheet.open(Array{placeholder(Editor::customPlaceholder), text(QStringLiteral("-")),
                     placeholder(Editor::customPlaceholder)});
    sheet.editor->editMatchToken(sheet.field().elements().at(0));
    QApplication::processEvents();
    sheet.closeTokenEditor();
    for (const Value& element : sheet.field().elements())
        EXPECT_FALSE(Editor::isPlaceholder(element));
    // Nothing was typed and no parts were given, which yields the default name with the empty
    // mark.
    EXPECT_EQ(sheet.heard.log, QStringList{QStringLiteral("added unnamed (empty)")});
}

TEST(MatchPatternEditorTest, RenamingAnExistingTokenChangesItInPlace)
{
    Sheet sheet;
    const auto invoice = custom(QStringLiteral("Invoice"));
    const auto other = custom(QStringLiteral("Customer"));
    // The rule has to know both tokens, as a new name is checked against the names in the rule.
    sheet.rule.all = {invoice, other};
    sheet.open(Array{Value(invoice), text(QStringLiteral(" ")), Value(other)});
    ASSERT_TRUE(sheet.editor->editMatchToken(Value(invoice)));
    ComVantorel_FerloMatchTokenEditorController* tokenEditor = sheet.editor->currentEditor();
    ASSERT_NE(tokenEditor, nullptr);
    EXPECT_EQ(tokenEditor->nameField()->text(), QStringLiteral("Invoice"));
    // The caret stands just after the token being edited.
    EXPECT_EQ(sheet.field().textCursor().position(), 1);
    tokenEditor->nameField()->setText(QStringLiteral("Number"));
    // The pattern already shows the new name while the token editor is still open; the checks on
    // the token itself come after closing.
    EXPECT_EQ(describe(sheet.pattern()), QStringLiteral("<Number> <Customer>")) << "the live preview";
    sheet.closeTokenEditor();

    // Checked on the object made at the top of the test, so a replacement token with the right
    // name would not pass. Other holders of this pointer see the rename too.
    EXPECT_EQ(invoice->name(), QStringLiteral("ferlocustomtoken:Number"));
    EXPECT_EQ(other->name(), QStringLiteral("ferlocustomtoken:Customer"));
    EXPECT_EQ(sheet.heard.log, QStringList{QStringLiteral("modified Number")});
    EXPECT_EQ(sheet.heard.modified, platform::ObjectPtr(invoice));
    // A use elsewhere refers to the definition and follows the rename.
    const auto use = std::static_pointer_cast<Token>(invoice->copy());
    // With the source set, the copy takes its shown value from the definition, which is why the
    // two must agree.
    use->setSourceToken(invoice);
    EXPECT_EQ(use->displayValue(), invoice->displayValue());
}

TEST(MatchPatternEditorTest, ConfirmingAnUnchangedNameKeepsItAlthoughAnotherTokenHasIt)
{
    Sheet sheet;
    const auto invoice = custom(QStringLiteral("Invoice"));
    // The second "Invoice" is a different object with the same name. A plain uniqueness check
    // would turn the edited one into "Invoice 1" just because its editor was opened and closed.
    sheet.rule.all = {invoice, custom(QStringLiteral("Invoice"))};
    sheet.open(Array{Value(invoice)});
    ASSERT_TRUE(sheet.editor->editMatchToken(Value(invoice)));
    sheet.closeTokenEditor();
    EXPECT_EQ(invoice->name(), QStringLiteral("ferlocustomtoken:Invoice"));
}

TEST(MatchPatternEditorTest, EditingNoTokenOrSeveralIsRefusedWithoutThrowing)
{
    Sheet sheet;
    const auto a = custom(QStringLiteral("A"));
    const auto b = custom(QStringLiteral("B"));
    sheet.open(Array{Value(a), Value(b)});
    // Two tokens, an empty list and plain text each give false. The text "A" matches a token's
    // name, but a name alone is not a token.
    EXPECT_FALSE(sheet.editor->editMatchToken(Value(Array{Value(a), Value(b)})));
    EXPECT_FALSE(sheet.editor->editMatchToken(Value(Array{})));
    EXPECT_FALSE(sheet.editor->editMatchToken(text(QStringLiteral("A"))));
    // A refused call must leave no editor open, or the accepted call below would start from a
    // wrong state.
    EXPECT_EQ(sheet.editor->currentEditor(), nullptr);
    // A list of exactly one token is that token.
    EXPECT_TRUE(sheet.editor->editMatchToken(Value(Array{Value(b)})));
    sheet.closeTokenEditor();
}

TEST(MatchPatternEditorTest, ATokenTheFieldNoLongerShowsLeavesTheCaretWhereItWas)
{
    Sheet sheet;
    const auto shown = custom(QStringLiteral("Shown"));
    sheet.open(Array{text(QStringLiteral("abc ")), Value(shown)});
    QTextCursor cursor = sheet.field().textCursor();
    // The text "abc " is four characters long, so 3 lies inside it, neither at the start nor at
    // the end of the pattern. A caret reset to either place would therefore be noticed.
    cursor.setPosition(3);
    sheet.field().setTextCursor(cursor);
    // Editing still succeeds for a token the field does not hold; it is only the caret that has no
    // place to go.
    ASSERT_TRUE(sheet.editor->editMatchToken(Value(custom(QStringLiteral("Gone")))));
    EXPECT_EQ(sheet.field().textCursor().position(), 3);
    sheet.closeTokenEditor();
}

// One deletion by typing: the first three flags set up what the rule says about the tokens, answer
// is the button to press, and the rest is what must follow. An empty title goes with the rows that
// expect no question.
struct DeletionCase {
    const char* what;
    // Puts the token on the rule's list of tokens used by other rows, which is what can raise the
    // question.
    bool firstUsed;
    bool secondUsed;
    bool secondDefinedElsewhere;
    int answer; // -1: no alert expected
    QString title;
    QStringList heard;
    QString patternAfter;
};

TEST(MatchPatternEditorTest, DeletingTokensByTypingAsksWhenOtherRowsUseThem)
{
    const QString both = QStringLiteral("<First>-<Second>");
    // The title counts the tokens in use, not those deleted: with only First used it is singular
    // although both go. A token defined elsewhere is neither asked about nor reported as deleted,
    // even when used, because its definition lives on there.
    const DeletionCase cases[] = {
        {"unused: deleted at once", false, false, false, -1, {}, {QStringLiteral("deleted First,Second")}, "-"},
        {"one used: singular, Delete", true, false, false, 0, QStringLiteral("Delete Token"),
         {QStringLiteral("deleted First,Second")}, "-"},
        {"two used: plural, Delete", true, true, false, 0, QStringLiteral("Delete Tokens"),
         {QStringLiteral("deleted First,Second")}, "-"},
        {"used: Cancel restores", true, true, false, 1, QStringLiteral("Delete Tokens"), {}, both},
        {"defined elsewhere is not deleted", false, true, true, -1, {}, {QStringLiteral("deleted First")}, "-"},
        {"only the one defined elsewhere is used", false, true, true, -1, {}, {QStringLiteral("deleted First")}, "-"},
    };
    for (const DeletionCase& row : cases) {
        // Each row gets its own window, rule and log, so a queued answer or a notice cannot leak
        // into the next row.
        Sheet sheet;
        const auto first = custom(QStringLiteral("First"));
        const auto second = custom(QStringLiteral("Second"));
        if (row.firstUsed)
            sheet.rule.used.append(first);
        if (row.secondUsed)
            sheet.rule.used.append(second);
        // Another object with the same name, so the editor has to recognise the definition by
        // something other than the pointer.
        if (row.secondDefinedElsewhere)
            sheet.rule.definedElsewhere.append(custom(QStringLiteral("Second")));
        sheet.open(Array{Value(first), text(QStringLiteral("-")), Value(second)});
        // Queued before the typing, because the question is raised while the edit is handled. Rows
        // with -1 queue nothing and then check that nothing was asked.
        if (row.answer >= 0)
            sheet.rule.alerts->queueAnswer(row.answer);
        // Select the whole pattern and type a dash over it, as the user would.
        sheet.field().setFocus();
        // A token takes one position in the field, so token, dash and token fill 0 to 3. The new
        // dash replaces all three in one edit, which is why both deletions arrive in a single
        // notice.
        sheet.field().replaceRange(0, 3, Array{text(QStringLiteral("-"))});
        // Two rounds of events, so that work queued during the first has also run before the
        // results are read.
        QApplication::processEvents();
        QApplication::processEvents();

        const auto& asked = sheet.rule.alerts->asked();
        if (row.answer < 0) {
            EXPECT_TRUE(asked.isEmpty()) << row.what;
        } else {
            // Must hold before first() is called on the list; on failure it ends the whole test,
            // so later rows are not tried.
            ASSERT_EQ(asked.count(), 1) << row.what;
            EXPECT_EQ(asked.first().request.title, row.title) << row.what;
            EXPECT_EQ(asked.first().request.buttons, (QStringList{QStringLiteral("Delete"), QStringLiteral("Cancel")}));
        }
        EXPECT_EQ(sheet.heard.log, row.heard) << row.what;
        // After Cancel the field must show both tokens and the dash again, and the log above must
        // be empty: a refused deletion is undone without a notice to the other rows.
        EXPECT_EQ(describe(sheet.field().elements()), row.patternAfter) << row.what;
    }
}

TEST(MatchPatternEditorTest, APasteSwappingOneTokenForAnotherPostsBoth)
{
    Sheet sheet;
    const auto invoice = custom(QStringLiteral("Invoice"));
    const auto customer = custom(QStringLiteral("Customer"));
    sheet.open(Array{text(QStringLiteral("x")), Value(invoice)});
    // Position 0 is the letter "x" and the token sits at 1, so one position is replaced. Both
    // changes come from this single edit.
    sheet.field().replaceRange(1, 1, Array{Value(customer)});
    QApplication::processEvents();
    // The deletion is posted before the addition. Nothing was logged for Invoice when the sheet
    // opened, as tokens already in the pattern are not new.
    EXPECT_EQ(sheet.heard.log, (QStringList{QStringLiteral("deleted Invoice"), QStringLiteral("added Customer")}));
    ASSERT_EQ(sheet.editor->editedCustomTokens().count(), 1);
    // The editor's own list must have moved on as well: it holds the pasted object itself and no
    // longer the one that was replaced.
    EXPECT_EQ(sheet.editor->editedCustomTokens().first(), customer);
}

TEST(MatchPatternEditorTest, TheTokenEditorsNeverMakeOrDeleteTokensThemselves)
{
    Sheet sheet;
    const auto invoice = custom(QStringLiteral("Invoice"));
    sheet.open(Array{Value(invoice)});
    ASSERT_TRUE(sheet.editor->editMatchToken(Value(invoice)));
    ComVantorel_FerloMatchTokenEditorController* tokenEditor = sheet.editor->currentEditor();
    // In the outer pattern, putting in a custom token and taking it out again would post an
    // addition and a deletion. The field inside a token editor is built on the same kind of field
    // but must stay silent.
    tokenEditor->editField()->setElements(Array{Value(custom(QStringLiteral("Inner")))});
    tokenEditor->editField()->setElements(Array{});
    QApplication::processEvents();
    // Checked before closing, since closing applies the token and can post a notice of its own.
    EXPECT_TRUE(sheet.heard.log.isEmpty());
    EXPECT_FALSE(tokenEditor->dragTokenBox() == nullptr);
    sheet.closeTokenEditor();
}

TEST(MatchPatternEditorTest, DateTokensOpenTheDateEditorWhichHidesThePartsWhileDetecting)
{
    Sheet sheet;
    const auto when = Token::initCustomTokenWithName(QStringLiteral("When"), Token::customDate);
    // Set before the sheet opens, so that the date editor starts with the box ticked and the parts
    // hidden.
    when->setAutodetect(true);
    const Array oldParts = when->subTokens();
    sheet.open(Array{Value(when)});
    ASSERT_TRUE(sheet.editor->editMatchToken(Value(when)));
    // The custom token's kind selects the editor: one made as customDate gets the date editor,
    // though the call is the same as for text tokens.
    auto* dateEditor = sheet.editor->dateTokenEditor();
    ASSERT_NE(dateEditor, nullptr);
    EXPECT_EQ(sheet.editor->currentEditor(), dateEditor);
    EXPECT_TRUE(dateEditor->autodetectCheckbox()->isChecked());
    EXPECT_TRUE(dateEditor->editField()->isHidden());
    // Detecting: no "(empty)" although no date parts are given.
    EXPECT_EQ(dateEditor->validateName(true), QStringLiteral("When"));
    dateEditor->nameField()->setText(QStringLiteral("Paid"));
    // The name follows the field at once, still without a mark, because detection stands in for
    // the missing parts.
    EXPECT_EQ(dateEditor->validateName(true), QStringLiteral("Paid"));
    // Described by parts that are not given yet, the token is marked empty.
    dateEditor->autodetectCheckbox()->setChecked(false);
    EXPECT_FALSE(dateEditor->editField()->isHidden());
    sheet.closeTokenEditor();
    EXPECT_EQ(when->name(), QStringLiteral("ferlocustomtoken:Paid (empty)"));
    // Closing writes the state of the checkbox back to the token together with its name.
    EXPECT_FALSE(when->doesAutodetect());
}

TEST(MatchPatternEditorTest, OnlyContentPatternsShowTheOccurrencePicker)
{
    Sheet sheet;
    sheet.open(Array{text(QStringLiteral("total"))});
    // The picker does not exist until a content pattern asks for it, so callers must expect null
    // here.
    EXPECT_EQ(sheet.editor->occurrencePicker(), nullptr) << "a name has one match only";
    sheet.editor->setContentPattern(true);
    ComVantorel_FerloOccurrencePicker* picker = sheet.editor->occurrencePicker();
    ASSERT_NE(picker, nullptr);
    // isVisibleTo asks whether the field would show if the view did, so the answer does not depend
    // on the view itself being on screen.
    EXPECT_TRUE(picker->numberField()->isVisibleTo(sheet.editor->view()));
    sheet.editor->setContentPattern(false);
    // Going back to a name pattern hides the picker but keeps the object, so a number set in it is
    // still there if content patterns return.
    EXPECT_EQ(sheet.editor->occurrencePicker(), picker) << "kept with its value";
    EXPECT_FALSE(picker->numberField()->isVisibleTo(sheet.editor->view()));
}

TEST(MatchPatternEditorTest, NoticesOfTheSheetRetakeThePattern)
{
    Sheet sheet;
    const auto invoice = custom(QStringLiteral("Invoice"));
    sheet.open(Array{Value(invoice)});
    // Opening may already have counted as an edit, so the check compares with this figure instead
    // of with zero.
    const int before = sheet.rule.edits;
    // Posted straight on the rule's notifier, as another row would do. The editor must answer by
    // reporting an edit to its host.
    sheet.rule.notifier->postAdded({custom(QStringLiteral("Elsewhere"))});
    EXPECT_GT(sheet.rule.edits, before);
    // The log listens to the same notifier, so its one entry is the notice posted here; the editor
    // must not answer with a notice of its own, which could set rows answering each other.
    EXPECT_TRUE(sheet.heard.log.size() == 1);
}

} // namespace

namespace {

TEST(MatchPatternEditorTest, DatePartsOfADateTokenOfferTheirFormsAndTheChoiceSticks)
{
    Sheet sheet;
    const auto& parts = ComVantorel_FerloDateMatchToken::dateMatchClass();
    const auto month = std::static_pointer_cast<ComVantorel_FerloDateMatchToken>(
        parts.tokenWithName(QStringLiteral("month")));
    const auto year = parts.tokenWithName(QStringLiteral("year"));
    const auto when = Token::initCustomTokenWithName(QStringLiteral("When"), Token::customDate);
    when->setAutodetect(false);
    // The month is the third element; the index 2 used further down relies on this order.
    when->setSubTokens(Array{Value(year), text(QStringLiteral("-")), Value(month)});
    sheet.open(Array{Value(when)});
    ASSERT_TRUE(sheet.editor->editMatchToken(Value(when)));
    auto* dateEditor = sheet.editor->dateTokenEditor();
    ASSERT_NE(dateEditor, nullptr);
    const Array shown = dateEditor->editField()->elements();
    // Guards the at(2) on the next line.
    ASSERT_EQ(shown.count(), 3);
    // Taken from the field and not from the variable month, so that the calls below get the object
    // the field holds.
    const platform::ObjectPtr shownMonth = shown.at(2).toObject();

    // The test owns the menu and deletes it when it ends.
    std::unique_ptr<QMenu> menu(dateEditor->menuForPart(shownMonth, nullptr));
    ASSERT_TRUE(menu);
    const QList<QAction*> items = menu->actions();
    ASSERT_GT(items.size(), 1);
    // One form, and no more, is marked as the current one.
    EXPECT_EQ(std::count_if(items.cbegin(), items.cend(), [](QAction* item) { return item->isChecked(); }), 1);
    // A form says what it is when the pointer rests on it.
    const auto tipped = std::find_if(items.cbegin(), items.cend(), [](QAction* item) {
        return item->toolTip().startsWith(QStringLiteral("Minimum "));
    });
    // The iterator is dereferenced below, so a menu without such a tip has to stop the test here.
    ASSERT_NE(tipped, items.cend());
    EXPECT_EQ(ferlotest::toolTipShownOver(*menu, *tipped), (*tipped)->toolTip());
    // A single-form part has no menu; text has none at all.
    EXPECT_EQ(dateEditor->menuForPart(nullptr, nullptr), nullptr);

    // Does what picking the one-digit form in the menu stands for: it changes the shown part and
    // moves the caret behind it. Year, dash and month take one position each, which gives 3.
    dateEditor->selectDigitCount(shownMonth, 1);
    const auto chosen = std::static_pointer_cast<ComVantorel_FerloDateMatchToken>(shownMonth);
    EXPECT_EQ(chosen->digitCount(), 1u);
    EXPECT_FALSE(chosen->usesAlternateFormatString());
    EXPECT_EQ(dateEditor->editField()->textCursor().position(), 3) << "just after the part";
    // A fresh day token that was never put in the field, so there is no position to find for it.
    dateEditor->selectDigitCount(platform::ObjectPtr(ComVantorel_FerloDateMatchToken::dateMatchClass().tokenWithName(
                                     QStringLiteral("day"))),
                                 2);
    EXPECT_EQ(dateEditor->editField()->textCursor().position(), dateEditor->editField()->stringLength())
        << "a part the field does not show leaves the caret at the end";
    sheet.closeTokenEditor();
    // Up to here the choice was seen on the shown part; after closing, the custom token's own
    // third part must have it too.
    EXPECT_EQ(std::static_pointer_cast<ComVantorel_FerloDateMatchToken>(when->subTokens().at(2).toObject())->digitCount(),
              1u);
}

TEST(MatchPatternEditorTest, TheDateTokenEditorOffersAnythingAndUnderlinesNumericForms)
{
    Sheet sheet;
    const auto& parts = ComVantorel_FerloDateMatchToken::dateMatchClass();
    const auto month = parts.tokenWithName(QStringLiteral("month"));
    const auto when = Token::initCustomTokenWithName(QStringLiteral("When"), Token::customDate);
    when->setAutodetect(false);
    when->setSubTokens(Array{Value(month)});
    sheet.open(Array{Value(when)});
    ASSERT_TRUE(sheet.editor->editMatchToken(Value(when)));
    auto* dateEditor = sheet.editor->dateTokenEditor();
    ASSERT_NE(dateEditor, nullptr);
    bool offered = false;
    // Goes through the fields of the drag box, looking at the first element of each. An empty
    // field counts as no match. The class name has to agree as well as the name, so a date part
    // that happened to share the name would not do.
    for (qsizetype i = 0; i < dateEditor->dragTokenBox()->count(); ++i) {
        const Array held = dateEditor->dragTokenBox()->field(i)->elements();
        const auto token = held.isEmpty() ? nullptr : held.at(0).as<Token>();
        offered = offered || (token && token->className() == Token::archivedClassName() && token->name() == Token::anythingName);
    }
    EXPECT_TRUE(offered) << "the \"anything\" match token is among the drag tokens";

    // "05" and "5" read apart: a month of two digits is underlined, one of
    // one digit or written as a word is not.
    const platform::ObjectPtr shownMonth = dateEditor->editField()->elements().at(0).toObject();
    const auto& delegate = dateEditor->editField()->tokenDelegate();
    // A digit count as the menu would choose it, and whether the part is then underlined.
    struct Form {
        qint64 code;
        bool underlined;
    };
    // The same part is switched through the three forms: 2 is underlined, 1 and 3 are not. Going
    // from underlined to plain on one object shows that the delegate looks at the present form and
    // does not keep an earlier answer.
    for (const Form form : {Form{2, true}, Form{1, false}, Form{3, false}}) {
        dateEditor->selectDigitCount(shownMonth, form.code);
        EXPECT_EQ(delegate.isUnderlined(shownMonth), form.underlined) << form.code;
    }
    sheet.closeTokenEditor();
}

// Opens the date token editor on a token that detects its date (so its
// parts are collapsed); null when it does not open.
ComVantorel_FerloDateMatchTokenEditorController* openOnAutodetectingToken(Sheet& sheet)
{
    const auto when = Token::initCustomTokenWithName(QStringLiteral("When"), Token::customDate);
    when->setAutodetect(true);
    sheet.open(Array{Value(when)});
    // An ASSERT cannot be used in a function that returns a value, so failure is handed back as
    // null and the calling tests assert on it.
    if (!sheet.editor->editMatchToken(Value(when)))
        return nullptr;
    return sheet.editor->dateTokenEditor();
}

// The date token editor grows as its date parts show and shrinks as they
// go, over an animation ending in the frame that fits; with reduced motion,
// and while it opens, it takes that frame at once.
TEST(MatchPatternEditorTest, TheDateTokenEditorGrowsAndShrinksWithItsPartsUnlessMotionIsReduced)
{
    Sheet sheet;
    auto* dateEditor = openOnAutodetectingToken(sheet);
    ASSERT_NE(dateEditor, nullptr);
    platform::ui::Popover* popover = dateEditor->popover();
    EXPECT_EQ(popover->resizeAnimation(), nullptr) << "opening is not animated";
    // The height without the parts, which each later collapse must return to.
    const int collapsed = popover->height();

    // The sheet starts with reduced motion. Turning it off only now keeps the opening itself still
    // and lets the next changes animate.
    sheet.motion.setReduced(false);
    struct Step {
        bool detect;
        bool grows;
    };
    // The order matters: the token opens detecting, so unticking comes first and grows the
    // popover, and ticking again then shrinks it.
    for (const Step step : {Step{false, true}, Step{true, false}}) {
        // Taken before the click, because the animation has to start from the frame the user sees.
        const QRect before = popover->geometry();
        dateEditor->autodetectCheckbox()->setChecked(step.detect);
        QVariantAnimation* animation = popover->resizeAnimation();
        ASSERT_NE(animation, nullptr) << "detect " << step.detect;
        EXPECT_EQ(animation->startValue().toRect(), before);
        const QRect end = animation->endValue().toRect();
        EXPECT_EQ(end.height() > before.height(), step.grows) << "detect " << step.detect;
        // Jumps to the end instead of waiting for real time to pass, which keeps the test quick
        // and independent of the machine's speed.
        animation->setCurrentTime(animation->duration());
        EXPECT_EQ(popover->geometry(), end);
    }
    EXPECT_EQ(popover->height(), collapsed);

    sheet.motion.setReduced(true);
    dateEditor->autodetectCheckbox()->setChecked(false);
    // Null also shows that the two finished animations above are no longer reported as running.
    EXPECT_EQ(popover->resizeAnimation(), nullptr);
    EXPECT_GT(popover->height(), collapsed) << "the parts show at once";
    sheet.closeTokenEditor();
}

// The date parts appear only once the popover has grown to the frame that
// fits them, not while it grows, and go before it shrinks. A growth cut
// short by a new placement shows them at once; a collapse during a growth
// keeps them hidden. With reduced motion they come and go at once.
TEST(MatchPatternEditorTest, TheDateTokenEditorShowsItsPartsOnceGrownAndHidesThemBeforeShrinking)
{
    Sheet sheet;
    auto* dateEditor = openOnAutodetectingToken(sheet);
    ASSERT_NE(dateEditor, nullptr);
    platform::ui::Popover* popover = dateEditor->popover();
    QCheckBox* detect = dateEditor->autodetectCheckbox();
    const QList<QWidget*> parts{dateEditor->editField(), dateEditor->dragTokenBox()};
    // True only if both the field and the drag box are in the given state. With false it means
    // that both are hidden, which is stricter than saying that not both are shown.
    const auto partsShown = [&parts](bool shown) {
        return std::all_of(parts.begin(), parts.end(), [shown](QWidget* part) { return part->isVisible() == shown; });
    };
    ASSERT_TRUE(partsShown(false)) << "an autodetecting token opens collapsed";
    const int collapsed = popover->height();
    sheet.motion.setReduced(false);

    detect->setChecked(false);
    QVariantAnimation* growth = popover->resizeAnimation();
    ASSERT_NE(growth, nullptr);
    EXPECT_TRUE(partsShown(false)) << "nothing shows as the growth starts";
    // Sets the animation by hand to its middle, where parts shown too early would be squeezed into
    // a frame still too small for them.
    growth->setCurrentTime(growth->duration() / 2);
    EXPECT_TRUE(partsShown(false)) << "nothing shows halfway";
    growth->setCurrentTime(growth->duration());
    EXPECT_TRUE(partsShown(true)) << "the parts show once grown";
    // The fitting frame, used as the measure for the later growths, with and without motion.
    const QRect grown = popover->geometry();
    // Works out the place again now that the parts are visible. Were the animation's end frame
    // guessed too small or too large, the popover would jump here.
    popover->reposition();
    EXPECT_EQ(popover->geometry(), grown) << "the growth ended in the frame that fits the parts";

    detect->setChecked(true);
    EXPECT_TRUE(partsShown(false)) << "the parts go before the popover shrinks";
    QVariantAnimation* shrink = popover->resizeAnimation();
    ASSERT_NE(shrink, nullptr);
    // Hiding the parts must not change the frame by itself: the shrinking starts from the full
    // size.
    EXPECT_EQ(shrink->startValue().toRect(), grown);
    shrink->setCurrentTime(shrink->duration());
    EXPECT_EQ(popover->height(), collapsed);

    detect->setChecked(false);
    ASSERT_NE(popover->resizeAnimation(), nullptr);
    // The first call arrives in the middle of the growth and ends it; the second must find nothing
    // left to change.
    popover->reposition();
    popover->reposition();
    EXPECT_TRUE(partsShown(true)) << "a growth cut short by a new placement shows the parts";
    EXPECT_EQ(popover->geometry(), grown);

    detect->setChecked(true);
    // Brings the popover to its collapsed state whether or not an animation is running, so the
    // next step starts from a known frame.
    if (QVariantAnimation* running = popover->resizeAnimation())
        running->setCurrentTime(running->duration());
    // Two changes with no events or time between them: the growth has just begun when the collapse
    // overtakes it. If the growth's ending still showed the parts, they would appear in a
    // collapsed popover.
    detect->setChecked(false);
    detect->setChecked(true);
    if (QVariantAnimation* running = popover->resizeAnimation())
        running->setCurrentTime(running->duration());
    EXPECT_TRUE(partsShown(false)) << "a collapse during the growth keeps the parts hidden";
    EXPECT_EQ(popover->height(), collapsed);

    sheet.motion.setReduced(true);
    detect->setChecked(false);
    EXPECT_EQ(popover->resizeAnimation(), nullptr);
    EXPECT_TRUE(partsShown(true)) << "with reduced motion the parts show at once";
    // The direct way and the animated way must lead to the same frame.
    EXPECT_EQ(popover->geometry(), grown);
    detect->setChecked(true);
    EXPECT_TRUE(partsShown(false));
    EXPECT_EQ(popover->height(), collapsed);
    sheet.closeTokenEditor();
}

} // namespace
