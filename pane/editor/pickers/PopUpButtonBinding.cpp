#include "pane/editor/pickers/PopUpButtonBinding.h"

#include "pane/editor/pickers/PopUpController.h"

#include "platform/ui/ComboBoxMenuAdapter.h"

#include <QComboBox>
#include <QSignalBlocker>

ComVantorel_FerloPopUpButtonBinding::ComVantorel_FerloPopUpButtonBinding(ComVantorel_FerloPopUpController& controller,
                                                                         QComboBox& comboBox)
    : QObject(&comboBox), controller_(&controller), comboBox_(&comboBox)
{
    comboBox.setIconSize(QSize(16, 16));
    connect(&controller, &ComVantorel_FerloPopUpController::menuChanged, this,
            &ComVantorel_FerloPopUpButtonBinding::show);
    // Queued: the chosen command may run a modal panel, which must not start
    // inside the combo box's own popup handling.
    connect(
        &comboBox, &QComboBox::activated, this,
        [this](int row) {
            if (controller_ && comboBox_)
                controller_->chooseItem(comboBox_->itemData(row));
        },
        Qt::QueuedConnection);
    controller.setAttached(true);
    show();
}

ComVantorel_FerloPopUpButtonBinding::~ComVantorel_FerloPopUpButtonBinding()
{
    if (controller_)
        controller_->setAttached(false);
}

void ComVantorel_FerloPopUpButtonBinding::show()
{
    if (!controller_ || !comboBox_)
        return;
    const QVariant selected = controller_->selectedTag();
    platform::ui::ComboBoxMenuAdapter::fill(*comboBox_, controller_->menu(), selected);
    // The none item is disabled yet shown selected; no selection shows none.
    if (!selected.isValid() || !platform::ui::ComboBoxMenuAdapter::select(*comboBox_, selected)) {
        const QSignalBlocker blocker(comboBox_);
        comboBox_->setCurrentIndex(-1);
    }
    comboBox_->setToolTip(controller_->toolTip());
}
