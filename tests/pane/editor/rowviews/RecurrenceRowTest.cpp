// Condition rows that compare the time of the pass with a recurrence: the
// stored recurrence shows in the recurrence editor's button and time field
// and comes back equal; each change in the editor, the time of day
// included, changes the row's condition and tells the sheet.

#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "pane/editor/recurrence/RecurrenceEditorController.h"
#include "platform/ui/ToggleGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace rowviewstest;
using Editor = ComVantorel_FerloRecurrenceEditorController;

namespace {

class RecurrenceRowTest : public RowsTest {};

// The attribute key on the left side of the conditions in these tests. Together with a recurrence
// operator it brings up the "Recurrence" page.
const QString timeAttribute = QStringLiteral("currentDateProxy");

TEST_F(RecurrenceRowTest, StoredRecurrencesShowInTheEditorAndComeBackEqual)
{
    // The first two numbers of a recurrence are its hour and minute, so 8, 30 must show as 08:30
    // in the time field. The lists hold days of the week, days of the month and months, in that
    // order, and an empty or left out list sets no limit of that kind.
    const struct {
        const char* name;
        const char* operatorKey;
        std::shared_ptr<ComVantorel_FerloTimeRecurrence> stored;
    } cases[] = {
        {"any day", "time matches recurrence", recurrence(0, 0, 1)},
        {"weekdays at 08:30", "time before recurrence", recurrence(8, 30, 1, {2, 4, 6})},
        {"a weekend in summer", "time after recurrence", recurrence(22, 15, 3, {}, {}, {6, 7, 8})},
        {"month days of months", "time matches recurrence", recurrence(23, 59, 1, {}, {1, 15, 31}, {1, 7})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PredicatePtr stored = leaf(timeAttribute, c.operatorKey, Value(c.stored));
        const OpenRow open = openRow(stored);
        ASSERT_TRUE(open.content);
        Area& area = open.area();
        EXPECT_EQ(area.pageName(), "Recurrence");
        ASSERT_TRUE(area.recurrenceEditor());
        // The last two cases store months, so the editor has to offer them.
        EXPECT_TRUE(area.recurrenceEditor()->allowsMonths());
        // The tool tip carries the recurrence in words and is compared with the stored object's
        // own text.
        EXPECT_EQ(area.recurrencePopUp()->toolTip(), c.stored->displayString());
        EXPECT_EQ(area.recurrenceTimePicker()->time(), QTime(int(c.stored->hour()), int(c.stored->minute())));
        EXPECT_TRUE(sameCondition(open.criteria(), stored));
    }
}

TEST_F(RecurrenceRowTest, AChoiceOrANewTimeChangesTheConditionAndTellsTheSheet)
{
    const PredicatePtr stored = leaf(timeAttribute, "time matches recurrence", Value(recurrence(8, 30, 2)));
    const OpenRow open = openRow(stored);
    // Built before any click and kept, to show below that the editor does not write into a
    // recurrence that an earlier condition still holds.
    const PredicatePtr before = open.criteria();
    QSignalSpy changed(open.content.get(), &Content::changed);
    Area& area = open.area();
    // Cells count from 0 but stored days of the week from 1, so cell 0 turns the empty day list
    // into {1}.
    area.recurrenceEditor()->dayOfTheWeekPicker()->cell(0)->click();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(sameCondition(before, stored)) << "a condition built before the edit keeps its recurrence";
    EXPECT_TRUE(sameCondition(open.criteria(),
                              leaf(timeAttribute, "time matches recurrence", Value(recurrence(8, 30, 2, {1})))));
    // The time alone decides when the condition fires: the preview must run again.
    area.recurrenceTimePicker()->setTime(QTime(6, 5));
    // The count runs on from the day click: one signal for the day and one for the time make two.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(sameCondition(open.criteria(),
                              leaf(timeAttribute, "time matches recurrence", Value(recurrence(6, 5, 2, {1})))));
    // The controls are named after the row as it now reads.
    EXPECT_EQ(area.recurrencePopUp()->accessibleName().toStdString(),
              ("Days: " + open.simple().attributePopUp()->currentText() + " "
               + open.simple().operatorPopUp()->currentText() + " " + area.recurrencePopUp()->toolTip() + " "
               + area.recurrenceTimePicker()->text())
                  .toStdString());
}

// Starts without a stored condition. choose() returns false for a value the pop-up lacks, so the
// second step also checks that the operator is offered once the attribute is set.
TEST_F(RecurrenceRowTest, ANewRecurrenceRowStoresWhatItShows)
{
    const OpenRow open = openRow(nullptr);
    ASSERT_TRUE(choose(*open.simple().attributePopUp(), timeAttribute));
    ASSERT_TRUE(choose(*open.simple().operatorPopUp(), QStringLiteral("time after recurrence")));
    EXPECT_EQ(open.area().pageName(), "Recurrence");
    EXPECT_EQ(open.area().recurrencePopUp()->toolTip(),
              ComVantorel_FerloTimeRecurrence::timeRecurrence()->displayString());
    // Nothing was set in the editor, so the default must be stored as well as shown: 00:00 with no
    // limit on days or months.
    EXPECT_TRUE(sameCondition(open.criteria(),
                              leaf(timeAttribute, "time after recurrence", Value(recurrence(0, 0, 1)))));
}

TEST_F(RecurrenceRowTest, TabGoesFromTheOperatorToTheDaysAndTheTimeOfDay)
{
    const OpenRow open = openRow(leaf(timeAttribute, "time matches recurrence", Value(recurrence(9, 0, 1, {3}))));
    open.content->show();
    open.content->activateWindow();
    // A widget has the keyboard focus only in an active window, so without this wait focusWidget()
    // could be null in the loop.
    ASSERT_TRUE(QTest::qWaitForWindowActive(open.content.get()));
    const QWidget* order[] = {open.simple().attributePopUp(), open.simple().operatorPopUp(),
                              open.area().recurrencePopUp(), open.area().recurrenceTimePicker()};
    open.simple().attributePopUp()->setFocus(Qt::TabFocusReason);
    // Each pass checks the focus first and presses Tab afterwards. The Tab after the time field
    // therefore leads on to a widget that is not checked.
    for (const QWidget* expected : order) {
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->accessibleName().toStdString();
        EXPECT_FALSE(expected->accessibleName().isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

} // namespace
