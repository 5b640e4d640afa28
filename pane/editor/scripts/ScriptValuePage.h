#pragma once

#include "pane/common/pickers/PickerContext.h"

#include "platform/core/Value.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class ComVantorel_FerloOSAScriptPopUpController;
class ComVantorel_FerloRowTokenListHost;
class ComVantorel_FerloTokenListController;
class ComVantorel_FerloScriptPopUpController;
class ComVantorel_FerloShellScriptPopUpController;
class QComboBox;
class QToolButton;

namespace platform::ui {
class Popover;
} // namespace platform::ui

// The value controls of a script condition or action row: the script
// pop-up of the value type ("javascript" or "shellscript") and "Edit
// script", which opens the embedded script's editor in a popover beside
// it; choosing "embedded script" opens it too, choosing a file closes it.
// A value area makes the page the first time a script shows, puts the
// row's value in with showScript() and reads scriptValue() after each
// edited(). The pop-ups and editors are made on first use and kept.
//
// A JavaScript (or AppleScript) row also has the script attribute list
// (ComVantorel_FerloTokenListController), made with the OSA pop-up and
// answered from the sheet's picker context: the embedded editor's
// attribute button opens it beside the button, and for a script file the
// button beside the pop-up reads "Options" and opens it below. Every change
// of the lists counts as an edit, so the row reads them back at once and
// its output tokens are the rule's.
class ComVantorel_FerloScriptValuePage : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloScriptValuePage(QWidget* parent = nullptr);
    ~ComVantorel_FerloScriptValuePage() override;

    void setPickerContext(const ComVantorel_FerloPickerContext& context);
    // Shows `value` (null for a new row) in the pop-up of `valueType`.
    void showScript(const QString& valueType, bool isCriteria, const platform::Value& value);
    // The value for the row (none while an embedded JavaScript does not compile).
    platform::Value scriptValue();
    QString valueText() const;
    void setRowTitle(const QString& rowTitle);

    // The pop-up of the value type shown; null before one shows.
    QComboBox* popUp() const;
    QToolButton* editButton() const { return editButton_; }
    ComVantorel_FerloOSAScriptPopUpController* osaPopUp() const { return osa_; }
    ComVantorel_FerloShellScriptPopUpController* shellPopUp() const { return shell_; }
    // Made with the OSA pop-up; null before.
    ComVantorel_FerloTokenListController* tokenList() const { return tokenList_; }
    // The popover of the shown pop-up's editor; null before it first opened.
    platform::ui::Popover* editorPopover() const;
    // "Edit script": the embedded script's editor in its popover; "Options"
    // (a script file with an attribute list): the list below the button.
    void editScript();
    // The attribute list beside the embedded editor's attribute button.
    void showAttributes();

signals:
    // The user changed the script.
    void edited();

private:
    struct Picker {
        ComVantorel_FerloScriptPopUpController* controller = nullptr;
        QComboBox* popUp = nullptr;
        QPointer<platform::ui::Popover> popover;
    };

    bool isShell() const;
    const Picker& current() const { return isShell() ? shellPicker_ : osaPicker_; }
    Picker& current() { return isShell() ? shellPicker_ : osaPicker_; }
    void makePopUp(Picker& picker, ComVantorel_FerloScriptPopUpController* controller);
    void makeOSAPopUp();
    void makeTokenList();
    bool opensAttributes() const;
    void runTokenList(QWidget* fromView, bool vertical);
    void closeEditor();
    void refreshEditButton();
    void announce();

    ComVantorel_FerloPickerContext context_;
    QString valueType_;
    bool isCriteria_ = false;
    QToolButton* editButton_ = nullptr;
    ComVantorel_FerloOSAScriptPopUpController* osa_ = nullptr;
    ComVantorel_FerloShellScriptPopUpController* shell_ = nullptr;
    std::unique_ptr<ComVantorel_FerloRowTokenListHost> tokenHost_;
    ComVantorel_FerloTokenListController* tokenList_ = nullptr;
    Picker osaPicker_;
    Picker shellPicker_;
    QString rowTitle_;
    bool filling_ = false;
};
