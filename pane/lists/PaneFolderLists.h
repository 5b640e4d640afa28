#pragma once

#include <QObject>

#include <memory>

class ComVantorel_FerloPref;
class ComVantorel_FerloFoldersTab;
class ComVantorel_FerloPrefListsPane;
class ComVantorel_FerloRuleSyncController;

namespace platform::ui {
class AlertService;
}

// The folder and rule lists installed in a pane controller: the "Folders"
// tab's page is filled with the lists, the pane reads the watched folders
// and the selection from the folder list from then on, and each selection
// reaches the pane (its shown rule set). Made once per pane load, after its
// main view loaded (so the stored folders, and the first-run folder, are in
// place); lives as long as the pane controller, whose child it is.
class ComVantorel_FerloPaneFolderLists : public QObject {
    Q_OBJECT
public:
    static ComVantorel_FerloPaneFolderLists* install(ComVantorel_FerloPref& pref);
    ~ComVantorel_FerloPaneFolderLists() override;

    ComVantorel_FerloFoldersTab& tab() const { return *tab_; }
    ComVantorel_FerloPrefListsPane& pane() const { return *pane_; }
    // Rule sync to shared files: its sheet, and the watching of every shared file in use.
    ComVantorel_FerloRuleSyncController& ruleSync() const { return *ruleSync_; }
    // Where the lists' sync alerts go (message boxes unless a test put its own).
    void setAlertService(platform::ui::AlertService& alerts);

private:
    // The helper's announcement that a folder run ended (`object` names the helper).
    void runCompleted(const QString& object);

    explicit ComVantorel_FerloPaneFolderLists(ComVantorel_FerloPref& pref);
    void installRuleSync(ComVantorel_FerloPref& pref);
    // The pane's stored folders into the folder list, which the pane then reads.
    void adoptStoredFolders(ComVantorel_FerloPref& pref);

    std::unique_ptr<ComVantorel_FerloPrefListsPane> pane_;
    ComVantorel_FerloFoldersTab* tab_ = nullptr;
    std::unique_ptr<platform::ui::AlertService> messageBoxes_;
    ComVantorel_FerloRuleSyncController* ruleSync_ = nullptr;
};
