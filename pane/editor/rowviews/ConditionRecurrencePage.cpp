/*
 * Connects the row's state to a recurrence editor that drives this page's menu button and time
 * field. fill() hands the stored value to the editor and stores what the editor made of it; later
 * changes in the editor are stored and then announced.
 */
#include "pane/editor/rowviews/ConditionRecurrencePage.h"

#include "pane/editor/recurrence/RecurrenceEditorController.h"

#include <QTimeEdit>
#include <QToolButton>

using Editor = ComVantorel_FerloRecurrenceEditorController;

ComVantorel_FerloConditionRecurrencePage::ComVantorel_FerloConditionRecurrencePage(State& state, QWidget* parent)
    : ComVantorel_FerloConditionValuePage(name, state, parent), popUp_(new QToolButton()), timePicker_(new QTimeEdit())
{
    popUp_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    popUp_->setPopupMode(QToolButton::InstantPopup);
    layOut({popUp_, timePicker_}, false);
}

void ComVantorel_FerloConditionRecurrencePage::fill()
{
    // fill() runs again for later values, so the editor is built and connected once and then
    // reused.
    if (!editor_) {
        editor_ = new Editor(this);
        editor_->setAllowsMonths(true);
        editor_->setMotionSetting(pickers_.motion);
        editor_->setPopUp(popUp_);
        editor_->setTimePicker(timePicker_);
        connect(editor_, &Editor::changed, this, [this] {
            store();
            announce();
        });
    }
    editor_->setObjectValue(state_.recurrence);
    // Stored without announce(), since showing a value is not an edit.
    store();
}

void ComVantorel_FerloConditionRecurrencePage::store()
{
    // The state gets its own copy of the editor's recurrence, not a pointer to it.
    state_.recurrence = platform::Value(std::make_shared<Editor::Recurrence>(*editor_->recurrence()));
}

QString ComVantorel_FerloConditionRecurrencePage::valueText() const
{
    return popUp_->toolTip() + QLatin1Char(' ') + timePicker_->text();
}

void ComVantorel_FerloConditionRecurrencePage::nameControls(const QString& rowTitle)
{
    popUp_->setAccessibleName(controlName(tr("Days"), rowTitle));
    timePicker_->setAccessibleName(controlName(tr("Time of day"), rowTitle));
}
