#pragma once

#include "pane/editor/scripts/ScriptPopUpController.h"
#include "pane/editor/scripts/ScriptWrapper.h"

#include "model/scripts/OSAScript.h"

#include <memory>

class ComVantorel_FerloOSAScriptEditor;
class ComVantorel_FerloTokenListController;

namespace platform::ui {
class AlertService;
} // namespace platform::ui

// Chooses the JavaScript (or AppleScript) script of a script condition or
// action: "embedded script" first, then the script files of the sheet's
// list for the row's use and language, then "Other…". An embedded script's text is edited in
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
class ComVantorel_FerloOSAScriptPopUpController : public ComVantorel_FerloScriptPopUpController {
    Q_OBJECT

public:
    explicit ComVantorel_FerloOSAScriptPopUpController(QObject* parent = nullptr);

    QString handlerName() const { return handlerName_; }
    void setHandlerName(const QString& name) { handlerName_ = name; }
    QString languageName() const { return languageName_; }
    // Also titles the none item ("No JavaScript selected").
    void setLanguageName(const QString& name);
    bool isCriteria() const { return isCriteria_; }
    void setIsCriteria(bool isCriteria) { isCriteria_ = isCriteria; }
    ComVantorel_FerloScriptWrapper wrapper() const { return {languageName_, handlerName_}; }

    // The row's script attribute list, held weakly: it belongs to the same
    // row and lives as long as this controller. The editor's attribute
    // button shows only with one.
    ComVantorel_FerloTokenListController* tokenListController() const { return tokenList_; }
    void setTokenListController(ComVantorel_FerloTokenListController* controller);

    // What "Other…" refuses a script with (none logs instead).
    void setAlertService(platform::ui::AlertService* alerts) { alerts_ = alerts; }

    // A new embedded script: the wrapper around the default body.
    std::shared_ptr<ComVantorel_FerloOSAScript> defaultScript() const;
    bool isEmbeddedScript() const override;

    void setObjectValue(const Value& object) override;

    // For the embedded script with its editor made, the editor's text
    // compiled (none, with the error shown, when it does not compile); the
    // attribute list's declarations in either case.
    Value scriptValue() override;
    // Compiles the editor's text and shows the outcome ("Compile").
    bool compile(bool selectError = true);

    QWidget* embeddedView(QWidget* parent = nullptr) override;
    ComVantorel_FerloOSAScriptEditor* editor() const;

signals:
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
    // The list shows a value's declarations, and a value takes the list's.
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
    platform::ui::AlertService* alerts_ = nullptr;
};
