/*
 * Builds the notification sheet on first use, fills it from the preference domain, and writes the
 * choices back when it is confirmed. A run opens the sheet at once and asks the helper about Growl
 * in the background; a yes shows the destination pop-up if the sheet is still open. OK and Cancel
 * close the sheet with a result, and its finished signal leads to end(), which stores and then
 * calls the completion. The check boxes are matched to the category names by position.
 */
#include "pane/shell/NotificationOptionsController.h"

#include "model/filesui/HelpBook.h"
#include "pane/shell/HelperConnection.h"
#include "pane/shell/Pref.h"
#include "platform/ui/SheetDialog.h"
#include "platform/core/PreferenceDomain.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

ComVantorel_FerloNotificationOptionsController::ComVantorel_FerloNotificationOptionsController(
    ComVantorel_FerloPref& pref, QObject* parent)
    : QObject(parent), pref_(pref)
{
}

ComVantorel_FerloNotificationOptionsController::~ComVantorel_FerloNotificationOptionsController()
{
    // The sheet is held by a QPointer, so this deletes nothing when the sheet was already
    // destroyed elsewhere.
    delete sheet_;
}

void ComVantorel_FerloNotificationOptionsController::makeSheet(QWidget* window)
{
    sheet_ = ComVantorel_FerloSheetDialog::make(window, QStringLiteral("FerloNotificationOptions"),
                                                tr("Notifications"));
    auto* layout = new QVBoxLayout(sheet_);

    auto* destination = new QFormLayout();
    destinationPopUp_ = new QComboBox();
    destinationPopUp_->addItem(tr("Desktop notifications"), notificationCenterTag);
    destinationPopUp_->addItem(tr("Growl"), growlTag);
    destinationLabel_ = new QLabel(tr("Show &notifications with:"));
    destinationLabel_->setBuddy(destinationPopUp_);
    destination->addRow(destinationLabel_, destinationPopUp_);
    layout->addLayout(destination);

    auto* kinds = new QGroupBox(tr("Notify me about"));
    auto* kindsLayout = new QVBoxLayout(kinds);
    errorCheckbox_ = new QCheckBox(tr("&Errors"));
    fileEventCheckbox_ = new QCheckBox(tr("&Files handled by rules"));
    trashEventCheckbox_ = new QCheckBox(tr("&Trash clean-ups"));
    for (QCheckBox* box : categoryCheckboxes())
        kindsLayout->addWidget(box);
    layout->addWidget(kinds);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ComVantorel_FerloNotificationOptionsController::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &ComVantorel_FerloNotificationOptionsController::cancel);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &ComVantorel_FerloNotificationOptionsController::help);
    connect(destinationPopUp_, &QComboBox::activated, this,
            &ComVantorel_FerloNotificationOptionsController::updateNotificationDestination);
    // finished is also emitted when the dialog is dismissed without its buttons, for instance with
    // Escape, so storing hangs on this one signal rather than on confirm().
    connect(sheet_, &QDialog::finished, this, [this](int result) { end(result == QDialog::Accepted); });
}

QList<QCheckBox*> ComVantorel_FerloNotificationOptionsController::categoryCheckboxes() const
{
    // The order must match the static categories list, since showCategories() and end() pair box i
    // with name i: box 1, for files, stands for "File Event".
    return {errorCheckbox_, fileEventCheckbox_, trashEventCheckbox_};
}

void ComVantorel_FerloNotificationOptionsController::run()
{
    runWithCompletionBlock({});
}

void ComVantorel_FerloNotificationOptionsController::runWithCompletionBlock(Completion completion)
{
    completion_ = std::move(completion);
    ended_ = false;
    QWidget* window = pref_.tabView() ? pref_.tabView()->window() : nullptr;
    if (!sheet_)
        makeSheet(window);
    showDestination(false);
    showCategories();
    sheet_->open();
    // Set before the question, so that an answer given at once can still clear it. The QPointer
    // guards the callback, as the controller may be gone before the answer comes.
    askingNotifier_ = true;
    QPointer<ComVantorel_FerloNotificationOptionsController> self(this);
    pref_.helperConnection().askFlag(ComVantorel_FerloHelperConnection::notifierProxy(),
                                     QStringLiteral("isGrowlInstalled"), growlQuestionTimeoutMs,
                                     [self](std::optional<bool> installed) {
                                         if (!self)
                                             return;
                                         self->askingNotifier_ = false;
                                         // No answer counts as no. A sheet closed meanwhile is
                                         // left alone.
                                         if (installed.value_or(false) && self->sheet_ && self->sheet_->isVisible())
                                             self->showDestination(true);
                                     });
}

void ComVantorel_FerloNotificationOptionsController::showDestination(bool growlInstalled)
{
    destinationLabel_->setVisible(growlInstalled);
    destinationPopUp_->setVisible(growlInstalled);
    // Growl is chosen only when it is installed and the key holds something other than a non-zero
    // number: 0 gives Growl, 1 or an absent key gives the desktop.
    int tag = notificationCenterTag;
    if (growlInstalled) {
        const platform::Value ignoreGrowl = pref_.domain().value(ignoreGrowlKey);
        if (!ignoreGrowl.isNull() && !(ignoreGrowl.isNumber() && ignoreGrowl.toBool()))
            tag = growlTag;
    }
    destinationPopUp_->setCurrentIndex(destinationPopUp_->findData(tag));
    // activated fires for the user's choices only, not for setCurrentIndex(), so the boxes are
    // brought into line by hand.
    updateNotificationDestination();
}

void ComVantorel_FerloNotificationOptionsController::showCategories()
{
    const platform::Value stored = pref_.domain().value(notificationCategoriesKey);
    if (stored.isNull()) {
        for (QCheckBox* box : categoryCheckboxes())
            box->setChecked(true);
        return;
    }
    if (!stored.isArray())
        return;
    const platform::Array names = stored.toArray();
    const QList<QCheckBox*> boxes = categoryCheckboxes();
    for (qsizetype i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(names.contains(platform::Value(categories.at(i))));
}

void ComVantorel_FerloNotificationOptionsController::updateNotificationDestination()
{
    const bool desktop = destinationPopUp_->currentData().toInt() == notificationCenterTag;
    for (QCheckBox* box : categoryCheckboxes())
        box->setEnabled(desktop);
}

void ComVantorel_FerloNotificationOptionsController::help()
{
    openHelpAnchor(helpAnchor);
}

void ComVantorel_FerloNotificationOptionsController::confirm()
{
    if (sheet_)
        sheet_->done(QDialog::Accepted);
}

void ComVantorel_FerloNotificationOptionsController::cancel()
{
    if (sheet_)
        sheet_->done(QDialog::Rejected);
}

void ComVantorel_FerloNotificationOptionsController::end(bool confirmed)
{
    // Lets one run store and complete once; runWithCompletionBlock() clears the flag for the next.
    if (ended_)
        return;
    ended_ = true;
    if (confirmed) {
        platform::PreferenceDomain& domain = pref_.domain();
        const bool desktop = destinationPopUp_->currentData().toInt() == notificationCenterTag;
        domain.setValue(ignoreGrowlKey, desktop ? 1 : 0);
        platform::Array ticked;
        const QList<QCheckBox*> boxes = categoryCheckboxes();
        // isChecked() is read whether or not the box is enabled, so ticks survive a choice of
        // Growl. With errors and trash ticked the array is "Error", "Trash Event".
        for (qsizetype i = 0; i < boxes.size(); ++i)
            if (boxes[i]->isChecked())
                ticked.append(categories.at(i));
        domain.setValue(notificationCategoriesKey, ticked);
        domain.synchronize();
    }
    // The member is emptied before the call, so the completion may start a new run with its own
    // completion without that one being wiped afterwards.
    if (completion_)
        std::exchange(completion_, {})(this);
}
