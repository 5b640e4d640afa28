#pragma once

#include "pane/common/pickers/OpenPanel.h"
#include "pane/common/pickers/PopUpController.h"

#include <QPointer>
#include <QWidget>

// What the script pop-ups of conditions and actions share: "embedded
// script" is the first item and the default one (a null value selects it),
// the embedded script is edited in embeddedView(), shown by the row in a
// popover that opens when the embedded script is chosen and closes when a
// file is, and "Other…" runs an open panel. The row reads scriptValue(),
// never the objectValue() the menu holds.
class ComVantorel_FerloScriptPopUpController : public ComVantorel_FerloPopUpController {
    Q_OBJECT

public:
    static QString embeddedItemTitle() { return tr("embedded script"); }

    explicit ComVantorel_FerloScriptPopUpController(QObject* parent = nullptr);
    ~ComVantorel_FerloScriptPopUpController() override;

    // How "Other…" asks (tests answer in place of the panel).
    void setPanelRunner(ComVantorel_FerloOpenPanel::Runner runner) { runPanel_ = std::move(runner); }
    void setPanelParent(QWidget* parent) { panelParent_ = parent; }

    virtual bool isEmbeddedScript() const = 0;
    // The value for the row: the embedded script with what its editor holds.
    virtual platform::Value scriptValue() = 0;
    // The editor, made on first use with `parent`; it stays the
    // controller's while it lives (a popover that shows it may delete it,
    // and a later call makes a new one, filled from the current value).
    virtual QWidget* embeddedView(QWidget* parent = nullptr) = 0;

    void selectionChanged() override;

signals:
    // The embedded script was chosen: its row opens the editor (sent on a
    // later turn of the event loop, after the menu has closed).
    void optionsRequested();
    // A script file was chosen: the editor closes.
    void optionsDismissed();
    // The user changed the embedded script in the editor.
    void scriptEdited();

protected:
    // Runs the open panel; none when the user cancelled.
    std::optional<ComVantorel_FerloOpenPanel::Answer> runPanel(const ComVantorel_FerloOpenPanel::Request& request);
    QWidget* panelParent() const { return panelParent_; }
    // The folder an open panel starts in: that of `currentFile`, else home.
    static QString startDirectoryFor(const QString& currentFile);
    // Keeps `editor` to delete with the controller while no popover took it.
    void adoptEditor(QWidget* editor) { editor_ = editor; }

private:
    ComVantorel_FerloOpenPanel::Runner runPanel_ = &ComVantorel_FerloOpenPanel::run;
    QPointer<QWidget> panelParent_;
    QPointer<QWidget> editor_;
};
