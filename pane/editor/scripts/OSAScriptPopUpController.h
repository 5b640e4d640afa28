#pragma once

#include "pane/editor/pickers/OpenPanel.h"
#include "pane/editor/pickers/PopUpController.h"
#include "pane/editor/scripts/ScriptWrapper.h"

#include "model/scripts/OSAScript.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ComVantorel_FerloOSAScriptEditor;
class ComVantorel_FerloTokenListController;

namespace platform::ui {
class AlertService;
} // namespace platform::ui

// Chooses the JavaScript (or AppleScript) script of a script condition or
// action: "embedded script" first (the default item: a null value selects
// it), then the script files of the sheet's list for the row's use and
// language, then "Other…". An embedded script's text is edited in
// embeddedView(), which shows only the body of the handler named
// handlerName() (ComVantorel_FerloScriptWrapper).
//
// Values are ComVantorel_FerloOSAScript objects. The embedded item holds
// the controller's own copy of the embedded script: what the user types
// goes into it only when scriptValue() compiles the text, and the row gets
// a copy. A text that does not compile gives no value (the row is then
// invalid) and shows its error, instead of keeping data the user never saw.
//
// AppleScript cannot be compiled here: a pop-up for it still shows and
// keeps its scripts, but its embedded text never compiles.
class ComVantorel_FerloOSAScriptPopUpController : public ComVantorel_FerloPopUpController {
    Q_OBJECT

public:
    static QString embeddedItemTitle() { return tr("embedded script"); }

    explicit ComVantorel_FerloOSAScriptPopUpController(QObject* parent = nullptr);
    ~ComVantorel_FerloOSAScriptPopUpController() override;

    QString handlerName() const { return handlerName_; }
    void setHandlerName(const QString& name) { handlerName_ = name; }
    QString languageName() const { return languageName_; }
    // Also titles the none item ("No JavaScript selected").
    void setLanguageName(const QString& name);
    bool isCriteria() const { return isCriteria_; }
    void setIsCriteria(bool isCriteria) { isCriteria_ = isCriteria; }
    ComVantorel_FerloScriptWrapper wrapper() const { return {languageName_, handlerName_}; }

    // The row's script attribute list, held weakly: it belongs to the same
    // row and lives as long as this controller.
    ComVantorel_FerloTokenListController* tokenListController() const { return tokenList_; }
    void setTokenListController(ComVantorel_FerloTokenListController* controller) { tokenList_ = controller; }

    // How "Other…" asks (tests answer in place of the panel and the alerts).
    void setPanelRunner(ComVantorel_FerloOpenPanel::Runner runner) { runPanel_ = std::move(runner); }
    void setPanelParent(QWidget* parent) { panelParent_ = parent; }
    void setAlertService(platform::ui::AlertService* alerts) { alerts_ = alerts; }

    // A new embedded script: the wrapper around the default body.
    std::shared_ptr<ComVantorel_FerloOSAScript> defaultScript() const;
    bool isEmbeddedScript() const;

    void setObjectValue(const Value& object) override;
    void selectionChanged() override;

    // The value for the row: for the embedded script with its editor made,
    // the editor's text compiled (none, with the error shown, when it does
    // not compile); the attribute list's declarations in either case.
    Value scriptValue();
    // Compiles the editor's text and shows the outcome ("Compile").
    bool compile(bool selectError = true);

    // The editor, made on first use with `parent`; it stays the
    // controller's while it lives (a popover that shows it may delete it,
    // and a later call makes a new one, filled from the current value).
    QWidget* embeddedView(QWidget* parent = nullptr);
    ComVantorel_FerloOSAScriptEditor* editor() const;

signals:
    // The embedded script was chosen: its row opens the options popover
    // (sent on a later turn of the event loop, after the menu has closed).
    void optionsRequested();
    // A script file was chosen: the popover closes.
    void optionsDismissed();
    // The user changed the embedded script's text.
    void scriptEdited();
    // The editor's attribute button: the row shows its attribute list.
    void attributesRequested();

protected:
    QString toolTipForObject(const Value& object) const override;
    bool isObjectValid(const Value& object) const override;
    void chooseNew() override;

private:
    using ScriptPtr = std::shared_ptr<ComVantorel_FerloOSAScript>;

    void useEmbeddedScript(const ScriptPtr& script, bool isDefault);
    void fillEditor();
    void refuseChosenFile(const QString& title, const QString& text);
    QString instructionText() const;
    // Where the merge with the attribute list fills in the calls: the list
    // shows a value's declarations, and a value takes the list's.
    void showAttributeLists(const ComVantorel_FerloOSAScript& script);
    void readAttributeLists(ComVantorel_FerloOSAScript& script) const;

    QString handlerName_;
    QString languageName_;
    bool isCriteria_ = false;
    ComVantorel_FerloTokenListController* tokenList_ = nullptr;
    ScriptPtr embedded_;
    // Whether the embedded item still holds the new script no one changed.
    bool embeddedIsDefault_ = false;
    QPointer<ComVantorel_FerloOSAScriptEditor> editor_;
    // What the editor showed of the embedded script when it was filled.
    QString shownBody_;
    ComVantorel_FerloOpenPanel::Runner runPanel_ = &ComVantorel_FerloOpenPanel::run;
    QPointer<QWidget> panelParent_;
    platform::ui::AlertService* alerts_ = nullptr;
};
