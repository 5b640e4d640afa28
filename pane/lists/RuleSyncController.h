#pragma once

#include "model/files/Folder.h"
#include "model/rules/SharedRulesWatcher.h"
#include "platform/ui/SerialAlertService.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ComVantorel_FerloSyncedRulesHost;
class ComVantorel_FerloSyncOptionsController;
class QTimer;

// Rules kept in shared rules files, on the pane's side: the sync options
// sheet and what its choice does (attach a new or existing file, or stop
// syncing), and the watching of every shared file the folders use, so that
// a change made elsewhere is taken in, with the user deciding a conflict.
//
// Reading, writing, merging and conflict detection are the rule set's;
// this class calls it and reacts. Its alerts go through one
// platform::ui::SerialAlertService: one at a time, the next waiting for the
// answer. Changes of shared files are handled one file at a time too: while
// the user decides a conflict, further changes wait, so no decision is made
// on rules that changed under the question, and our own saves leave a
// changed file alone until it is taken in or decided
// (ComVantorel_FerloRuleSet::setSharedFileHeld).
//
// "Keep local copy" keeps the folder's rules: they replace the shared file
// at once, and nothing is reported as failed. After every change from
// elsewhere, taken in or kept out, the window saves at once, so the
// folders' own copies and last-sync state follow it. A change that cannot
// be taken in is reported once per file, with the reason, and the rules
// here stay (and are not written over what someone else put there).
class ComVantorel_FerloRuleSyncController : public QObject {
    Q_OBJECT
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;
    using WindowProvider = std::function<QWidget*()>;

    static QString conflictTitle() { return tr("Sync warning"); }
    static QString conflictText()
    {
        return tr("Both the local and sync copy of your rules have been modified since last sync. You must choose to "
                  "keep your copy of these rules or use the synced version.");
    }
    static QString useSyncedButton() { return tr("Use synced copy"); }
    static QString keepLocalButton() { return tr("Keep local copy"); }
    static QString failureTitle() { return tr("Could not sync rules"); }
    static QString failureFormat() { return tr("Rules for folder %1 could not be synced."); }
    static QString editedRuleUpdatedText()
    {
        return tr("This rule has been updated elsewhere. If you continue, your changes will overwrite the synced "
                  "changes. If you cancel, your current changes will be thrown out in favor of the ones from this "
                  "sync.");
    }
    static QString editedRuleDeletedText()
    {
        return tr("This rule has been deleted elsewhere. If you continue, you will re-add this rule. If you cancel, "
                  "your changes will be lost as this rule will be deleted.");
    }

    // `host`: the window around the sync (the folders tab), which must outlive it.
    ComVantorel_FerloRuleSyncController(ComVantorel_FerloSyncedRulesHost& host, platform::ui::AlertService& alerts,
                                        WindowProvider window, QObject* parent = nullptr);
    ~ComVantorel_FerloRuleSyncController() override;

    ComVantorel_FerloSharedRulesWatcher& watcher() { return watcher_; }
    platform::ui::SerialAlertService& alerts() { return alerts_; }
    // Made on first use, kept for every folder.
    ComVantorel_FerloSyncOptionsController& syncOptions();

    // Watches the shared file of every listed folder that syncs.
    void watchAllSyncingFolders();
    void watchPath(const QString& path);
    // Stops watching files that no listed folder syncs with any more.
    void unwatchUnusedPaths();

    // Opens the sheet for the current folder; its confirmation applies the choice.
    void showSyncOptions();
    // What a confirmed sheet does: `newPath` "" stops syncing; a new file
    // is made there first, an existing one is attached and its rules taken.
    void applySyncChoice(const FolderPtr& folder, const QString& newPath, bool selectedNewFile);

    // A shared file changed elsewhere (the watcher's report): each folder
    // syncing with it takes the changed rules, or the user decides a conflict.
    void sharedFileChanged(const QString& path);
    // A change is being decided, or changes wait.
    bool isBusy() const { return !deciding_.isEmpty() || !queued_.isEmpty(); }

signals:
    // A shared file's change was taken in, kept out, or failed, for every folder.
    void sharedFileHandled(const QString& path);

private:
    std::vector<FolderPtr> foldersSyncingWith(const QString& path) const;
    void handleNext();
    void takeSyncedCopy(const QString& path);
    // When the rule editor is open on a rule of the file's folders, tells
    // whether the taken-in rules still have it, offering to cancel the editor.
    void warnAboutEditedRule(const QString& path, bool editedRuleWasThere);
    void keepLocalCopy(const QString& path, const std::vector<FolderPtr>& conflicting);
    void finish(const QString& path);
    void tell(const QString& title, const QString& text);
    // "Rules for folder … could not be synced." for every folder named, then why.
    static QString failureText(const QStringList& folderNames, const platform::Error& reason);
    // Whether a new file can be made in the folder that is to hold `path`.
    static bool canWriteBeside(const QString& path);
    void afterSyncChange(const FolderPtr& folder, const QString& newPath);

    ComVantorel_FerloSyncedRulesHost& host_;
    platform::ui::SerialAlertService alerts_;
    WindowProvider window_;
    ComVantorel_FerloSharedRulesWatcher watcher_;
    ComVantorel_FerloSyncOptionsController* syncOptions_ = nullptr;
    QStringList queued_;
    // Looks again, while a rule's name is being typed in the list.
    QTimer* editWait_ = nullptr;
    static constexpr int editWaitMs = 250;
    // The shared file whose conflict the user is deciding; "" when none.
    QString deciding_;
};
