#pragma once

#include <QObject>

class ComVantorel_FerloHelperShutdown;
class ComVantorel_FerloPref;

// Uninstalling: the helper and its workers end first and are waited for,
// then Ferlo's files go to the Trash (never deleted, ComVantorel_FerloUninstaller),
// and a sheet says what moved, what stayed and how the program itself is
// removed. Nothing is copied or started from a temporary folder: the
// settings window simply closes. When the helper does not end, nothing is
// moved. The pane owns one and answers uninstall(), performUninstall() and
// didUninstall() with it; it reports through the pane's alertShown() and
// uninstallFinished().
//
// Main thread only.
class ComVantorel_FerloPrefUninstall final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPrefUninstall)

public:
    explicit ComVantorel_FerloPrefUninstall(ComVantorel_FerloPref& pref) : pref_(pref) {}

    // The "Uninstall Ferlo" sheet; its "Uninstall" runs perform().
    void ask();
    // Writes what is pending, undeploys every folder, ends the helper and,
    // once it is gone, moves the files. A second try only moves what was left.
    void perform();
    // Files were moved to the Trash: from now on nothing is written back.
    bool didUninstall() const { return didUninstall_; }
    bool isRunning() const { return shutdown_ != nullptr; }

private:
    void finish(bool helpersGone);
    // Emits the pane's alertShown() and shows the sheet; `close` closes the window after it.
    void tell(const QString& title, const QString& button, const QString& text, bool close = false);

    ComVantorel_FerloPref& pref_;
    ComVantorel_FerloHelperShutdown* shutdown_ = nullptr; // a child, while it runs
    bool didUninstall_ = false;
};
