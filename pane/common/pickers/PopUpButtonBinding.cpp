/*
 * Keeps a combo box or tool button in step with a pop-up controller. The controller's menuChanged
 * leads to show, which refills the widget; a user's choice travels back through choose, which
 * queues chooseItem. The binding is a child of its widget, while the controller may be destroyed
 * earlier and is therefore held by a QPointer.
 */
#include "pane/common/pickers/PopUpButtonBinding.h"

#include "pane/common/pickers/PopUpController.h"

#include "platform/ui/ComboBoxMenuAdapter.h"
#include "platform/ui/ToolButtonMenuAdapter.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QToolButton>

ComVantorel_FerloPopUpButtonBinding::ComVantorel_FerloPopUpButtonBinding(ComVantorel_FerloPopUpController& controller,
                                                                         QComboBox& comboBox)
    : QObject(&comboBox), controller_(&controller), comboBox_(&comboBox)
{
    comboBox.setIconSize(QSize(16, 16));
    // activated comes from user interaction, not from setCurrentIndex, so refilling the box in
    // show does not count as a choice.
    connect(&comboBox, &QComboBox::activated, this, [this](int row) {
        if (comboBox_)
            choose(comboBox_->itemData(row));
    });
    attach();
}

ComVantorel_FerloPopUpButtonBinding::ComVantorel_FerloPopUpButtonBinding(ComVantorel_FerloPopUpController& controller,
                                                                         QToolButton& button)
    : QObject(&button), controller_(&controller), toolButton_(&button)
{
    button.setIconSize(QSize(16, 16));
    attach();
}

void ComVantorel_FerloPopUpButtonBinding::attach()
{
    // Connected before setAttached, whose menu build emits menuChanged. The closing show covers a
    // controller that was already attached, where setAttached returns early.
    connect(controller_, &ComVantorel_FerloPopUpController::menuChanged, this,
            &ComVantorel_FerloPopUpButtonBinding::show);
    controller_->setAttached(true);
    show();
}

void ComVantorel_FerloPopUpButtonBinding::choose(const QVariant& tag)
{
    // With this as context, a queued choice is dropped if the binding is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, tag] {
            if (controller_)
                controller_->chooseItem(tag);
        },
        Qt::QueuedConnection);
}

ComVantorel_FerloPopUpButtonBinding::~ComVantorel_FerloPopUpButtonBinding()
{
    if (controller_)
        controller_->setAttached(false);
}

void ComVantorel_FerloPopUpButtonBinding::show()
{
    if (!controller_)
        return;
    const QVariant selected = controller_->selectedTag();
    if (toolButton_) {
        platform::ui::ToolButtonMenuAdapter::fill(*toolButton_, controller_->menu(), selected,
                                                  [this](const QVariant& tag) { choose(tag); });
        return;
    }
    if (!comboBox_)
        return;
    platform::ui::ComboBoxMenuAdapter::fill(*comboBox_, controller_->menu(), selected);
    // The none item is disabled yet shown selected; no selection shows none.
    if (!selected.isValid() || !platform::ui::ComboBoxMenuAdapter::select(*comboBox_, selected)) {
        // Without the blocker, clearing the index could emit currentIndexChanged although the user
        // chose nothing.
        const QSignalBlocker blocker(comboBox_);
        comboBox_->setCurrentIndex(-1);
    }
    comboBox_->setToolTip(controller_->toolTip());
}
