#include "pane/editor/recurrence/RecurrenceEditorController.h"

#include "platform/ui/MotionSetting.h"
#include "platform/ui/ToggleGrid.h"

#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolButton>
#include <QWidgetAction>

using platform::IndexSet;
using platform::ui::ToggleGrid;
using Editor = ComVantorel_FerloRecurrenceEditorController;

namespace {

constexpr int weekLength = 7;
// The Gregorian calendar's longest month.
constexpr int monthDayCount = 31;
constexpr int monthCount = 12;
constexpr int monthColumns = 3;

// The set's members that are cells of a grid of `count`, as cell indexes.
QList<int> cellsOf(const IndexSet& set, int count)
{
    QList<int> cells;
    for (IndexSet::Index number : set.intersectedWith(1, IndexSet::Index(count)).indexes())
        cells.append(int(number) - 1);
    return cells;
}

IndexSet numbersOf(const QList<int>& cells)
{
    std::vector<IndexSet::Index> numbers;
    for (int cell : cells)
        numbers.push_back(IndexSet::Index(cell) + 1);
    return IndexSet(numbers);
}

// The grid's item reads in the singular for exactly one choice and is on
// for any.
void showGridItem(QAction* item, int chosen, const QString& one, const QString& several)
{
    item->setText(chosen == 1 ? one : several);
    item->setChecked(chosen > 0);
}

} // namespace

Editor::ComVantorel_FerloRecurrenceEditorController(QObject* parent)
    : QObject(parent), recurrence_(Recurrence::timeRecurrence()), menu_(std::make_unique<QMenu>())
{
    makeGrids();
    populateMenu();
}

Editor::~ComVantorel_FerloRecurrenceEditorController()
{
    if (popUp_)
        popUp_->setMenu(nullptr);
}

Qt::DayOfWeek Editor::qtDayOfWeek(qint64 recurrenceWeekday)
{
    const qint64 sundayBased = ((recurrenceWeekday - 1) % weekLength + weekLength) % weekLength;
    return sundayBased == 0 ? Qt::Sunday : Qt::DayOfWeek(sundayBased);
}

qint64 Editor::recurrenceWeekday(Qt::DayOfWeek day)
{
    return qint64(day) % weekLength + 1;
}

void Editor::makeGrids()
{
    const QLocale locale;
    QStringList weekdays, weekdayNames, monthDays, monthDayNames, months, monthNames;
    for (qint64 weekday = 1; weekday <= weekLength; ++weekday) {
        weekdays << locale.standaloneDayName(qtDayOfWeek(weekday), QLocale::ShortFormat);
        weekdayNames << locale.standaloneDayName(qtDayOfWeek(weekday), QLocale::LongFormat);
    }
    for (int day = 1; day <= monthDayCount; ++day) {
        monthDays << QString::number(day);
        monthDayNames << tr("Day %1").arg(day);
    }
    for (int month = 1; month <= monthCount; ++month) {
        months << locale.standaloneMonthName(month, QLocale::ShortFormat);
        monthNames << locale.standaloneMonthName(month, QLocale::LongFormat);
    }
    weekdayGrid_ = new ToggleGrid(weekdays, weekLength);
    weekdayGrid_->setAccessibleNames(weekdayNames);
    monthDayGrid_ = new ToggleGrid(monthDays, weekLength);
    monthDayGrid_->setAccessibleNames(monthDayNames);
    monthGrid_ = new ToggleGrid(months, monthColumns);
    monthGrid_->setAccessibleNames(monthNames);
    connect(weekdayGrid_, &ToggleGrid::toggled, this, [this](int cell) { chooseFromDayGrid(weekdayGrid_, cell); });
    connect(monthDayGrid_, &ToggleGrid::toggled, this, [this](int cell) { chooseFromDayGrid(monthDayGrid_, cell); });
    connect(monthGrid_, &ToggleGrid::toggled, this, &Editor::chooseMonths);
    weekdayMenu_.reset(makeGridMenu(tr("days of the week"), weekdayGrid_));
    monthDayMenu_.reset(makeGridMenu(tr("days of the month"), monthDayGrid_));
    monthMenu_.reset(makeGridMenu(tr("months"), monthGrid_));
}

QMenu* Editor::makeGridMenu(const QString& title, ToggleGrid* grid)
{
    auto* menu = new QMenu(title);
    menu->menuAction()->setCheckable(true);
    // The action owns the grid, and this editor the action, so that both
    // outlive every rebuild of the menu.
    auto* item = new QWidgetAction(this);
    item->setDefaultWidget(grid);
    menu->addAction(item);
    // A menu opened with the keyboard makes its first item current without
    // focusing the item's view: the grid takes the focus itself, so that the
    // arrows and Space work its buttons.
    connect(item, &QAction::hovered, grid, [grid] {
        if (grid->isVisible() && !grid->isAncestorOf(grid->window()->focusWidget()))
            grid->setFocus(Qt::TabFocusReason);
    });
    return menu;
}

QAction* Editor::addChoice(const QString& title, bool indented)
{
    // A menu has no indentation of its own: the room before the title shows
    // that the choice belongs under its header.
    QAction* choice = menu_->addAction(indented ? QStringLiteral("   ") + title : title);
    choice->setCheckable(true);
    return choice;
}

void Editor::populateMenu()
{
    menu_->clear();
    dayKinds_.clear();
    anyMonth_ = nullptr;
    if (allowsMonths_)
        menu_->addAction(tr("Days"))->setEnabled(false);
    const std::pair<Recurrence::DayKind, QString> kinds[] = {
        {Recurrence::AnyDay, tr("any day")},
        {Recurrence::Weekday, tr("on a weekday")},
        {Recurrence::Weekend, tr("on a weekend")},
    };
    for (const auto& [kind, title] : kinds) {
        QAction* choice = addChoice(title, allowsMonths_);
        choice->setData(QVariant::fromValue(quint64(kind)));
        connect(choice, &QAction::triggered, this, [this, kind = kind] { chooseDayKind(kind); });
        dayKinds_.append(choice);
    }
    menu_->addMenu(weekdayMenu_.get());
    menu_->addMenu(monthDayMenu_.get());
    if (allowsMonths_) {
        menu_->addSeparator();
        menu_->addAction(tr("Months"))->setEnabled(false);
        anyMonth_ = addChoice(tr("any month"), true);
        connect(anyMonth_, &QAction::triggered, this, &Editor::chooseAnyMonth);
        menu_->addMenu(monthMenu_.get());
    }
    showRecurrence();
}

QAction* Editor::dayKindAction(Recurrence::DayKind kind) const
{
    for (QAction* choice : dayKinds_)
        if (choice->data().toULongLong() == quint64(kind))
            return choice;
    return nullptr;
}

QAction* Editor::daysOfTheWeekAction() const
{
    return weekdayMenu_->menuAction();
}

QAction* Editor::daysOfTheMonthAction() const
{
    return monthDayMenu_->menuAction();
}

QAction* Editor::monthsAction() const
{
    return monthMenu_->menuAction();
}

void Editor::setPopUp(QToolButton* popUp)
{
    if (popUp_ && popUp_ != popUp)
        popUp_->setMenu(nullptr);
    popUp_ = popUp;
    if (popUp_) {
        popUp_->setMenu(menu_.get());
        popUp_->setPopupMode(QToolButton::InstantPopup);
    }
    showRecurrence();
}

void Editor::setTimePicker(QTimeEdit* timePicker)
{
    if (timePicker_)
        disconnect(timePicker_, nullptr, this, nullptr);
    timePicker_ = timePicker;
    if (timePicker_) {
        // A recurrence fires on a whole minute: the locale's short time, without seconds.
        timePicker_->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat).remove(QStringLiteral(":ss")));
        connect(timePicker_, &QTimeEdit::timeChanged, this, &Editor::updateTime);
    }
    showRecurrence();
}

void Editor::setAllowsMonths(bool allowsMonths)
{
    if (allowsMonths_ == allowsMonths)
        return;
    allowsMonths_ = allowsMonths;
    populateMenu();
}

void Editor::setObjectValue(const platform::Value& value)
{
    const std::shared_ptr<Recurrence> given = value.as<Recurrence>();
    // Whatever was shown before goes: the controls hold this value alone.
    recurrence_ = given ? std::make_shared<Recurrence>(*given) : Recurrence::timeRecurrence();
    showRecurrence();
}

void Editor::chooseDayKind(quint64 kind)
{
    recurrence_->setDay(kind);
    recurrence_->setDaysOfTheWeek({});
    recurrence_->setDaysOfTheMonth({});
    finishChoice();
}

void Editor::chooseFromDayGrid(ToggleGrid* grid, int cell)
{
    const IndexSet chosen = numbersOf(grid->selectedIndexes());
    recurrence_->setDaysOfTheWeek(grid == weekdayGrid_ ? chosen : IndexSet());
    recurrence_->setDaysOfTheMonth(grid == monthDayGrid_ ? chosen : IndexSet());
    finishChoice();
    confirmUnseenChoice(grid, cell);
}

void Editor::chooseAnyMonth()
{
    recurrence_->setMonths({});
    finishChoice();
}

void Editor::chooseMonths(int cell)
{
    recurrence_->setMonths(numbersOf(monthGrid_->selectedIndexes()));
    finishChoice();
    confirmUnseenChoice(monthGrid_, cell);
}

void Editor::confirmUnseenChoice(ToggleGrid* grid, int cell)
{
    // A click or a key in the grid is seen where it is made; a press that
    // came from elsewhere gets a flicker of its cell, and the menu closes.
    if (grid->receivedMouseDown() || grid->keyCell())
        return;
    const auto closeMenu = [this] {
        for (QMenu* open : {weekdayMenu_.get(), monthDayMenu_.get(), monthMenu_.get(), menu_.get()})
            open->hide();
    };
    if (platform::ui::MotionSetting::animates(motion_))
        grid->flickerCell(cell, closeMenu);
    else
        closeMenu();
}

void Editor::updateTime()
{
    const QTime time = timePicker_->time();
    recurrence_->setHour(time.hour());
    recurrence_->setMinute(time.minute());
    // The time decides when the condition fires: the row's preview must know.
    emit changed();
}

void Editor::finishChoice()
{
    showRecurrence();
    emit changed();
}

void Editor::showRecurrence()
{
    showDays();
    showMonths();
    if (timePicker_) {
        const QSignalBlocker quiet(timePicker_);
        timePicker_->setTime(QTime(int(recurrence_->hour()), int(recurrence_->minute())));
    }
    if (popUp_) {
        const QString words = recurrence_->displayString();
        // "on the 1st & 15th": a lone ampersand would mark a shortcut key instead.
        popUp_->setText(QString(words).replace(QLatin1Char('&'), QStringLiteral("&&")));
        popUp_->setToolTip(words);
    }
}

void Editor::showDays()
{
    // Every cell from the last value goes first: the grids show this one alone.
    weekdayGrid_->clearSelection();
    monthDayGrid_->clearSelection();
    const QList<int> monthDays = cellsOf(recurrence_->daysOfTheMonth(), monthDayCount);
    const QList<int> weekdays = monthDays.isEmpty() ? cellsOf(recurrence_->daysOfTheWeek(), weekLength) : QList<int>();
    monthDayGrid_->setSelectedIndexes(monthDays);
    weekdayGrid_->setSelectedIndexes(weekdays);
    const bool byKind = monthDays.isEmpty() && weekdays.isEmpty();
    for (QAction* choice : dayKinds_)
        choice->setChecked(byKind && choice->data().toULongLong() == recurrence_->day());
    showGridItem(daysOfTheWeekAction(), int(weekdays.count()), tr("day of the week"), tr("days of the week"));
    showGridItem(daysOfTheMonthAction(), int(monthDays.count()), tr("day of the month"), tr("days of the month"));
}

void Editor::showMonths()
{
    monthGrid_->clearSelection();
    if (!anyMonth_)
        return;
    const QList<int> months = cellsOf(recurrence_->months(), monthCount);
    monthGrid_->setSelectedIndexes(months);
    showGridItem(monthsAction(), int(months.count()), tr("month"), tr("months"));
    anyMonth_->setChecked(months.isEmpty());
}
