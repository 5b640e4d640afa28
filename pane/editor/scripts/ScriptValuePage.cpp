/*
 * Shows and edits the script of one row with a pop-up, an edit button and popovers. The shell and
 * the JavaScript or AppleScript pop-ups are each built on first use; showScript() sets up the one
 * for the value's type and loads the value, and scriptValue() reads it back. Choices, typing and
 * attribute changes end in announce(), which is silent while showScript() fills the pop-up. The
 * attribute list observes its host, so wherever both are replaced or destroyed the list has to go
 * first.
 */
#include "pane/editor/scripts/ScriptValuePage.h"

#include "pane/editor/rows/ValueType.h"

#include "pane/common/pickers/PopUpButtonBinding.h"
#include "pane/editor/scripts/OSAScriptEditor.h"
#include "pane/editor/scripts/OSAScriptPopUpController.h"
#include "pane/editor/scripts/RowTokenListHost.h"
#include "pane/editor/scripts/TokenListController.h"
#include "pane/editor/scripts/ShellScriptPopUpController.h"
#include "pane/tokens/CustomTokenNotifier.h"

#include "model/scripts/CompiledOSAScript.h"
#include "platform/ui/Popover.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

// The wrapper is built on this name, both to make a source and to find the body in one, so the
// controller needs it before it gets a value.
QString handlerNameFor(bool isCriteria)
{
    return isCriteria ? QStringLiteral("ferloMatchFile") : QStringLiteral("ferloProcessFile");
}

} // namespace

ComVantorel_FerloScriptValuePage::ComVantorel_FerloScriptValuePage(QWidget* parent) : QWidget(parent)
{
    // The pop-ups are not made here; makePopUp() inserts them in front of the button later.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    editButton_ = new QToolButton(this);
    editButton_->setText(tr("Edit script"));
    layout->addWidget(editButton_);
    layout->addStretch(1);
    connect(editButton_, &QToolButton::clicked, this, &ComVantorel_FerloScriptValuePage::editScript);
}

ComVantorel_FerloScriptValuePage::~ComVantorel_FerloScriptValuePage()
{
    // The popovers belong to the window; their editors go with them.
    for (Picker* picker : {&osaPicker_, &shellPicker_})
        delete picker->popover.data();
    // The list observes its host's center: it goes before the host.
    delete tokenList_;
}

bool ComVantorel_FerloScriptValuePage::isShell() const
{
    // Every other type, an empty one included, is handled as an OSA script.
    return valueType_ == ComVantorel_FerloValueType::shellScript;
}

QComboBox* ComVantorel_FerloScriptValuePage::popUp() const
{
    return current().popUp;
}

platform::ui::Popover* ComVantorel_FerloScriptValuePage::editorPopover() const
{
    return current().popover;
}

void ComVantorel_FerloScriptValuePage::makePopUp(Picker& picker, ComVantorel_FerloScriptPopUpController* controller)
{
    using Controller = ComVantorel_FerloScriptPopUpController;
    picker.controller = controller;
    picker.popUp = new QComboBox(this);
    picker.popUp->setMaxVisibleItems(20);
    picker.popUp->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The cast relies on the constructor having installed a QHBoxLayout. Position 0 puts the
    // pop-up to the left of the edit button.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, picker.popUp);
    new ComVantorel_FerloPopUpButtonBinding(*controller, *picker.popUp);
    // The button is brought up to date before listeners hear of the change.
    connect(controller, &Controller::valueChosen, this, [this] {
        refreshEditButton();
        announce();
    });
    connect(controller, &Controller::optionsRequested, this, &ComVantorel_FerloScriptValuePage::editScript);
    connect(controller, &Controller::optionsDismissed, this, &ComVantorel_FerloScriptValuePage::closeEditor);
    connect(controller, &Controller::scriptEdited, this, &ComVantorel_FerloScriptValuePage::announce);
}

void ComVantorel_FerloScriptValuePage::setPickerContext(const ComVantorel_FerloPickerContext& context)
{
    context_ = context;
    // A pop-up that is not made yet is skipped; showScript() calls this function again after
    // making one.
    for (Picker* picker : {&osaPicker_, &shellPicker_}) {
        if (!picker->controller)
            continue;
        picker->controller->setPanelRunner(context_.runPanel);
        picker->controller->setPanelParent(context_.window);
    }
    if (osa_)
        osa_->setAlertService(context_.alerts);
    // A list keeps observing the notifier it was made on: a sheet's
    // notifier that arrives after it gets a list of its own, same entries.
    if (tokenHost_ && context_.tokenNotifier && &tokenHost_->tokenNotifier() != context_.tokenNotifier.data())
        makeTokenList();
    else if (tokenHost_)
        tokenHost_->setPickerContext(context_);
}

void ComVantorel_FerloScriptValuePage::makeTokenList()
{
    // The entries are saved before the old list is deleted and put into the new one. On the first
    // call there is no list and both stay empty.
    platform::Array inputs;
    platform::Array outputs;
    if (tokenList_) {
        inputs = tokenList_->inputAttributes();
        outputs = tokenList_->outputTokens();
    }
    // The list goes before its host: it observes the host's center.
    delete tokenList_;
    // Assigning the new host destroys the old one, which is why the list had to be deleted above.
    tokenHost_ = std::make_unique<ComVantorel_FerloRowTokenListHost>(this, context_);
    tokenList_ = new ComVantorel_FerloTokenListController(*tokenHost_);
    tokenList_->setObjectName(QStringLiteral("FerloScriptAttributes"));
    tokenList_->setScriptLanguage(osa_->languageName());
    tokenList_->setInputAttributes(inputs);
    tokenList_->setOutputTokens(outputs);
    // The controller holds a plain pointer to the list, so it must get the new one before it next
    // reads or shows attributes.
    osa_->setTokenListController(tokenList_);
    // Connected after the entries are set, so that moving them over does not count as an edit.
    connect(tokenList_, &ComVantorel_FerloTokenListController::listsChanged, this,
            &ComVantorel_FerloScriptValuePage::announce);
}

void ComVantorel_FerloScriptValuePage::makeOSAPopUp()
{
    osa_ = new ComVantorel_FerloOSAScriptPopUpController(this);
    // Its first default script is made with the pop-up: with a handler, so that
    // it compiles, and the body a condition or an action starts with.
    osa_->setHandlerName(handlerNameFor(isCriteria_));
    osa_->setIsCriteria(isCriteria_);
    // osa_ has to exist before makeTokenList(), which reads its language and hands it the list.
    makePopUp(osaPicker_, osa_);
    makeTokenList();
    connect(osa_, &ComVantorel_FerloOSAScriptPopUpController::attributesRequested, this,
            &ComVantorel_FerloScriptValuePage::showAttributes);
}

void ComVantorel_FerloScriptValuePage::showScript(const QString& valueType, bool isCriteria,
                                                  const platform::Value& value)
{
    // An open editor belongs to the type shown before, so it closes before the type changes.
    if (valueType != valueType_)
        closeEditor();
    // Set ahead of everything below, since isShell() decides by it.
    valueType_ = valueType;
    isCriteria_ = isCriteria;
    if (isShell() && !shell_)
        makePopUp(shellPicker_, shell_ = new ComVantorel_FerloShellScriptPopUpController(this));
    else if (!isShell() && !osa_)
        makeOSAPopUp();
    // A controller made just now has no panel runner, parent window or alert service yet.
    setPickerContext(context_);
    const auto files = context_.scriptFiles ? context_.scriptFiles(valueType, isCriteria) : nullptr;
    if (isShell()) {
        shell_->setIsCriteria(isCriteria);
        shell_->linkToObjectList(files);
    } else {
        // Handler, use and language come before setObjectValue() below, which makes the default
        // script and cuts out the body with them.
        osa_->setHandlerName(handlerNameFor(isCriteria));
        osa_->setIsCriteria(isCriteria);
        // JavaScript and AppleScript share one controller, told apart only by this name.
        osa_->setLanguageName(valueType == ComVantorel_FerloValueType::appleScript ? ComVantorel_FerloCompiledOSAScript::appleScriptLanguageName()
                                                           : ComVantorel_FerloCompiledOSAScript::javaScriptLanguageName());
        tokenList_->setScriptLanguage(osa_->languageName());
        osa_->linkToObjectList(files);
    }
    // Loading a value is not an edit by the user, so announce() is muted until it is done.
    filling_ = true;
    current().controller->loadPopUp();
    current().controller->setObjectValue(value);
    filling_ = false;
    // The pop-up of the other kind is hidden, not deleted, and is used again when its type
    // returns.
    for (Picker* picker : {&osaPicker_, &shellPicker_})
        if (picker->popUp)
            picker->popUp->setVisible(picker == &current());
    refreshEditButton();
    // A pop-up made in this call has no accessible name yet.
    setRowTitle(rowTitle_);
}

platform::Value ComVantorel_FerloScriptValuePage::scriptValue()
{
    // A null value before the first showScript(), when there is no controller.
    return current().controller ? current().controller->scriptValue() : platform::Value();
}

QString ComVantorel_FerloScriptValuePage::valueText() const
{
    return popUp() ? popUp()->currentText() : QString();
}

void ComVantorel_FerloScriptValuePage::setRowTitle(const QString& rowTitle)
{
    rowTitle_ = rowTitle;
    if (popUp())
        popUp()->setAccessibleName(tr("Script: %1").arg(rowTitle));
    editButton_->setAccessibleName(tr("Edit script: %1").arg(rowTitle));
}

void ComVantorel_FerloScriptValuePage::editScript()
{
    // The button is disabled while its popover or attribute list is open, so a request that
    // arrives meanwhile opens nothing twice.
    if (valueType_.isEmpty() || !editButton_->isEnabled() || !window())
        return;
    // A script file has no text to edit here, so the button leads straight to its attributes.
    if (opensAttributes()) {
        runTokenList(editButton_, true);
        return;
    }
    Picker& picker = current();
    // Made once and kept for reopening. The editor is created without a parent and handed to the
    // popover.
    if (!picker.popover) {
        picker.popover = new platform::ui::Popover(window());
        picker.popover->setObjectName(QStringLiteral("FerloScriptEditor"));
        picker.popover->setAccessibleName(editButton_->accessibleName());
        picker.popover->setContent(picker.controller->embeddedView());
        // Enables the button again however the popover was closed.
        connect(picker.popover, &platform::ui::Popover::closed, this, [this] { editButton_->setEnabled(true); });
    }
    if (picker.popover->isOpen())
        return;
    editButton_->setEnabled(false);
    picker.popover->open(editButton_);
}

void ComVantorel_FerloScriptValuePage::closeEditor()
{
    // Looks at both kinds, because the open one may not belong to the type now shown.
    for (Picker* picker : {&osaPicker_, &shellPicker_})
        if (picker->popover && picker->popover->isOpen())
            picker->popover->dismiss();
}

void ComVantorel_FerloScriptValuePage::showAttributes()
{
    // Opens from the button inside the editor, so it needs an editor that still exists; shell
    // scripts have no attribute list.
    if (tokenList_ && !isShell() && osa_->editor())
        runTokenList(osa_->editor()->optionsButton(), false);
}

bool ComVantorel_FerloScriptValuePage::opensAttributes() const
{
    // True only for a chosen file. An embedded script reaches its attributes through its editor,
    // and with the none item there is no object to declare any.
    return !isShell() && osa_ && !osa_->isEmbeddedScript() && osa_->objectValue().isObject();
}

void ComVantorel_FerloScriptValuePage::runTokenList(QWidget* fromView, bool vertical)
{
    if (!fromView || !fromView->window())
        return;
    tokenList_->setVertical(vertical);
    // Disabled until the list reports back, so it cannot be opened twice. The callback holds the
    // button weakly, since the editor it sits in may be deleted in the meantime.
    fromView->setEnabled(false);
    tokenList_->runForWindow(fromView->window(), fromView,
                             [button = QPointer<QWidget>(fromView)](platform::ui::Popover*, const QVariant&,
                                                                     const QVariant&) {
                                 if (button)
                                     button->setEnabled(true);
                             });
}

void ComVantorel_FerloScriptValuePage::refreshEditButton()
{
    // An embedded script shows "Edit script", a file shows "Options", and with nothing selected
    // the button is hidden.
    const bool embedded = current().controller && current().controller->isEmbeddedScript();
    const bool options = opensAttributes();
    editButton_->setVisible(embedded || options);
    editButton_->setText(options ? tr("Options") : tr("Edit script"));
    // The editor shows embedded text only, so it closes as soon as something else is selected.
    if (!embedded)
        closeEditor();
}

void ComVantorel_FerloScriptValuePage::announce()
{
    if (!filling_)
        emit edited();
}
