#pragma once

#include "model/tokens/TimeRecurrence.h"
#include "platform/core/Value.h"
#include "platform/ui/MotionSetting.h"

#include <QObject>
#include <QPointer>
#include <QTimeEdit>
#include <QToolButton>

#include <memory>

class QAction;
class QMenu;

namespace platform::ui {
class ToggleGrid;
} // namespace platform::ui

// Edits a time recurrence through a tool button's menu and, when given, a
// time field, both owned by the row that uses the editor. The menu offers
// "any day", "on a weekday", "on a weekend", submenus holding grids of the
// days of the week and of the month and, with months allowed, "any month"
// and a grid of months. The button reads as the recurrence's displayString
// (its ampersands doubled, as button titles need); so does its tool tip.
//
// The grids keep the recurrence's numbers in cell order: cell i is weekday,
// month day or month i + 1, so the weekday grid starts on Sunday.
//
// Choosing weekdays clears the month days and the other way round; a plain
// day choice clears both; a grid choice leaves the kind of day as it was.
// Every change the user makes, the time included, is announced with
// changed(); setObjectValue() announces nothing.
//
// The editor lives as long as its row; the grids and their items survive
// rebuilds of the menu.
class ComVantorel_FerloRecurrenceEditorController : public QObject {
    Q_OBJECT

public:
    using Recurrence = ComVantorel_FerloTimeRecurrence;

    // Starts with a new recurrence: 00:00 any day.
    explicit ComVantorel_FerloRecurrenceEditorController(QObject* parent = nullptr);
    ~ComVantorel_FerloRecurrenceEditorController() override;

    // The stored weekday numbers run from 1 (Sunday) to 7 (Saturday); Qt's
    // from Monday (1) to Sunday (7). Only these two cross between them.
    static Qt::DayOfWeek qtDayOfWeek(qint64 recurrenceWeekday);
    static qint64 recurrenceWeekday(Qt::DayOfWeek day);

    QToolButton* popUp() const { return popUp_; }
    // Gives the button this editor's menu (and takes it from the last one).
    void setPopUp(QToolButton* popUp);
    QTimeEdit* timePicker() const { return timePicker_; }
    // Shows hours and minutes in the field, and takes every new time.
    void setTimePicker(QTimeEdit* timePicker);
    bool allowsMonths() const { return allowsMonths_; }
    void setAllowsMonths(bool allowsMonths);
    // A grid choice made without the pointer and without the keyboard in
    // the grid (a screen reader's press) flickers its cell, then closes the
    // menu; with reduced motion the menu closes at once.
    void setMotionSetting(const platform::ui::MotionSetting* setting) { motion_ = setting; }

    // The recurrence itself, which the editor goes on changing: copy it to keep it.
    std::shared_ptr<Recurrence> recurrence() const { return recurrence_; }
    platform::Value objectValue() const { return platform::Value(recurrence_); }
    // Shows a copy of a recurrence; any other value shows and holds a new
    // one (00:00 any day), so that what shows is what the editor holds.
    void setObjectValue(const platform::Value& value);

    QMenu* menu() const { return menu_.get(); }
    QAction* dayKindAction(Recurrence::DayKind kind) const;
    QAction* anyMonthAction() const { return anyMonth_; }
    // The actions whose submenus hold the grids.
    QAction* daysOfTheWeekAction() const;
    QAction* daysOfTheMonthAction() const;
    QAction* monthsAction() const;
    platform::ui::ToggleGrid* dayOfTheWeekPicker() const { return weekdayGrid_; }
    platform::ui::ToggleGrid* dayOfTheMonthPicker() const { return monthDayGrid_; }
    platform::ui::ToggleGrid* monthPicker() const { return monthGrid_; }

signals:
    // The user changed the recurrence.
    void changed();

private:
    void makeGrids();
    QMenu* makeGridMenu(const QString& title, platform::ui::ToggleGrid* grid);
    void populateMenu();
    QAction* addChoice(const QString& title, bool indented);
    void chooseDayKind(quint64 kind);
    void chooseFromDayGrid(platform::ui::ToggleGrid* grid, int cell);
    void chooseAnyMonth();
    void chooseMonths(int cell);
    // Shows a choice in `grid` made without pointer or keyboard, then closes the menu.
    void confirmUnseenChoice(platform::ui::ToggleGrid* grid, int cell);
    void updateTime();
    void showRecurrence();
    void showDays();
    void showMonths();
    void finishChoice();

    std::shared_ptr<Recurrence> recurrence_;
    QPointer<QToolButton> popUp_;
    QPointer<QTimeEdit> timePicker_;
    QPointer<const platform::ui::MotionSetting> motion_;
    bool allowsMonths_ = false;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QMenu> weekdayMenu_;
    std::unique_ptr<QMenu> monthDayMenu_;
    std::unique_ptr<QMenu> monthMenu_;
    platform::ui::ToggleGrid* weekdayGrid_ = nullptr;
    platform::ui::ToggleGrid* monthDayGrid_ = nullptr;
    platform::ui::ToggleGrid* monthGrid_ = nullptr;
    // Made anew with each menu; null without months.
    QAction* anyMonth_ = nullptr;
    QList<QAction*> dayKinds_;
};
