/*
 * Puts an action's kind pop-up beside its value area and keeps both in step with the row's
 * controller. A kind the user picks goes through kindChosen() to enterKind(), which offers it to
 * the controller first and then has the value area show the controls for it. Edits in the value
 * area are already in the controller when edited() runs. Changes made elsewhere come in through
 * refresh(). On each of these paths nameControls() runs after the controls are filled, since the
 * title is read from what they show.
 */
#include "pane/editor/rowviews/ActionRowContent.h"

#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/MoveCopyOptionsController.h"
#include "pane/editor/rowviews/DisplayNotificationOptionsController.h"
#include "pane/editor/rowviews/OpenFileOptionsPanel.h"

#include "pane/editor/rows/ActionController.h"

#include "platform/ui/AlertService.h"
#include "platform/ui/ComboBoxMenuAdapter.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QHBoxLayout>
#include <QSignalBlocker>

using Adapter = platform::ui::ComboBoxMenuAdapter;
using ActionController = ComVantorel_FerloActionController;

ComVantorel_FerloActionRowContent* ComVantorel_FerloActionRowContent::create(ComVantorel_FerloActionController& controller,
                                                                             QWidget* parent)
{
    return new ComVantorel_FerloActionRowContent(controller, parent);
}

ComVantorel_FerloActionRowContent::ComVantorel_FerloActionRowContent(ComVantorel_FerloActionController& controller,
                                                                     QWidget* parent)
    : ComVantorel_FerloRowContent(parent), row_(controller)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    kindPopUp_ = new QComboBox(this);
    kindPopUp_->setMaxVisibleItems(20);
    valueArea_ = new ComVantorel_FerloActionValueArea(row_, this);
    layout->addWidget(kindPopUp_);
    layout->addWidget(valueArea_, 1);
    connect(kindPopUp_, &QComboBox::currentIndexChanged, this, &ComVantorel_FerloActionRowContent::kindChosen);
    connect(valueArea_, &ComVantorel_FerloActionValueArea::edited, this, &ComVantorel_FerloActionRowContent::edited);
    // The value area starts on its blank page; this first pass fills it and the pop-up from the
    // controller.
    refresh();
}

platform::ui::MenuModel ComVantorel_FerloActionRowContent::kindMenu(const ComVantorel_FerloActionController& controller)
{
    platform::ui::MenuModel menu;
    // Each item carries the kind's name as its value, not its title, because refresh() and
    // enterKind() identify kinds by name.
    for (const ActionController::KindItem& item : controller.kindItems()) {
        if (item.separator)
            menu.addSeparator();
        else if (!item.hidden || item.name == controller.actionName())
            menu.addItem(item.title, item.name, item.enabled).toolTip = item.toolTip;
    }
    return menu;
}

void ComVantorel_FerloActionRowContent::refresh()
{
    Adapter::fill(*kindPopUp_, kindMenu(row_), row_.actionName());
    // The row's own kind shows even where the rest of the rule now rules
    // it out: the sheet's check on OK names the conflict.
    if (const int index = kindPopUp_->findData(row_.actionName()); index >= 0 && index != kindPopUp_->currentIndex()) {
        // Putting the row's own kind back is no choice by the user: without the blocker the index
        // change would run kindChosen().
        const QSignalBlocker block(kindPopUp_);
        kindPopUp_->setCurrentIndex(index);
    }
    valueArea_->showValue();
    // Kept as the starting point for the next enterKind(), which compares types to decide whether
    // the layout changed.
    shownValueType_ = row_.valueType();
    nameControls();
}

void ComVantorel_FerloActionRowContent::setAlertService(platform::ui::AlertService* alerts)
{
    // True while no service is held, so exchanging one service for another does not repeat the
    // notice. A row without a stored action gets none.
    const bool first = !alerts_;
    alerts_ = alerts;
    const auto& stored = row_.storedAction();
    if (!first || !alerts_ || !stored || row_.actionName() != keywordKindName)
        return;
    // After the sheet has come up, not over the half-built rows.
    QTimer::singleShot(0, this, [this] { warnAboutKeywords(); });
}

void ComVantorel_FerloActionRowContent::kindChosen()
{
    // "Add Keywords" is never taken anew (its item is disabled, saying why).
    enterKind(Adapter::selectedValue(*kindPopUp_).value_or(QVariant()).toString());
}

void ComVantorel_FerloActionRowContent::warnAboutKeywords()
{
    platform::ui::AlertRequest request{
        tr("The \"Add Keywords\" action is being phased out."),
        tr("Future versions of Ferlo will no longer have this feature. You should convert your rules to store keywords "
           "in other fields. More details on converting your rules as well as a downloadable conversion tool for your "
           "files are available on the Vantorel web site."),
        {tr("Go to Website"), tr("View Later")}};
    // Buttons count in the order listed above, so 0 is "Go to Website". The callback captures
    // nothing of the row and so does not depend on the row still existing when the answer comes.
    alerts_->ask(window(), request, [](int button) {
        if (button == 0)
            QDesktopServices::openUrl(QUrl(keywordHelpAddress));
    });
}

void ComVantorel_FerloActionRowContent::enterKind(const QString& name)
{
    // When the controller declines the kind, refresh() sets the pop-up back to the one it holds.
    if (!row_.selectKind(name))
        return refresh();
    // Another value type may show other controls on the same page (a
    // script's pop-up, a pattern field for other tokens): the row is laid
    // out and chained for Tab anew.
    const QString before = valueArea_->pageName();
    // The old page and type have to be read before showValue() replaces them. From a shell script
    // to JavaScript the page stays "Script", so only the type tells that the layout changed.
    const QString formerType = shownValueType_;
    valueArea_->showValue();
    shownValueType_ = row_.valueType();
    nameControls();
    if (valueArea_->pageName() != before || shownValueType_ != formerType)
        emit layoutChanged();
    emit changed();
}

// Renames before announcing, so that whoever handles changed() finds names that quote the new
// value.
void ComVantorel_FerloActionRowContent::edited()
{
    nameControls();
    emit changed();
}

// The panels' changed() is passed straight on without renaming the controls, since the title
// quotes the kind and the value but none of the options.
QWidget* ComVantorel_FerloActionRowContent::createOptionsPanel(QWidget* parent) const
{
    QWidget* panel = nullptr;
    switch (row_.optionsPanel()) {
    case ActionController::OptionsPanel::moveCopy: {
        auto* moveCopy = new ComVantorel_FerloMoveCopyOptionsController(row_.options(), row_.moveCopyShape(), parent);
        connect(moveCopy, &ComVantorel_FerloMoveCopyOptionsController::changed, this, &ComVantorel_FerloActionRowContent::changed);
        panel = moveCopy;
        break;
    }
    case ActionController::OptionsPanel::openFile: {
        auto* openFile = new ComVantorel_FerloOpenFileOptionsPanel(row_.options(), parent);
        connect(openFile, &ComVantorel_FerloOpenFileOptionsPanel::changed, this, &ComVantorel_FerloActionRowContent::changed);
        panel = openFile;
        break;
    }
    case ActionController::OptionsPanel::notification: {
        auto* notification = new ComVantorel_FerloDisplayNotificationOptionsController(row_.options(), parent);
        // Taken from the value area's context as it is now, so the context has to be set before
        // the panel is made.
        notification->setSoundPlayer(valueArea_->pickerContext().sounds);
        notification->setPanelRunner(valueArea_->pickerContext().runPanel);
        connect(notification, &ComVantorel_FerloDisplayNotificationOptionsController::changed, this,
                &ComVantorel_FerloActionRowContent::changed);
        panel = notification;
        break;
    }
    case ActionController::OptionsPanel::none:
        break;
    }
    return panel;
}

QString ComVantorel_FerloActionRowContent::rowTitle() const
{
    QStringList words{kindPopUp_->currentText(), valueArea_->valueText()};
    // Qt compares null and empty strings as equal, so this drops both: "Reveal" without a value
    // reads "Reveal", with no trailing space.
    words.removeAll(QString());
    return words.join(QLatin1Char(' '));
}

void ComVantorel_FerloActionRowContent::nameControls()
{
    const QString title = rowTitle();
    kindPopUp_->setAccessibleName(tr("Action: %1").arg(title));
    valueArea_->setRowTitle(title);
}
