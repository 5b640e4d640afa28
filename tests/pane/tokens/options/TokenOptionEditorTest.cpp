// The four option editors on a token in a real token field: what each
// stores, that an unchanged editor hands nothing back, that the token
// opened on is never changed, and a token that left its field.

#include "TokenOptionTestSupport.h"
#include "pane/tokens/options/DateAdjustmentController.h"
#include "pane/tokens/options/DefaultTextValueController.h"
#include "pane/tokens/options/NumberAdjustmentController.h"
#include "pane/tokens/options/NumberFormatEditorController.h"
#include "pane/tokens/options/OccurrencePicker.h"
#include "platform/core/DateComponentsValue.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>
#include <QTest>

namespace {

using namespace tokenoptionstest;
using Component = platform::DateComponents::Component;

// Types `text` into a spin box without confirming it.
void typeInto(QAbstractSpinBox* box, const QString& text)
{
    // QAbstractSpinBox keeps its lineEdit() accessor protected, so the inner edit is looked up as
    // a child. The ASSERT leaves only this helper: after a failed lookup the calling test still
    // runs on, with nothing typed.
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    edit->setText(text);
}

void pressArrow(QWidget* control, Qt::Key key)
{
    // Sent straight to the control, so it needs no keyboard focus, and handled before sendEvent
    // returns, so callers can check the stepped value on the next line.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
}

class TokenOptionEditorTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no window, field or token passes from one
    // test to the next. Within a test the host is reused, which is why each case first puts its
    // own token in the field.
    FieldWindow host;
};

TEST_F(TokenOptionEditorTest, TypedDigitsAreClampedAndZeroReadsNoChange)
{
    // One editor serves all the cases, so the table also shows that digits from one token do not
    // leak into the next: after "50" has stored 38, "-3" must still end at 0.
    ComVantorel_FerloNumberFormatEditorController editor;
    const struct {
        const char* typed;
        // 38 is the upper end and 0 the lower: 50 comes down to 38, -3 comes up to 0, and 5 and 38
        // itself pass through as typed.
        quint64 stored;
    } cases[] = {{"50", 38}, {"-3", 0}, {"0", 0}, {"5", 5}, {"38", 38}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        host.show(numberToken());
        host.open(editor);
        typeInto(editor.digitField()->amountField(), QString::fromLatin1(c.typed));
        // Nothing has confirmed the typed text, so closing has to read it. An editor that took
        // only confirmed values would leave the field's token at 0 digits in the "50", "5" and
        // "38" cases.
        host.close(editor);
        EXPECT_EQ(host.tokenInField()->integerDigits(), c.stored);
        EXPECT_EQ(host.token->integerDigits(), 0u) << "the token opened on stays as it was";
    }
    host.show(numberToken());
    host.open(editor);
    // Zero digits is shown as words and not as a number, so the box's text is compared here, not
    // its value.
    EXPECT_EQ(editor.digitField()->amountField()->text(), QStringLiteral("No change"));
    // Set through the editor's own method, not by typing. The example must follow while the editor
    // is still open: three digits turn 7 into 007.
    editor.updateIntegerDigits(3);
    EXPECT_EQ(editor.exampleText(), QStringLiteral("007"));
    // A screen reader reads the example itself, as for any label.
    EXPECT_GT(ferlotest::expectLabelsReadAsShown(&host.window), 0);
    host.close(editor);
}

TEST_F(TokenOptionEditorTest, AnEmptyDefaultTextStoresNoneAndATextRendersForAnEmptyValue)
{
    ComVantorel_FerloDefaultTextValueController editor;
    TokenPtr withDefault = tokenOfKind(QStringLiteral("title"), ComVantorel_FerloSubformat::string());
    // The token starts with a default so that clearing the field is a real change. Had it started
    // without one, the null check below would pass even if the editor stored nothing.
    withDefault->setDefaultValue(platform::Value(QStringLiteral("old")));
    host.show(withDefault);
    host.open(editor);
    editor.defaultValueField()->clear();
    host.close(editor);
    // A null value and a value holding an empty string are different things; an editor that
    // wrapped the cleared text as it stands would fail here.
    EXPECT_TRUE(host.tokenInField()->defaultValue().isNull()) << "no default, not an empty one";

    host.show(tokenOfKind(QStringLiteral("title"), ComVantorel_FerloSubformat::string()));
    host.open(editor);
    editor.defaultValueField()->setText(QStringLiteral("untitled"));
    host.close(editor);
    // The pattern is built from the token now in the field, so the default is followed from the
    // editor right through to the rendered name. An empty title renders as "untitled", while a
    // title of "Q3" wins over the default.
    const platform::Array pattern{platform::Value(platform::ObjectPtr(host.tokenInField()))};
    const platform::Dictionary empty{{QStringLiteral("title"), platform::Value(QString())}};
    const platform::Dictionary titled{{QStringLiteral("title"), platform::Value(QStringLiteral("Q3"))}};
    EXPECT_EQ(Token::formattedStringFromTokens(pattern, platform::Value(empty), 0), QStringLiteral("untitled"));
    EXPECT_EQ(Token::formattedStringFromTokens(pattern, platform::Value(titled), 0), QStringLiteral("Q3"));
}

TEST_F(TokenOptionEditorTest, DateOffsetsStoreSignedUnclampedComponentsAndZerosStoreNone)
{
    ComVantorel_FerloDateAdjustmentController editor;
    const TokenPtr date = tokenOfKind(QStringLiteral("dateAdded"), ComVantorel_FerloSubformat::date());
    platform::DateComponents dayBack;
    // Starting at -1 proves two things: that the field shows a negative offset with its sign, and
    // that going back to 0 removes an adjustment which was really there.
    dayBack.day = -1;
    date->setValueAdjustment(platform::Value(platform::DateComponentsValue::make(dayBack)));
    host.show(date);
    host.open(editor);
    EXPECT_EQ(editor.fieldFor(Component::Day)->value(), -1);
    editor.fieldFor(Component::Day)->setValue(0);
    host.close(editor);
    EXPECT_TRUE(host.tokenInField()->valueAdjustment().isNull()) << "all zeros is no adjustment";

    host.show(tokenOfKind(QStringLiteral("dateAdded"), ComVantorel_FerloSubformat::date()));
    host.open(editor);
    // Both numbers go past the natural size of their unit on purpose. They must stay 25 hours and
    // -13 months, and not be carried over into a day and an hour, or a year and a month.
    typeInto(editor.fieldFor(Component::Hour), QStringLiteral("25"));
    typeInto(editor.fieldFor(Component::Month), QStringLiteral("-13"));
    host.close(editor);
    const auto stored = host.tokenInField()->valueAdjustment().as<platform::DateComponentsValue>();
    // Stops the test when there is no adjustment or it is of another type, since the lines below
    // dereference it.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->components().hour, 25);
    EXPECT_EQ(stored->components().month, -13);
    EXPECT_FALSE(stored->components().year.has_value()) << "a field left at 0 adds no component";
}

TEST_F(TokenOptionEditorTest, AnArrowTakesTheTypedOffsetFirstAndStepsFromIt)
{
    ComVantorel_FerloDateAdjustmentController dates;
    host.show(tokenOfKind(QStringLiteral("dateAdded"), ComVantorel_FerloSubformat::date()));
    host.open(dates);
    auto* hour = dates.fieldFor(Component::Hour);
    // The typed 5 is still unconfirmed when the arrow comes. Stepping from the offset the editor
    // opened with, 0, would give 1; taking the typed text first gives 6.
    typeInto(hour, QStringLiteral("5"));
    pressArrow(hour, Qt::Key_Up);
    EXPECT_EQ(dates.dateComponents().hour, 6);
    EXPECT_EQ(hour->text(), QStringLiteral("6"));
    host.close(dates);

    ComVantorel_FerloNumberAdjustmentController numbers;
    host.show(numberToken());
    host.open(numbers);
    // The same rule downwards and for the number editor, checked on the stored value after
    // closing: -4 becomes -5, where a step from the old 0 would have left -1.
    typeInto(numbers.numberField(), QStringLiteral("-4"));
    pressArrow(numbers.numberField(), Qt::Key_Down);
    host.close(numbers);
    EXPECT_EQ(host.tokenInField()->valueAdjustment().toInteger(), -5);
}

// Offsets are stored in 64 bits (an imported rule may hold any of them):
// opening and closing an editor keeps each one exactly, and the arrows stop
// at the ends of the range instead of wrapping round.
TEST_F(TokenOptionEditorTest, SixtyFourBitOffsetsSurviveTheEditorAndStopAtTheEnds)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    // The first four rows press both arrows at both ends of the range. The last two lie outside 32
    // bits: 2147483648 steps up to 2147483649, and minus five billion steps down by one. An editor
    // that passed its value through an int would lose them.
    const struct {
        qint64 stored;
        Qt::Key arrow;
        qint64 stepped;
    } cases[] = {
        {lowest, Qt::Key_Down, lowest},
        {lowest, Qt::Key_Up, lowest + 1},
        {highest, Qt::Key_Up, highest},
        {highest, Qt::Key_Down, highest - 1},
        {qint64(std::numeric_limits<int>::max()) + 1, Qt::Key_Up, qint64(std::numeric_limits<int>::max()) + 2},
        {-5'000'000'000, Qt::Key_Down, -5'000'000'001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ComVantorel_FerloNumberAdjustmentController numbers;
        TokenPtr token = numberToken();
        token->setValueAdjustment(platform::Value(c.stored));
        host.show(token);
        host.open(numbers);
        EXPECT_EQ(numbers.numberField()->value(), c.stored);
        // Closed without a change. The offset must come through exactly, which a detour through a
        // double would not manage near the ends: a double has 53 bits of precision.
        host.close(numbers);
        EXPECT_EQ(host.tokenInField()->valueAdjustment().toInteger(), c.stored) << "opened and closed";
        host.open(numbers);
        // At an end, the arrow that leads outwards must leave the value alone. Computing lowest -
        // 1 or highest + 1 in a qint64 is signed overflow, which C++ leaves undefined, so the
        // editor has to check before it steps.
        pressArrow(numbers.numberField(), c.arrow);
        host.close(numbers);
        EXPECT_EQ(host.tokenInField()->valueAdjustment().toInteger(), c.stepped) << "one step";

        ComVantorel_FerloDateAdjustmentController dates;
        TokenPtr dated = tokenOfKind(QStringLiteral("dateAdded"), ComVantorel_FerloSubformat::date());
        platform::DateComponents components;
        // The same 64-bit value goes into one date component, because the date editor has fields
        // of its own that must hold the full range too.
        components.hour = c.stored;
        dated->setValueAdjustment(platform::Value(platform::ObjectPtr(
            std::make_shared<platform::DateComponentsValue>(components))));
        host.show(dated);
        host.open(dates);
        EXPECT_EQ(dates.fieldFor(Component::Hour)->value(), c.stored);
        host.close(dates);
        const auto kept = host.tokenInField()->valueAdjustment().as<platform::DateComponentsValue>();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->components().hour, c.stored) << "a date offset opened and closed";
    }
}

TEST_F(TokenOptionEditorTest, ANumberOffsetOfZeroStoresNone)
{
    ComVantorel_FerloNumberAdjustmentController editor;
    const struct {
        const char* typed;
        std::optional<qint64> stored;
    } cases[] = {{"0", std::nullopt}, {"4", 4}, {"-2", -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const TokenPtr token = numberToken();
        // Each case starts from 7, so every typed value, 0 included, differs from what the editor
        // opened with and has to be stored.
        token->setValueAdjustment(platform::Value(7));
        host.show(token);
        host.open(editor);
        EXPECT_EQ(editor.numberField()->value(), 7);
        typeInto(editor.numberField(), QString::fromLatin1(c.typed));
        host.close(editor);
        const platform::Value& adjustment = host.tokenInField()->valueAdjustment();
        // For "0" the adjustment must be null, not a stored number 0. The value is read only in
        // the other cases, where there is one to read.
        EXPECT_EQ(adjustment.isNull(), !c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(adjustment.toInteger(), *c.stored);
        }
    }
}

TEST_F(TokenOptionEditorTest, AnEditorClosedUnchangedHandsNothingBackAndKeepsTheToken)
{
    ComVantorel_FerloNumberFormatEditorController digits;
    ComVantorel_FerloDefaultTextValueController text;
    ComVantorel_FerloDateAdjustmentController dates;
    ComVantorel_FerloNumberAdjustmentController numbers;
    platform::DateComponents later;
    later.hour = 2;
    // Each editor comes twice: on a token whose own option is set, and on one where it is at its
    // empty state. The setup runs on a fresh token before the field shows it.
    const struct {
        ComVantorel_FerloTokenOptionEditor* editor;
        std::function<void(Token&)> configure;
    } cases[] = {
        {&digits, [](Token& t) { t.setIntegerDigits(3); }},
        {&digits, [](Token& t) { t.setIntegerDigits(0); }},
        {&text, [](Token& t) { t.setDefaultValue(platform::Value(QStringLiteral("none"))); }},
        {&text, [](Token&) {}},
        {&dates, [later](Token& t) { t.setValueAdjustment(platform::Value(platform::DateComponentsValue::make(later))); }},
        {&dates, [](Token&) {}},
        {&numbers, [](Token& t) { t.setValueAdjustment(platform::Value(-3)); }},
        {&numbers, [](Token&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor->metaObject()->className());
        const TokenPtr token = numberToken();
        c.configure(*token);
        host.show(token);
        // The host counts across cases, so the count starts again here; otherwise one failing case
        // would make the later ones fail as well.
        host.handedBack = 0;
        host.open(*c.editor);
        host.close(*c.editor);
        EXPECT_EQ(host.handedBack, 0);
        // Compares pointers: the very same token object must still be in the field, not an equal
        // copy.
        EXPECT_EQ(host.tokenInField(), token);
    }
}

TEST_F(TokenOptionEditorTest, ATokenSharedWithAnotherPatternIsReplacedByACopyNotChanged)
{
    ComVantorel_FerloNumberAdjustmentController editor;
    const TokenPtr shared = numberToken();
    // A second pattern holding the same pointer. A change made in place would show up in both
    // patterns, so the edit has to go into a copy that takes the token's place in this field only.
    const platform::Array otherPattern{platform::Value(platform::ObjectPtr(shared))};
    host.show(shared);
    host.open(editor);
    editor.numberField()->setValue(10);
    host.close(editor);
    EXPECT_TRUE(shared->valueAdjustment().isNull()) << "the other pattern's token keeps its value";
    EXPECT_NE(host.tokenInField(), shared);
    EXPECT_EQ(host.tokenInField()->valueAdjustment().toInteger(), 10);
    // The text before the token must survive, as only the token's own element is swapped.
    EXPECT_EQ(host.field->elements().at(0).toString(), QStringLiteral("Invoice "));
}

TEST_F(TokenOptionEditorTest, ATokenThatLeftTheFieldWhileEditedLeavesTheFieldAlone)
{
    ComVantorel_FerloNumberFormatEditorController editor;
    host.show(numberToken());
    host.open(editor);
    editor.updateIntegerDigits(4);
    // The new pattern holds another number token, alike in kind but a different object. The edit
    // of four digits must not land on it, so the original has to be found by identity and not by
    // likeness.
    const platform::Array replaced{platform::Value(QStringLiteral("Other ")),
                                   platform::Value(platform::ObjectPtr(numberToken()))};
    host.field->setElements(replaced);
    host.close(editor);
    // The editor still reports its edit once. It is the replacing that finds no original and
    // leaves the pattern as it is.
    EXPECT_EQ(host.handedBack, 1);
    EXPECT_TRUE(host.field->elements().isEqual(replaced));
}

TEST_F(TokenOptionEditorTest, OpenedOnAnotherTokenWhileOpenItHandsBackTheFormerEditFirst)
{
    ComVantorel_FerloNumberAdjustmentController editor;
    const TokenPtr first = numberToken();
    const TokenPtr second = numberToken();
    host.field->setElements({platform::Value(platform::ObjectPtr(first)), platform::Value(QStringLiteral(" of ")),
                             platform::Value(platform::ObjectPtr(second))});
    QList<TokenPtr> handedBack;
    // Notes the originals in the order they come back, then puts each edited token into the field,
    // so both the order and the result can be checked.
    const auto keep = [&handedBack, this](const TokenPtr& original, const TokenPtr& edited) {
        handedBack.append(original);
        ComVantorel_FerloTokenOptionEditor::replaceTokenInField(host.field, original, edited);
    };
    editor.setMotionSetting(&host.still);
    editor.runForToken(&host.window, host.field, first, keep);
    editor.numberField()->setValue(1);
    // There is no close in between. The editor must hand back the 1 for the first token before it
    // loads the second, or that edit would be lost or end up on the wrong token.
    editor.runForToken(&host.window, host.field, second, keep);
    EXPECT_EQ(editor.numberField()->value(), 0) << "the second token's own offset";
    editor.numberField()->setValue(2);
    host.close(editor);
    EXPECT_EQ(handedBack, (QList<TokenPtr>{first, second}));
    const platform::Array elements = host.field->elements();
    ASSERT_EQ(elements.count(), 3);
    // Elements 0 and 2 are the tokens, with the text " of " between them. Each must carry its own
    // offset, 1 and 2.
    EXPECT_EQ(elements.at(0).as<Token>()->valueAdjustment().toInteger(), 1);
    EXPECT_EQ(elements.at(2).as<Token>()->valueAdjustment().toInteger(), 2);
}

TEST_F(TokenOptionEditorTest, TabReachesEveryNamedControlOfEachEditorStartingAtItsFirst)
{
    // QApplication::focusWidget() is null while no window of the program is active, so the walk
    // below needs an active window first.
    host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    ComVantorel_FerloNumberFormatEditorController digits;
    ComVantorel_FerloDefaultTextValueController text;
    ComVantorel_FerloDateAdjustmentController dates;
    ComVantorel_FerloNumberAdjustmentController numbers;
    ComVantorel_FerloOccurrencePicker listItem;
    const struct {
        ComVantorel_FerloTokenOptionEditor* editor;
        qsizetype stops;
    } cases[] = {{&digits, 1}, {&text, 1}, {&dates, 5}, {&numbers, 1}, {&listItem, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor->metaObject()->className());
        host.show(numberToken());
        host.open(*c.editor);
        const QSet<QWidget*> stops = ferlotest::visibleTabStops(c.editor->popover());
        EXPECT_EQ(stops.size(), c.stops);
        // Whatever holds the focus right after opening is where the walk starts, so this also
        // checks that the popover took the focus from the field.
        QWidget* first = QApplication::focusWidget();
        ASSERT_TRUE(first && c.editor->popover()->isAncestorOf(first)) << "the popover takes the focus";
        // The walk gets two steps more than there are stops, 7 for the date editor with its 5, so
        // it goes on past the last control.
        ferlotest::expectNamedAndReached(stops, ferlotest::tabWalk(first, int(stops.size()) + 2));
        host.close(*c.editor);
    }
}

} // namespace
