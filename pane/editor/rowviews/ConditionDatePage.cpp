/*
 * Edits a date condition through a pop-up of choices and a date field that shows for a specific
 * date. fill() builds the menu, settles the date and then calls readChoice(), which turns the
 * selected item into the state's choice and lets updatePicker() show or hide the field. User
 * changes take the same path through the pop-up's signal, while edits in the field write the date
 * directly. The filling_ flag marks changes made by code, so that they do not move the keyboard
 * focus.
 */
#include "pane/editor/rowviews/ConditionDatePage.h"

#include "model/rules/ConditionTokens.h"
#include "pane/editor/rowviews/ConditionMenus.h"
#include "platform/ui/ComboBoxMenuAdapter.h"
#include "platform/ui/SharedWidthComboBox.h"

#include <QDateTimeEdit>

#include <cmath>

using Adapter = platform::ui::ComboBoxMenuAdapter;
using Menus = ComVantorel_FerloConditionMenus;

namespace {

QDateTime dateTimeOf(const platform::Date& date)
{
    // Seconds from the reference date become seconds from 1970, then whole milliseconds: 90.25 s
    // after 1970 gives 90250.
    return QDateTime::fromMSecsSinceEpoch(
        qint64(std::llround((date.timeIntervalSinceReferenceDate() + platform::Date::unixEpochOffset) * 1000)));
}

platform::Date dateOf(const QDateTime& dateTime)
{
    // Whole seconds only, so 90250 ms comes back as 90 s.
    return platform::Date::fromUnixTime(double(dateTime.toSecsSinceEpoch()));
}

} // namespace

ComVantorel_FerloConditionDatePage::ComVantorel_FerloConditionDatePage(State& state, QWidget* parent)
    : ComVantorel_FerloConditionValuePage(name, state, parent), popUp_(new platform::ui::SharedWidthComboBox()),
      picker_(new QDateTimeEdit())
{
    picker_->setCalendarPopup(true);
    layOut({popUp_, picker_}, false);
    connect(popUp_, &QComboBox::currentIndexChanged, this, &ComVantorel_FerloConditionDatePage::readChoice);
    connect(popUp_, &platform::ui::SharedWidthComboBox::aboutToChoose, this,
            &ComVantorel_FerloConditionDatePage::fillPopUp);
    connect(picker_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& dateTime) {
        state_.date = dateOf(dateTime);
        announce();
    });
}

void ComVantorel_FerloConditionDatePage::fill()
{
    fillPopUp();
    // A new date starts at the present minute, as the picker shows it.
    if (state_.date.timeIntervalSinceReferenceDate() == 0) {
        QDateTime now = QDateTime::currentDateTime();
        // Drops seconds and milliseconds: 14:37:52 becomes 14:37:00.
        now.setTime(QTime(now.time().hour(), now.time().minute()));
        state_.date = dateOf(now);
    }
    picker_->setDateTime(dateTimeOf(state_.date));
    // Read back because the picker keeps dates within its own range and dateOf() drops fractions
    // of a second; the state then agrees with the field.
    state_.date = dateOf(picker_->dateTime());
    // Called directly, so that state and field follow the choice even if filling the pop-up left
    // its index unchanged.
    readChoice();
}

void ComVantorel_FerloConditionDatePage::customTokensChanged()
{
    fillPopUp();
}

void ComVantorel_FerloConditionDatePage::fillPopUp()
{
    // The earlier value is put back at the end rather than false, so a refill inside a longer fill
    // does not end that fill's protection.
    const bool wasFilling = std::exchange(filling_, true);
    const QList<platform::ObjectPtr> tokensBefore
        = pickers_.customTokensBefore ? pickers_.customTokensBefore(this) : QList<platform::ObjectPtr>();
    Adapter::fill(*popUp_, Menus::dateMenu(context_, state_, tokensBefore), Menus::dateValue(state_));
    filling_ = wasFilling;
}

void ComVantorel_FerloConditionDatePage::readChoice()
{
    // With nothing selected the value is invalid and its string empty, so no branch below applies
    // and the stored choice stays.
    const QVariant selected = Adapter::selectedValue(*popUp_).value_or(QVariant());
    const QString choice = selected.toString();
    if (const platform::ObjectPtr token = Menus::tokenOfValue(selected)) {
        // The token picked again keeps the proxy the rule was read with.
        if (state_.dateChoice != State::DateChoice::customToken || Menus::dateTokenRoot(state_) != token)
            state_.dateToken = platform::Value(ComVantorel_FerloConditionTokens::tokenForPredicates(token));
        state_.dateChoice = State::DateChoice::customToken;
    } else if (choice == Menus::specificDateValue) {
        state_.dateChoice = State::DateChoice::specificDate;
    } else if (choice == Menus::customTokenDateValue) {
        // This item stands for a token that could not be traced to its root, so dateToken is left
        // as it is.
        state_.dateChoice = State::DateChoice::customToken;
    } else if (!choice.isEmpty()) {
        state_.dateChoice = State::DateChoice::keyPath;
        state_.dateKeyPath = choice;
    }
    updatePicker();
    announce();
}

void ComVantorel_FerloConditionDatePage::updatePicker()
{
    const bool specific = state_.dateChoice == State::DateChoice::specificDate;
    // isHidden() tells the field's own setting, whereas isVisible() would also be false while a
    // parent is hidden. Returning here keeps shapeChanged() to real changes.
    if (!picker_->isHidden() == specific)
        return;
    picker_->setVisible(specific);
    // The focus moves to the field when the user picks "specific date", not when a stored
    // condition is loaded.
    if (specific && !filling_)
        picker_->setFocus(Qt::OtherFocusReason);
    emit shapeChanged();
}

QString ComVantorel_FerloConditionDatePage::valueText() const
{
    return !picker_->isHidden() ? picker_->text() : popUp_->currentText();
}

void ComVantorel_FerloConditionDatePage::nameControls(const QString& rowTitle)
{
    popUp_->setAccessibleName(controlName(tr("Date"), rowTitle));
    picker_->setAccessibleName(controlName(tr("Specific date"), rowTitle));
}
