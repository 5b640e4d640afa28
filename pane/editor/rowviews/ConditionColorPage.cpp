/*
 * Ties a colour label picker to the condition's state: fill() puts the stored label into the
 * picker, and a change in the picker stores the new label and announces it.
 */
#include "pane/editor/rowviews/ConditionColorPage.h"

#include "platform/ui/ColorLabelPicker.h"

ComVantorel_FerloConditionColorPage::ComVantorel_FerloConditionColorPage(State& state, QWidget* parent)
    : ComVantorel_FerloConditionValuePage(name, state, parent), picker_(new platform::ui::ColorLabelPicker())
{
    layOut({picker_}, false);
    connect(picker_, &platform::ui::ColorLabelPicker::valueChanged, this, [this](int label) {
        state_.color = platform::Value(label);
        announce();
    });
}

void ComVantorel_FerloConditionColorPage::fill()
{
    picker_->setValue(int(state_.color.toInteger()));
    // Read back so that the state holds the label shown, even when the picker did not take the
    // stored number as given.
    state_.color = platform::Value(picker_->value());
}

QString ComVantorel_FerloConditionColorPage::valueText() const
{
    return picker_->accessibleDescription();
}

void ComVantorel_FerloConditionColorPage::nameControls(const QString& rowTitle)
{
    picker_->setAccessibleName(controlName(tr("Value"), rowTitle));
}
