// The occurrence picker: its signed value, the reference point, the arrow
// keys, typed text at closing, as a token's list item picker, and shown in
// a pattern editor's bottom only for content patterns.

#include "TokenOptionTestSupport.h"
#include "pane/tokens/options/OccurrenceBottomView.h"
#include "pane/tokens/options/OccurrencePicker.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

namespace {

using namespace tokenoptionstest;
using Picker = ComVantorel_FerloOccurrencePicker;

// Checks how the picker turns a shown number and a reference point into one signed, zero-based
// value, and back again. Two tests drive a bare picker after asking for its embedded view; two
// others open it through FieldWindow on a list token and read the token's selection once it has
// closed. The last puts the picker in a pattern editor's bottom. Values from 0 up count from the
// start and negative ones from the end, so every expected number below follows from that one rule.
TokenPtr listToken(qint64 selection)
{
    TokenPtr token = tokenOfKind(QStringLiteral("tags"), ComVantorel_FerloSubformat::listOf(
                                                             ComVantorel_FerloSubformat::string()));
    token->setListSelection(selection);
    return token;
}

// Picks the entry by the data it carries, not by its place, so the order of the entries does not
// matter here.
void selectReference(Picker& picker, Picker::ReferencePoint point)
{
    QComboBox* buttons = picker.referencePointButtons();
    buttons->setCurrentIndex(buttons->findData(int(point)));
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so it is emitted
    // by hand to stand in for the user.
    emit buttons->activated(buttons->currentIndex());
}

// Sent straight to the number field, so the key is handled before this returns and the picker
// needs neither focus nor a turn of the event loop.
void pressArrow(Picker& picker, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(picker.numberField(), &press);
}

TEST(OccurrencePickerTest, NumbersAndReferencePointsGiveTheSignedValue)
{
    Picker picker;
    picker.embeddedView();
    // A number n is stored as n - 1 from the start and as -n from the end: 3 gives 2 or -3.
    // Numbers below 1 are taken as 1, so 0 from the start gives 0 and -4 from the end gives -1.
    const struct {
        int number;
        Picker::ReferencePoint point;
        qint64 value;
        int shown;
    } cases[] = {{1, Picker::FromStart, 0, 1}, {1, Picker::FromEnd, -1, 1}, {3, Picker::FromStart, 2, 3},
                 {3, Picker::FromEnd, -3, 3},  {0, Picker::FromStart, 0, 1}, {-4, Picker::FromEnd, -1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number * int(c.point));
        selectReference(picker, c.point);
        picker.updateNumber(c.number);
        EXPECT_EQ(picker.occurrenceValue(), c.value);
        EXPECT_EQ(picker.numberField()->value(), c.shown);
    }
    // Switching the reference point keeps the shown number.
    picker.setOccurrenceValue(2);
    // The value 2 is shown as 3 from the start. What survives the switch is the number 3, not the
    // item, so the value becomes -3.
    selectReference(picker, Picker::FromEnd);
    EXPECT_EQ(picker.occurrenceValue(), -3);
}

TEST(OccurrencePickerTest, ArrowsStepTheStoredValueAcrossTheEnds)
{
    Picker picker;
    picker.embeddedView();
    // The arrows move the stored value, not the shown number. Up on -2 gives -1, though the field
    // then falls from 2 to 1, and one more Up goes from the last item to the first, 0.
    const struct {
        qint64 from;
        Qt::Key key;
        qint64 to;
    } cases[] = {{-2, Qt::Key_Up, -1}, {-1, Qt::Key_Up, 0}, {0, Qt::Key_Down, -1}, {4, Qt::Key_Up, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        picker.setOccurrenceValue(c.from);
        pressArrow(picker, c.key);
        EXPECT_EQ(picker.occurrenceValue(), c.to);
    }
    // Typed and unconfirmed: the arrow steps from what was typed.
    picker.setOccurrenceValue(0);
    // The text 4 means the value 3, so Up must give 4; a step from the stored 0 would give 1.
    picker.numberField()->findChild<QLineEdit*>()->setText(QStringLiteral("4"));
    pressArrow(picker, Qt::Key_Up);
    EXPECT_EQ(picker.occurrenceValue(), 4);
}

TEST(OccurrencePickerTest, AsListItemPickerItSetsTheTokensSelectionFromTypedText)
{
    FieldWindow host;
    Picker picker;
    // A null typed text means the picker is closed untouched, which hands nothing back, even for
    // the whole list. The typed 0 in the last case is raised to 1 and so stores 0, the first item.
    const struct {
        qint64 start;
        const char* typed;
        Picker::ReferencePoint point;
        qint64 stored;
        int handedBack;
    } cases[] = {
        {Token::wholeList, nullptr, Picker::FromStart, Token::wholeList, 0},
        {Token::wholeList, "2", Picker::FromStart, 1, 1},
        {-2, nullptr, Picker::FromEnd, -2, 0},
        {-2, "5", Picker::FromEnd, -5, 1},
        {3, "0", Picker::FromStart, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "unchanged");
        host.show(listToken(c.start));
        // The window serves all the cases, so the count starts again for each.
        host.handedBack = 0;
        host.open(picker);
        EXPECT_EQ(picker.referencePointButtons()->currentData().toInt(), int(c.point));
        if (c.typed)
            picker.numberField()->findChild<QLineEdit*>()->setText(QString::fromLatin1(c.typed));
        host.close(picker);
        EXPECT_EQ(host.handedBack, c.handedBack);
        EXPECT_EQ(host.tokenInField()->listSelection(), c.stored);
    }
}

// A selection archived at either end of the 64-bit range (or anywhere past
// an int) comes back from an open and close as it was, shows as the nearest
// number the field can hold, and the arrows stop at the ends.
TEST(OccurrencePickerTest, ArchivedExtremesAreKeptShownAndSteppedWithoutOverflow)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    // The lowest value would be 2^63 from the end, one more than the field can hold, so it shows
    // the same number as its neighbour above. The cases of three billion lie past a 32-bit int.
    const struct {
        qint64 stored;
        qint64 shown;
        Picker::ReferencePoint point;
        Qt::Key arrow;
        qint64 stepped;
    } cases[] = {
        {lowest, highest, Picker::FromEnd, Qt::Key_Down, lowest},
        {lowest, highest, Picker::FromEnd, Qt::Key_Up, lowest + 1},
        {lowest + 1, highest, Picker::FromEnd, Qt::Key_Down, lowest},
        // The largest value stands for the whole list: the last item is one below.
        {highest - 1, highest, Picker::FromStart, Qt::Key_Up, highest - 1},
        {highest - 1, highest, Picker::FromStart, Qt::Key_Down, highest - 2},
        {highest - 2, highest - 1, Picker::FromStart, Qt::Key_Up, highest - 1},
        {3'000'000'000, 3'000'000'001, Picker::FromStart, Qt::Key_Up, 3'000'000'001},
        {-3'000'000'000, 3'000'000'000, Picker::FromEnd, Qt::Key_Up, -2'999'999'999},
    };
    FieldWindow host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Picker picker;
        host.show(listToken(c.stored));
        host.open(picker);
        EXPECT_EQ(picker.numberField()->value(), c.shown);
        EXPECT_EQ(picker.referencePointButtons()->currentData().toInt(), int(c.point));
        host.close(picker);
        EXPECT_EQ(host.tokenInField()->listSelection(), c.stored) << "opened and closed";
        // The first close left the selection as it was, so the step starts from the stored value
        // and not from the number shown for it.
        host.open(picker);
        pressArrow(picker, c.arrow);
        host.close(picker);
        EXPECT_EQ(host.tokenInField()->listSelection(), c.stepped) << "one step";
    }
}

TEST(OccurrencePickerTest, ThePatternBottomShowsThePickerOnlyForContentPatterns)
{
    ComVantorel_FerloOccurrenceBottomView bottom;
    EXPECT_FALSE(bottom.occurrencePicker()) << "made the first time it is needed";
    // The second false and true hide a picker that already exists and bring it back, which the
    // first two steps alone would not cover.
    const struct {
        bool contentPattern;
        bool shown;
    } steps[] = {{false, false}, {true, true}, {false, false}, {true, true}};
    for (const auto& step : steps) {
        bottom.setContentPattern(step.contentPattern);
        EXPECT_EQ(bottom.showsOccurrencePicker(), step.shown);
    }
    bottom.occurrencePicker()->setOccurrenceValue(-2);
    bottom.setContentPattern(false);
    bottom.setContentPattern(true);
    EXPECT_EQ(bottom.occurrencePicker()->occurrenceValue(), -2) << "kept with its value";
}

} // namespace
