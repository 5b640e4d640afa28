// The recurrence editor on real widgets: stored recurrences show in its
// grids, items and time field and come back equal; the user's choices
// build the recurrence they show; each change is announced once.

#include "tests/pane/editor/recurrence/RecurrenceEditorTestSupport.h"

#include "platform/ui/Flicker.h"
#include "platform/ui/MotionSetting.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace recurrencetest;

namespace {

// Flattens one level of a menu into its titles. Separators become "-" so that their place is
// compared too, and leading spaces are kept because the indent is part of what the tests expect.
// Submenus are not entered.
QStringList menuTitles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* item : menu.actions())
        titles << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return titles;
}

// Stored weekdays run from Sunday as 1 to Saturday as 7, while Qt runs from Monday as 1 to Sunday
// as 7. Stored 2 is therefore Qt's 1, and stored 1 wraps round to Qt's 7. The pairs are written
// out, not computed, so the test does not repeat the conversion it checks.
TEST(RecurrenceEditorTest, StoredWeekdayOneIsSundayAndQtsSevenIs)
{
    const struct {
        qint64 stored;
        Qt::DayOfWeek qt;
    } days[] = {{1, Qt::Sunday},   {2, Qt::Monday}, {3, Qt::Tuesday}, {4, Qt::Wednesday},
                {5, Qt::Thursday}, {6, Qt::Friday}, {7, Qt::Saturday}};
    WiredEditor wired;
    for (const auto& day : days) {
        SCOPED_TRACE(day.stored);
        EXPECT_EQ(Editor::qtDayOfWeek(day.stored), day.qt);
        EXPECT_EQ(Editor::recurrenceWeekday(day.qt), day.stored);
        // Cell i of the grid is stored weekday i + 1, titled with its own name.
        const QAbstractButton* cell = wired.editor->dayOfTheWeekPicker()->cell(int(day.stored) - 1);
        // The expected names come from the default locale, so the test holds in whatever language
        // it runs. The cell shows the short name and gives assistive tools the long one.
        EXPECT_EQ(cell->text(), QLocale().standaloneDayName(day.qt, QLocale::ShortFormat));
        EXPECT_EQ(cell->accessibleName(), QLocale().standaloneDayName(day.qt, QLocale::LongFormat));
    }
}

TEST(RecurrenceEditorTest, StoredRecurrencesShowInTheControlsAndComeBackEqual)
{
    const struct {
        const char* name;
        // The arguments of recurrence() are hour, minute, kind of day (1 any, 2 weekday, 3
        // weekend), weekdays, days of the month and months; lists left out are empty.
        std::shared_ptr<Recurrence> stored;
        // Cells count from 0 and stored days and months from 1, so the stored month days 1 and 15
        // are the cells 0 and 14.
        QList<int> weekdayCells, monthDayCells, monthCells;
        const char* checkedDayKind; // the title of the day item switched on, or ""
        // A grid's title turns singular when exactly one of its cells is on: the 31st alone gives
        // "day of the month", the 1st and 15th give "days of the month".
        const char *weekdayTitle, *monthDayTitle, *monthTitle;
    } cases[] = {
        {"a new one", recurrence(0, 0, 1), {}, {}, {}, "any day", "days of the week", "days of the month", "months"},
        {"weekend at 23:59", recurrence(23, 59, 3), {}, {}, {}, "on a weekend", "days of the week",
         "days of the month", "months"},
        {"weekdays in spring", recurrence(7, 5, 2, {}, {}, {3, 4, 5}), {}, {}, {2, 3, 4}, "on a weekday",
         "days of the week", "days of the month", "months"},
        {"Sunday and Saturday", recurrence(8, 30, 1, {1, 7}), {0, 6}, {}, {}, "", "days of the week",
         "days of the month", "months"},
        {"one weekday keeps its kind of day", recurrence(9, 0, 3, {4}), {3}, {}, {}, "", "day of the week",
         "days of the month", "months"},
        {"1st and 15th of Jan and Jul", recurrence(12, 0, 1, {}, {1, 15}, {1, 7}), {}, {0, 14}, {0, 6}, "",
         "days of the week", "days of the month", "months"},
        {"the 31st of December", recurrence(18, 45, 1, {}, {31}, {12}), {}, {30}, {11}, "", "days of the week",
         "day of the month", "month"},
        // The month days decide: the weekdays a hand-made recurrence also holds do not show.
        {"month days over weekdays", recurrence(6, 0, 1, {2, 3}, {10}), {}, {9}, {}, "", "days of the week",
         "day of the month", "months"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WiredEditor wired;
        // The spy is connected before the value is set, so an announcement made while the controls
        // are being filled would be counted by the last check.
        QSignalSpy changed(wired.editor.get(), &Editor::changed);
        wired.editor->setObjectValue(platform::Value(c.stored));
        Editor& editor = *wired.editor;
        EXPECT_TRUE(sameRecurrence(*editor.recurrence(), *c.stored));
        // This compares pointers: the content is equal, but the object must be another one, or
        // edits would reach into the caller's stored recurrence.
        EXPECT_NE(editor.recurrence(), c.stored) << "the editor changes a copy";
        EXPECT_EQ(editor.dayOfTheWeekPicker()->selectedIndexes(), c.weekdayCells);
        EXPECT_EQ(editor.dayOfTheMonthPicker()->selectedIndexes(), c.monthDayCells);
        EXPECT_EQ(editor.monthPicker()->selectedIndexes(), c.monthCells);
        // The title is trimmed because the menu with months indents these items. An expected title
        // of "" equals none of the three, so all of them must then be off, as when a grid has
        // cells on.
        for (auto kind : {Recurrence::AnyDay, Recurrence::Weekday, Recurrence::Weekend})
            EXPECT_EQ(editor.dayKindAction(kind)->isChecked(),
                      editor.dayKindAction(kind)->text().trimmed() == QLatin1String(c.checkedDayKind));
        EXPECT_EQ(editor.daysOfTheWeekAction()->text(), c.weekdayTitle);
        EXPECT_EQ(editor.daysOfTheWeekAction()->isChecked(), !c.weekdayCells.isEmpty());
        EXPECT_EQ(editor.daysOfTheMonthAction()->text(), c.monthDayTitle);
        EXPECT_EQ(editor.daysOfTheMonthAction()->isChecked(), !c.monthDayCells.isEmpty());
        EXPECT_EQ(editor.monthsAction()->text(), c.monthTitle);
        // "any month" and the month grid exclude each other: the item is on exactly when no month
        // cell is.
        EXPECT_EQ(editor.anyMonthAction()->isChecked(), c.monthCells.isEmpty());
        EXPECT_EQ(wired.timePicker->time(), QTime(int(c.stored->hour()), int(c.stored->minute())));
        EXPECT_EQ(wired.popUp->text(), buttonTitle(*c.stored));
        EXPECT_EQ(wired.popUp->toolTip(), c.stored->displayString());
        EXPECT_EQ(changed.count(), 0) << "showing a value is no edit";
    }
}

TEST(RecurrenceEditorTest, ChoicesBuildTheRecurrenceTheyShowAndAnnounceEachOnce)
{
    using Step = std::function<void(Editor&)>;
    // The cells are captured by value because the step runs long after the list it was made from
    // is gone.
    const auto weekdays = [](const QList<int>& cells) {
        return Step([cells](Editor& e) { clickCells(*e.dayOfTheWeekPicker(), cells); });
    };
    const auto monthDays = [](const QList<int>& cells) {
        return Step([cells](Editor& e) { clickCells(*e.dayOfTheMonthPicker(), cells); });
    };
    const auto months = [](const QList<int>& cells) {
        return Step([cells](Editor& e) { clickCells(*e.monthPicker(), cells); });
    };
    // Triggering the action stands for choosing the item in the menu.
    const auto dayKind = [](Recurrence::DayKind kind) {
        return Step([kind](Editor& e) { e.dayKindAction(kind)->trigger(); });
    };
    const Step anyMonth = [](Editor& e) { e.anyMonthAction()->trigger(); };
    // Each case applies its steps in order to a start value. Cells 1, 3 and 5 become the stored
    // weekdays 2, 4 and 6. Choosing in one day grid empties the other, a kind of day empties both,
    // and the months stay: the 5th in February, then "on a weekend", leaves kind 3 with month 2
    // only. Switching the last cell off again brings back the recurrence without days or months.
    const struct {
        const char* name;
        std::shared_ptr<Recurrence> start;
        std::vector<Step> steps;
        std::shared_ptr<Recurrence> expected;
    } cases[] = {
        {"Monday, Wednesday, Friday", recurrence(8, 30, 1), {weekdays({1, 3, 5})}, recurrence(8, 30, 1, {2, 4, 6})},
        {"a weekday on and off again", recurrence(0, 0, 2), {weekdays({2, 2})}, recurrence(0, 0, 2)},
        {"weekdays give way to month days", recurrence(0, 0, 1, {2, 3}), {monthDays({0, 14})},
         recurrence(0, 0, 1, {}, {1, 15})},
        {"month days give way to weekdays", recurrence(0, 0, 1, {}, {5}), {weekdays({0})}, recurrence(0, 0, 1, {1})},
        {"on a weekend clears both grids", recurrence(6, 0, 1, {}, {5}, {2}), {dayKind(Recurrence::Weekend)},
         recurrence(6, 0, 3, {}, {}, {2})},
        {"weekday kind after weekdays", recurrence(6, 0, 1, {1}), {dayKind(Recurrence::Weekday)},
         recurrence(6, 0, 2)},
        {"months January and July", recurrence(0, 0, 1), {months({0, 6})}, recurrence(0, 0, 1, {}, {}, {1, 7})},
        {"months keep the days", recurrence(0, 0, 1, {}, {31}), {months({11})}, recurrence(0, 0, 1, {}, {31}, {12})},
        {"any month", recurrence(0, 0, 1, {2}, {}, {3, 4}), {anyMonth}, recurrence(0, 0, 1, {2})},
        {"the last month off again", recurrence(0, 0, 1, {}, {}, {3}), {months({2})}, recurrence(0, 0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WiredEditor wired;
        wired.editor->setObjectValue(platform::Value(c.start));
        // Connected only after the start value is in place, so the count covers the steps alone.
        QSignalSpy changed(wired.editor.get(), &Editor::changed);
        qsizetype clicks = 0;
        for (const Step& step : c.steps) {
            step(*wired.editor);
            ++clicks;
        }
        EXPECT_TRUE(sameRecurrence(*wired.editor->recurrence(), *c.expected));
        // The counter goes up once per step, and one step may click several cells: Monday,
        // Wednesday and Friday are one step with three clicks. The number of steps is therefore
        // only a lower bound here; exact counts are checked in the next test.
        EXPECT_GE(changed.count(), clicks);
        EXPECT_EQ(wired.popUp->text(), buttonTitle(*c.expected));
        // What the controls show reads back as the same recurrence.
        Editor shown;
        // Without this the second editor's month grid would stay empty even for a value that holds
        // months, and the last comparison would fail.
        shown.setAllowsMonths(true);
        shown.setObjectValue(wired.editor->objectValue());
        EXPECT_EQ(shown.dayOfTheWeekPicker()->selectedIndexes(), wired.editor->dayOfTheWeekPicker()->selectedIndexes());
        EXPECT_EQ(shown.dayOfTheMonthPicker()->selectedIndexes(),
                  wired.editor->dayOfTheMonthPicker()->selectedIndexes());
        EXPECT_EQ(shown.monthPicker()->selectedIndexes(), wired.editor->monthPicker()->selectedIndexes());
    }
}

// Takes one choice of each sort: a weekday cell, a menu item and a month cell. The second choice
// also clears the weekday just clicked, and that clearing must not be announced on top of the
// choice, so the count goes 1, 2, 3.
TEST(RecurrenceEditorTest, EveryClickIsAnnouncedOnce)
{
    WiredEditor wired;
    QSignalSpy changed(wired.editor.get(), &Editor::changed);
    clickCells(*wired.editor->dayOfTheWeekPicker(), {1});
    EXPECT_EQ(changed.count(), 1);
    wired.editor->dayKindAction(Recurrence::Weekend)->trigger();
    EXPECT_EQ(changed.count(), 2);
    clickCells(*wired.editor->monthPicker(), {4});
    EXPECT_EQ(changed.count(), 3);
}

// A value that is no recurrence used to leave the last recurrence in the
// editor while the menu read "any day": what it showed was not what it held.
TEST(RecurrenceEditorTest, AValueThatIsNoRecurrenceShowsAndHoldsANewOne)
{
    const platform::Value others[] = {platform::Value(), platform::Value(QStringLiteral("daily")), platform::Value(3)};
    for (const platform::Value& other : others) {
        SCOPED_TRACE(other.description().toStdString());
        WiredEditor wired;
        // A value whose time, kind of day, weekday and month all differ from those of a new
        // recurrence goes in first, so that anything left behind would be noticed.
        wired.editor->setObjectValue(platform::Value(recurrence(8, 30, 3, {2}, {}, {1})));
        wired.editor->setObjectValue(other);
        // The fallback is a new recurrence at midnight, on any day of any month. The checks below
        // go through the controls one by one, as what they show has to agree with what is held.
        EXPECT_TRUE(sameRecurrence(*wired.editor->recurrence(), *Recurrence::timeRecurrence()));
        EXPECT_TRUE(wired.editor->dayOfTheWeekPicker()->selectedIndexes().isEmpty());
        EXPECT_TRUE(wired.editor->monthPicker()->selectedIndexes().isEmpty());
        EXPECT_TRUE(wired.editor->dayKindAction(Recurrence::AnyDay)->isChecked());
        EXPECT_TRUE(wired.editor->anyMonthAction()->isChecked());
        EXPECT_EQ(wired.timePicker->time(), QTime(0, 0));
        EXPECT_EQ(wired.popUp->text(), buttonTitle(*Recurrence::timeRecurrence()));
    }
}

// Applying a value used to add its cells to those already on, so that the
// next click stored the old days as well.
TEST(RecurrenceEditorTest, ApplyingAValueReplacesTheCellsOfTheLastOne)
{
    WiredEditor wired;
    Editor& editor = *wired.editor;
    // Weekday 2 and month 1 light the cells 1 and 0. The next value, weekday 4 and month 7, must
    // leave only the cells 3 and 6 on.
    editor.setObjectValue(platform::Value(recurrence(0, 0, 1, {2}, {}, {1})));
    editor.setObjectValue(platform::Value(recurrence(0, 0, 1, {4}, {}, {7})));
    EXPECT_EQ(editor.dayOfTheWeekPicker()->selectedIndexes(), QList<int>{3});
    EXPECT_EQ(editor.monthPicker()->selectedIndexes(), QList<int>{6});
    // The clicks add cell 5 (weekday 6) and cell 11 (month 12) to what is on. A cell left over
    // from the first value would now be stored as well, as weekday 2 or month 1.
    clickCells(*editor.dayOfTheWeekPicker(), {5});
    clickCells(*editor.monthPicker(), {11});
    EXPECT_TRUE(sameRecurrence(*editor.recurrence(), *recurrence(0, 0, 1, {4, 6}, {}, {7, 12})));
    // Moving from weekdays to a day of the month has to empty two grids and fill the third: the
    // 9th is cell 8.
    editor.setObjectValue(platform::Value(recurrence(0, 0, 1, {}, {9})));
    EXPECT_TRUE(editor.dayOfTheWeekPicker()->selectedIndexes().isEmpty());
    EXPECT_TRUE(editor.monthPicker()->selectedIndexes().isEmpty());
    EXPECT_EQ(editor.dayOfTheMonthPicker()->selectedIndexes(), QList<int>{8});
}

// A new time used to go into the recurrence unannounced, so the row's
// preview went on showing the old answer.
TEST(RecurrenceEditorTest, ANewTimeOfDayIsAnnounced)
{
    WiredEditor wired;
    wired.editor->setObjectValue(platform::Value(recurrence(8, 30, 2)));
    QSignalSpy changed(wired.editor.get(), &Editor::changed);
    // Setting the time in code makes the field emit the same change signal as typing does. One
    // announcement is expected, and the kind of day, 2, must survive the new time.
    wired.timePicker->setTime(QTime(17, 45));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(sameRecurrence(*wired.editor->recurrence(), *recurrence(17, 45, 2)));
    EXPECT_EQ(wired.popUp->text(), buttonTitle(*recurrence(17, 45, 2)));
    // A recurrence holds an hour and a minute, so a seconds section would offer something that
    // cannot be stored.
    EXPECT_FALSE(wired.timePicker->displayFormat().contains(QLatin1Char('s'))) << "whole minutes only";
}

TEST(RecurrenceEditorTest, TheMenuOffersMonthsOnlyWhenAllowed)
{
    WiredEditor withMonths(true);
    // With months there are two headed sections, their fixed choices indented by three spaces.
    // Without them the list is flat, with neither headings nor a separator.
    EXPECT_EQ(menuTitles(*withMonths.editor->menu()),
              (QStringList{"Days", "   any day", "   on a weekday", "   on a weekend", "days of the week",
                           "days of the month", "-", "Months", "   any month", "months"}));
    // The first entry, "Days", is only a heading and must not be choosable.
    EXPECT_FALSE(withMonths.editor->menu()->actions().first()->isEnabled());
    WiredEditor withoutMonths(false);
    EXPECT_EQ(menuTitles(*withoutMonths.editor->menu()),
              (QStringList{"any day", "on a weekday", "on a weekend", "days of the week", "days of the month"}));
    // Without months the item does not exist, so code that uses anyMonthAction() has to expect
    // null.
    EXPECT_EQ(withoutMonths.editor->anyMonthAction(), nullptr);
    // A month set by a row that allowed them is kept, just not shown.
    withoutMonths.editor->setObjectValue(platform::Value(recurrence(0, 0, 1, {}, {}, {5})));
    EXPECT_TRUE(withoutMonths.editor->monthPicker()->selectedIndexes().isEmpty());
    // The month must outlive an editor that cannot show it; otherwise opening such a row would
    // drop part of the stored value.
    EXPECT_EQ(withoutMonths.editor->recurrence()->months(), IndexSet({5}));
}

TEST(RecurrenceEditorTest, TheKeyboardOpensAGridAndWorksItsButtons)
{
    WiredEditor wired;
    Editor& editor = *wired.editor;
    QMenu* menu = editor.menu();
    menu->popup(QPoint(0, 0));
    // The menu has to be on screen before it is sent keys, and the same goes for the submenu
    // below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(editor.daysOfTheWeekAction());
    QTest::keyClick(menu, Qt::Key_Right);
    QMenu* weekdays = editor.daysOfTheWeekAction()->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(weekdays));
    // An ASSERT, because the keys that follow go to whichever widget has the focus and are counted
    // from cell 0.
    ASSERT_EQ(weekdays->focusWidget(), editor.dayOfTheWeekPicker()->cell(0)) << "Sunday comes first";
    // Right moves from cell 0 to 1, and Space switches on Monday, stored as 2. Two more steps lead
    // to cell 3, and Space switches on Wednesday, stored as 4.
    QTest::keyClick(weekdays->focusWidget(), Qt::Key_Right);
    QTest::keyClick(weekdays->focusWidget(), Qt::Key_Space);
    QTest::keyClick(weekdays->focusWidget(), Qt::Key_Right);
    QTest::keyClick(weekdays->focusWidget(), Qt::Key_Right);
    QTest::keyClick(weekdays->focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(sameRecurrence(*editor.recurrence(), *recurrence(0, 0, 1, {2, 4})));
    EXPECT_TRUE(weekdays->isVisible()) << "several days are chosen in one go";
    EXPECT_EQ(editor.dayOfTheWeekPicker()->flicker(), nullptr) << "a key in the grid is seen where it is made";
    menu->close();
}

// A cell pressed from outside the grid (a screen reader's press: neither
// the pointer nor the keyboard in the grid) flickers, on and off by the
// flicker's phases, and then the menu closes; a click does not flicker; with
// reduced motion the menu closes at once.
TEST(RecurrenceEditorTest, ACellPressedFromOutsideTheGridFlickersAndTheMenuCloses)
{
    WiredEditor wired;
    Editor& editor = *wired.editor;
    platform::ui::MotionSetting motion;
    // The editor is given the test's own setting by pointer, so reduced motion can be switched on
    // and off between the parts below.
    editor.setMotionSetting(&motion);
    ToggleGrid* grid = editor.monthPicker();
    QMenu* menu = editor.menu();
    const auto press = [](QAbstractButton* cell) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(cell);
        // ASSERT_TRUE leaves only this lambda, which must return void for it. The test body goes
        // on after such a failure.
        ASSERT_TRUE(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };

    QMenu* months = editor.monthsAction()->menu();
    // Opens the menu and the month grid beside it and waits for both. It is needed again before
    // each part, since a press from outside closes the two.
    const auto openMenus = [&] {
        menu->popup(QPoint(0, 0));
        months->popup(QPoint(300, 0));
        return QTest::qWaitForWindowExposed(menu) && QTest::qWaitForWindowExposed(months);
    };
    ASSERT_TRUE(openMenus());
    // No cell may be in use from the keyboard at this point, or the press would not count as
    // coming from outside the grid.
    ASSERT_EQ(grid->keyCell(), nullptr);
    press(grid->cell(2));
    // The month is stored at once, cell 2 as month 3, and does not wait for the flicker to end.
    EXPECT_TRUE(sameRecurrence(*editor.recurrence(), *recurrence(0, 0, 1, {}, {}, {3})));
    platform::ui::Flicker* flicker = grid->flicker();
    ASSERT_NE(flicker, nullptr);
    EXPECT_TRUE(flicker->isRunning());
    // The flicker starts in phase 1, with the cell down in odd phases and up in even ones. The
    // loop calls step() itself instead of waiting for a timer. With 4 phases, for example, it
    // would see down, up, down, and the third step would end the flicker and close the menus.
    for (int phase = 1; phase < platform::ui::Flicker::phases; ++phase) {
        EXPECT_EQ(flicker->phase(), phase);
        EXPECT_EQ(grid->cell(2)->isDown(), phase % 2 == 1) << phase;
        EXPECT_TRUE(menu->isVisible()) << phase;
        flicker->step();
    }
    EXPECT_FALSE(grid->cell(2)->isDown()) << "left unhighlighted";
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(months->isVisible());
    // The grid lets go of the flicker at its end, so the pointer taken above is not used after the
    // loop.
    EXPECT_EQ(grid->flicker(), nullptr);

    motion.setReduced(true);
    ASSERT_TRUE(openMenus());
    // With reduced motion both menus are closed by the time the press returns, and no flicker is
    // made.
    press(grid->cell(4));
    EXPECT_EQ(grid->flicker(), nullptr);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(months->isVisible());

    // Motion is turned back on first, so that the missing flicker is owed to the mouse click and
    // not to the setting.
    motion.setReduced(false);
    ASSERT_TRUE(openMenus());
    QTest::mouseClick(grid->cell(1), Qt::LeftButton);
    EXPECT_TRUE(grid->cell(1)->isChecked());
    EXPECT_EQ(grid->flicker(), nullptr) << "a click is seen where it is made";
    EXPECT_TRUE(months->isVisible());
    menu->close();
}

TEST(RecurrenceEditorTest, TheGridsSurviveRebuildsAndTheMenuFollowsTheButton)
{
    WiredEditor wired(false);
    ToggleGrid* weekdays = wired.editor->dayOfTheWeekPicker();
    // Month 2 is stored while the editor cannot show it yet. Once months are allowed, it has to
    // appear as cell 1 without the value being set again by the test.
    wired.editor->setObjectValue(platform::Value(recurrence(0, 0, 1, {3}, {}, {2})));
    wired.editor->setAllowsMonths(true);
    // The rebuilt menu must hold the same grid object, not an equal new one, since others may keep
    // the pointer, as this test does.
    EXPECT_EQ(wired.editor->dayOfTheWeekPicker(), weekdays);
    EXPECT_EQ(weekdays->selectedIndexes(), QList<int>{2});
    EXPECT_EQ(wired.editor->monthPicker()->selectedIndexes(), QList<int>{1}) << "the value is applied again";
    EXPECT_EQ(wired.editor->monthPicker()->count(), 12);
    EXPECT_EQ(wired.editor->dayOfTheMonthPicker()->count(), 31);
    EXPECT_EQ(wired.editor->dayOfTheMonthPicker()->cell(30)->accessibleName(), "Day 31");
    // QLocale counts months from 1, so cell 11 is compared with month 12.
    EXPECT_EQ(wired.editor->monthPicker()->cell(11)->accessibleName(),
              QLocale().standaloneMonthName(12, QLocale::LongFormat));
    EXPECT_EQ(wired.popUp->menu(), wired.editor->menu());
    QToolButton other;
    // Handing over another button moves the menu: the old button is left without one, and the new
    // one gets both the menu and the title.
    wired.editor->setPopUp(&other);
    EXPECT_EQ(wired.popUp->menu(), nullptr);
    EXPECT_EQ(other.menu(), wired.editor->menu());
    EXPECT_EQ(other.text(), buttonTitle(*wired.editor->recurrence()));
    // The second button is declared after the editor and so is destroyed before it. Giving the
    // first one back keeps the editor from holding a button that is gone.
    wired.editor->setPopUp(wired.popUp.get());
}

} // namespace
