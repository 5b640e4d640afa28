#pragma once

#include "model/files/Folder.h"
#include "model/rules/RuleSet.h"
#include "pane/shell/FolderListAccess.h"
#include "platform/ui/HelpTextController.h"
#include "pane/shell/InfoTab.h"
#include "pane/shell/NotificationOptionsController.h"
#include "pane/shell/TrashTab.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/ui/MotionSetting.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTabWidget>
#include <QVariantMap>

#include <functional>
#include <memory>

class QTimer;
class QWidget;
class ComVantorel_FerloFileDropView;
class ComVantorel_FerloFolderPickerController;
class ComVantorel_FerloHelperConnection;
class ComVantorel_FerloPrefDeployment;
class ComVantorel_FerloPrefHelpPopover;
class ComVantorel_FerloPrefOpenedFiles;
class ComVantorel_FerloPrefSettingsWatch;
class ComVantorel_FerloPrefStoredFolders;
class ComVantorel_FerloPrefTabs;
class ComVantorel_FerloPrefTrashSettings;
class ComVantorel_FerloPrefUninstall;
class ComVantorel_FerloPrefUpgrade;
class ComVantorel_FerloPrefWelcome;
class ComVantorel_FerloPrefWorkspaceEvents;
class ComVantorel_PemmetMeasurement;
namespace platform {
class PreferenceDomain;
}

// The settings window's controller: one per load of the settings library. It
// owns the tab container ("Folders", "Trash", "Info"), the access to the
// shared preference domain "com.vantorel.Ferlo", the batching of writes
// (preferences, deployments, rules) behind one timer, the first-run and
// upgrade steps and the reactions to the host's life cycle (main view
// loaded, will/did select, will/did unselect, quit).
//
// Everything runs on the main thread. Slow answers (the helper's run state)
// come back through queued D-Bus replies, never by blocking the event loop.
//
// The folder list (its own library) plugs into the "Folders" tab through
// foldersTab() and setFolderListAccess(); until it does, the pane keeps the
// stored list of watched folders itself.
//
// Each job beyond the batching and the life cycle is a private helper the
// pane owns, and the pane's methods of the same names forward to it: the
// tabs (ComVantorel_FerloPrefTabs), the stored folders and the settings
// file (PrefStoredFolders, PrefSettingsWatch), the deployment map
// (PrefDeployment), the Trash settings (PrefTrashSettings), help popovers
// (PrefHelpPopover), opened rules files (PrefOpenedFiles), the first run
// (PrefWelcome), upgrades (PrefUpgrade) and uninstalling (PrefUninstall).
class ComVantorel_FerloPref final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPref)

public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;

    // Bits of pending work in the dirty mask.
    static constexpr quint64 preferencesDirtyBit = 1;
    static constexpr quint64 deploymentsDirtyBit = 2;
    static constexpr quint64 rulesDirtyBit = 4;
    // Intervals of dirty() and delayedDirty().
    static constexpr int immediateSyncMs = 0;
    static constexpr int delayedSyncMs = 2000;

    // The tab identifiers, stored as "LastSelectedPane".
    static inline const QString foldersTabIdentifier = QStringLiteral("Folders");
    static inline const QString trashTabIdentifier = QStringLiteral("Trash");
    static inline const QString infoTabIdentifier = QStringLiteral("Info");

    // Keys of the pane domain this class reads or writes.
    static inline const QString debugKey = QStringLiteral("Debug");
    static inline const QString lastRunVersionKey = QStringLiteral("LastRunVersion");
    static inline const QString lastRunOSVersionKey = QStringLiteral("LastRunOSVersion");
    static inline const QString lastSelectedFolderIDKey = QStringLiteral("LastSelectedFolderID");
    static inline const QString lastSelectedPaneKey = QStringLiteral("LastSelectedPane");
    static inline const QString alwaysShowRunPeriodicallyKey = QStringLiteral("AlwaysShowRunPeriodically");
    static inline const QString showStatusInMenuBarKey = QStringLiteral("ShowStatusInMenuBar");
    static inline const QString updateCheckFrequencyKey = QStringLiteral("UpdateCheckFrequency");
    static inline const QString deployedFolderIDsKey = QStringLiteral("DeployedFolderIDs");
    static inline const QString deployedFoldersKey = QStringLiteral("DeployedFolders");
    // Read only: true asks the windows for reduced motion where the desktop
    // does not say (see motionSetting()).
    static inline const QString reduceMotionKey = QStringLiteral("ReduceMotion");

    // `domain` none: the shared pane domain of the common services.
    explicit ComVantorel_FerloPref(std::shared_ptr<platform::PreferenceDomain> domain = nullptr,
                                   QObject* parent = nullptr);
    ~ComVantorel_FerloPref() override;

    // The instance of the current load, none before the first and after the last.
    static ComVantorel_FerloPref* sharedInstance();

    // ---- Preferences -------------------------------------------------------

    // The value in the pane's domain, null when absent.
    platform::Value preferenceValueForKey(const QString& key) const;
    // Sets (a null value removes) the key, then delayedDirty(preferencesDirtyBit).
    // False when the domain refused the write.
    bool setPreferenceValue(const platform::Value& value, const QString& key);
    platform::PreferenceDomain& domain() const { return *domain_; }
    // Reads the shared domain again and shows it (the helper or another
    // program changed it); run when the domain's file changes. Watched
    // folders that could not be read at load (a damaged file) are read now
    // when the file reads again.
    void reloadSharedSettings();
    // The watched folders could not be read since the file is damaged; the
    // list stays empty and nothing of it is written until they are read.
    bool storedFoldersUnread() const;
    static QString unreadSettingsTitle() { return tr("Could Not Read Settings"); }
    // Arguments: the file's path, what is wrong with it.
    static QString unreadSettingsText()
    {
        return tr("Ferlo's settings file %1 could not be read (%2), so your watched folders cannot be shown. "
                  "Nothing is written to it; your folders appear here once the file can be read again.");
    }

    // ---- Batched saving ----------------------------------------------------

    // Add bits and start the sync timer (0 s or 2 s); a pending timer keeps
    // its interval and only gains the bits.
    void dirty(quint64 mask);
    void delayedDirty(quint64 mask);
    quint64 dirtyMask() const { return dirtyMask_; }
    // Whether a sync is pending, and its interval.
    bool hasPendingSync() const;
    int pendingSyncIntervalMs() const;
    // The timer's action: syncSettings().
    void timerSyncSettings();
    // Flushes rules, syncs deployments (bit 2) and preferences (bit 1),
    // clears the mask and the timer.
    void syncSettings();
    void syncAllSettings();
    // Observer of the rule sets' dirty announcement (`ruleSet` may be none).
    void rulesetDidBecomeDirty(const ComVantorel_FerloRuleSetPtr& ruleSet);

    // ---- Life cycle (driven by the host) --------------------------------------

    // The main view: the tab container. Made on first call.
    QWidget* mainView();
    void mainViewDidLoad();
    void willSelect();
    void didSelect();
    void willUnselect();
    void didUnselect();
    void appWillTerminate();
    bool isSelected() const { return hasBeenSelected_; }
    // Runs `callback` now when the pane is shown, else on the next didSelect.
    void performWhenSelected(std::function<void()> callback);

    // ---- Tabs ----------------------------------------------------------------

    QTabWidget* tabView() const;
    // The page of the "Folders" tab, which the folder list fills.
    QWidget* foldersTab() const;
    ComVantorel_FerloTrashTab* trashTab() const;
    ComVantorel_FerloInfoTab* infoTab() const;
    QString currentTabIdentifier() const;
    // Whether the windows animate (popovers, rows, tab slides, the Info
    // tab's puffs): the desktop's reduced-motion setting, read through its
    // settings portal once the main view is made, else the "ReduceMotion"
    // preference. Every window of the pane binds to this one.
    const platform::ui::MotionSetting* motionSetting() const;
    bool selectTabWithIdentifier(const QString& identifier);

    // ---- Folders and rules -----------------------------------------------------

    // The folder list in effect (the folder list controller once set).
    ComVantorel_FerloFolderListAccess& folderList() const;
    void setFolderListAccess(std::shared_ptr<ComVantorel_FerloFolderListAccess> access);
    // The rule set of the selected folder.
    ComVantorel_FerloRuleSetPtr ruleSet() const { return ruleSet_; }
    // The folder list's selection changed: load that folder's rule set.
    void folderSelected(const FolderPtr& folder);
    // Mounts, unmounts, waking and the session becoming active again, which
    // may make rules valid or invalid (workspaceChanged()). Watched from the
    // making of the main view on.
    ComVantorel_FerloPrefWorkspaceEvents& workspaceEvents() const { return *workspaceEvents_; }

    // ---- Helper and deployment -------------------------------------------------

    ComVantorel_FerloHelperConnection& helperConnection() const { return *helper_; }
    // The pane runs a version other than "LastRunVersion".
    bool isNewVersion() const;

    // Deployment map (folder -> "Deploy", "Undeploy", "Remove", "Redeploy").
    static inline const QString deployAction = QStringLiteral("Deploy");
    static inline const QString undeployAction = QStringLiteral("Undeploy");
    static inline const QString removeAction = QStringLiteral("Remove");
    static inline const QString redeployAction = QStringLiteral("Redeploy");
    void validateDeploymentForFolder(const FolderPtr& folder);
    void removeDeploymentForFolder(const FolderPtr& folder);
    void validateAllDeployments();
    void syncAllDeployments();
    // Resolves the map and runs the deployment sync; true when a sync ran
    // and its messages reached the helper.
    bool syncWatcherDeployments();
    bool shouldDeployFolder(const FolderPtr& folder) const;
    // Pending entries (for the folder list's display and for tests).
    QString pendingDeploymentForFolder(const FolderPtr& folder) const;

    // ---- Trash, app-sweep and download settings (PrefTrashSettings) -----------

    bool doPurgeOldTrashFiles() const;
    std::shared_ptr<ComVantorel_PemmetMeasurement> maxTrashFileAge();
    bool useSecureDelete() const;
    bool doLimitTrashSize() const;
    // A measurement, or a plain byte count stored by older versions.
    platform::Value maxTrashSize();
    int trashOversizeFilePurgeBehavior() const;
    bool isAppSweepEnabled() const;
    bool isMultiuserSweepEnabled() const;
    bool doPurgeDupes() const;
    bool doPurgePartialDownloads() const;
    std::shared_ptr<ComVantorel_PemmetMeasurement> maxPartialDownloadAge();

    void enableTrashFileAgePurging(bool on);
    void updateMaxTrashFileAge(const std::shared_ptr<ComVantorel_PemmetMeasurement>& age);
    void enableSecureDelete(bool on);
    void enableTrashSizePurging(bool on);
    void updateMaxTrashSize(const std::shared_ptr<ComVantorel_PemmetMeasurement>& size);
    void updateTrashOversizeFilePurgeBehavior(int behaviour);
    void enableAppSweep(bool on);
    void updateMultiuserSweepEnabled(bool on);
    void enableDupePurging(bool on);
    void enablePartialDownloadPurging(bool on);
    void updatePartialDownloadAge(const std::shared_ptr<ComVantorel_PemmetMeasurement>& age);
    void updateTrashUI();

    // ---- Help popovers and navigation (PrefNavigation.cpp) ---------------------

    static constexpr int helpTextDelayMs = 500;
    static inline const QString helpPageAddress = QStringLiteral("https://www.vantorel.com/ferlo/help/#FerloOverview");
    // A help popover at the view (its whole rectangle, or `rect` in it) on
    // `edge` (ComVantorel_PemmetHelpTextController::Edge), 0.5 s from now
    // if the view is still shown then; nothing when `defaultsKey` is on.
    // Text before the first blank line ("\n\n") is the title. Ticking
    // "Don't show again" sets `defaultsKey`. A newer popover replaces one
    // that is waiting or shown.
    void showHelpText(const QString& text, QWidget* view, int edge, const QString& defaultsKey);
    void showHelpText(const QString& text, const QRect& rect, QWidget* view, int edge, const QString& defaultsKey);
    // The popover on screen (or waiting for its delay), none otherwise.
    ComVantorel_PemmetHelpTextController* helpTextController() const;
    // The delay's end: shows the waiting popover.
    void showPendingHelpText();
    bool hasPendingHelpText() const;
    // The desktop's search: "Folders", "Trash" or "Info" selects that tab.
    void revealElementForKey(const QString& key);
    // The host has no other panes to show: only logged.
    void showAll();
    // Opens the help page, and the log file, in the desktop's programs.
    void help();
    void viewLogs();
    // A rename in the rules table ends when the window is no longer active.
    void windowDidResignKey();

    // ---- Notifications and upgrades (PrefNotifications.cpp, PrefUpgrade.cpp) ---

    // Opens the notification sheet; the controller lives while it is up.
    void showNotificationOptions();
    ComVantorel_FerloNotificationOptionsController* notificationOptionsController() const
    {
        return notificationOptionsController_;
    }
    // "Update concerning file and disk sizes", a sheet on the pane's window;
    // "More Details" opens the page on SI units.
    void showSIUnitsAlert();
    // Delays the background update check after a system upgrade.
    static constexpr int osUpdateCheckDelayMs = 1000;
    QTimer* osUpdateCheckTimer() const;

    // ---- Opened rules files (PrefOpenFile.cpp) --------------------------------

    // Reads a rules file into the end of a folder's rule list; the folder
    // list sets it. False when the file could not be imported.
    using RulesFileImporter = std::function<bool(const QString& path, const FolderPtr& folder)>;
    void setRulesFileImporter(RulesFileImporter importer);
    // Loads the sample rules into the current folder and selects its first
    // rule; the folder list sets it. False when nothing was loaded.
    using SampleRulesLoader = std::function<bool()>;
    void setSampleRulesLoader(SampleRulesLoader loader);
    // A "ferlorules" file (extension in any case) shows the "Folders" tab and
    // the folder picker, preselecting the folder named like the file; the
    // chosen folder becomes current and receives the file's rules. Any other
    // file is logged and ignored (false).
    bool openFile(const QString& path);
    // The picker of openFile (made on first use) and the drop view over the
    // main view (made at main view load), none before.
    ComVantorel_FerloFolderPickerController* folderPickerController() const;
    ComVantorel_FerloFileDropView* fileDropView() const;

    // ---- Uninstall (PrefUninstall.cpp) ------------------------------------------

    // The "Uninstall Ferlo" sheet; its "Uninstall" runs performUninstall().
    void uninstall();
    // Writes what is pending, undeploys every folder, ends the helper and its
    // workers and, once they are gone, moves Ferlo's files to the Trash
    // (ComVantorel_FerloUninstaller). A sheet says what was moved and what
    // was left; after a success its "Close" closes the settings window. When
    // the helper does not end, nothing is moved.
    void performUninstall();
    // Files were moved to the Trash: from now on nothing is written back.
    bool didUninstall() const;
    bool isUninstalling() const;

    // An alert with "OK" on the settings window, announced as alertShown.
    void showAlertOnMainWindow(const QString& title, const QString& text);

public slots:
    // The helper's "openFileNotification" (object "com.vantorel.FerloHelper",
    // the path under "file"): openFile once the pane is shown.
    void receivedFile(const QString& object, const QVariantMap& userInfo);

signals:
    // The tab with this identifier is about to be seen: its contents are
    // refreshed (the folder list answers for "Folders").
    void willShowTab(const QString& identifier);
    // The settings window stopped being the active window.
    void windowResignedKey();
    // Alerts the pane showed (title, text), for the window's own log and tests.
    void alertShown(const QString& title, const QString& text);
    // The rule set of the selected folder changed (folderSelected, refresh).
    void ruleSetChanged();
    // A volume came or went, the machine woke or the session became active
    // again: every rule is checked again (the rule list's validateAllRules).
    void workspaceChanged();
    // An uninstall ended: everything was moved (true), or not.
    void uninstallFinished(bool succeeded);
    // The watched folders were read after all once the damaged settings file
    // read again: folderList() holds them, for the folder list to take over.
    void storedFoldersRead();

private:
    friend class ComVantorel_FerloPrefStoredFolders;
    friend class ComVantorel_FerloPrefUninstall;
    friend class ComVantorel_FerloPrefUpgrade;
    friend class ComVantorel_FerloPrefWelcome;

    void startSyncTimer(int intervalMs);
    void stopSyncTimer();
    void storeSelection();
    // The window of the main view, for sheets; none before it is made.
    QWidget* window() const;
    // Every rule set's change starts a save (rulesetDidBecomeDirty), so no
    // change waits for another one to reach the disk and the worker.
    void observeDirtyRuleSets();
    // Rules files whose "is among the" conditions could not be converted
    // (the archive conversion's warning): the user is told once per file.
    void observeConversionWarnings();

    std::shared_ptr<platform::PreferenceDomain> domain_;
    std::unique_ptr<ComVantorel_FerloHelperConnection> helper_;
    std::shared_ptr<ComVantorel_FerloFolderListAccess> folderList_;
    ComVantorel_FerloRuleSetPtr ruleSet_;
    quint64 dirtyMask_ = 0;
    QTimer* dirtyTimer_ = nullptr;
    QList<std::function<void()>> paneSelectedBlockQueue_;
    bool hasBeenSelected_ = false;
    quint64 dirtyRuleSetObserver_ = 0;
    quint64 conversionWarningObserver_ = 0;
    QPointer<ComVantorel_FerloNotificationOptionsController> notificationOptionsController_;

    std::unique_ptr<ComVantorel_FerloPrefTabs> tabs_;
    std::unique_ptr<ComVantorel_FerloPrefSettingsWatch> settingsWatch_;
    std::unique_ptr<ComVantorel_FerloPrefStoredFolders> storedFolders_;
    std::unique_ptr<ComVantorel_FerloPrefDeployment> deployment_;
    std::unique_ptr<ComVantorel_FerloPrefTrashSettings> trashSettings_;
    std::unique_ptr<ComVantorel_FerloPrefHelpPopover> helpPopover_;
    std::unique_ptr<ComVantorel_FerloPrefOpenedFiles> openedFiles_;
    std::unique_ptr<ComVantorel_FerloPrefWelcome> welcome_;
    std::unique_ptr<ComVantorel_FerloPrefUpgrade> upgrade_;
    std::unique_ptr<ComVantorel_FerloPrefUninstall> uninstall_;
    std::unique_ptr<ComVantorel_FerloPrefWorkspaceEvents> workspaceEvents_;
};
