#pragma once

#include "platform/ipc/DBusServer.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class FerloScheduler;

// The helper's application delegate: it publishes the scheduler's server
// ("com.vantorel.FerloScheduler", interface com.vantorel.FerloHelper, see
// ComVantorel_FerloHelper) and answers it by forwarding to the
// scheduler; it starts the scheduler once the program has launched, and
// announces the scheduler's news on the bus.
//
// Its public slots are exactly the interface's methods. Everything that
// arrives is hostile input: a call with wrong argument types never reaches a
// slot (the bus library answers it with an error), and a slot answers an
// unknown folder or a value past the interface's limits with the error
// ComVantorel_FerloHelper::Scheduler::errorName, changing nothing.
//
// A newer helper takes the server name over; this one then hears that it lost
// the name and asks the program to quit (quitRequested), as after terminate.
//
// The helper's desktop parts (notifier, status icon, log upkeep, update
// checks: FerloHelperDesktop) hear the pane's requests for them through the
// signals below; the program attaches the windows (the app sweep's server,
// the remote folder panel) where a display exists.
class FerloHelperDelegate : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.FerloHelper")

public:
    FerloHelperDelegate(FerloScheduler& scheduler, QDBusConnection bus, QObject* parent = nullptr);
    ~FerloHelperDelegate() override;

    static FerloHelperDelegate* sharedHelper();

    // Publishes the server, taking the name over from an older helper;
    // false (logged) when the bus refuses.
    bool publishServers();
    // Starts the scheduler unless the helper's "RunState" is present and
    // false, then checks the uninstall log.
    void applicationDidFinishLaunching();
    // When the uninstall log has entries newer than the worker's last look
    // at it, runs the Trash folder as a user run (the worker gets "force"),
    // deployed or not, so that the support files of software uninstalled
    // meanwhile are offered. The log is the user's own (see README).
    void checkUninstallLog();
    // The user's login session became active again (logind).
    void userSwitchedIn() { checkUninstallLog(); }
    // A file opened with the helper: opens the settings window and, once it
    // answers, announces "openFileNotification" with the path under "file"
    // (true); a path that is not absolute is refused (false). A window that
    // does not come up within FerloPreferencesLauncher::launchTimeoutMs is
    // logged "Ferlo pref pane not fully launched." and nothing is announced.
    bool openFile(const QString& path);
    // TEST HOOK: how the settings window is started and how long it is
    // waited for (FerloPreferencesLauncher's defaults unless set).
    void setPreferencesOpener(std::function<void()> opener, int timeoutMs)
    {
        preferencesOpener_ = std::move(opener);
        preferencesTimeoutMs_ = timeoutMs;
    }
    // Withdraws the server.
    void applicationWillTerminate();
    bool terminateTriggered() const { return terminateTriggered_; }
    // Shows the remote folder panel for a request of `caller` (its unique bus
    // name), which it answers once. Without one (no display) every request is
    // answered at once with no server, so the pane never waits in vain.
    using RemoteOpenPanelHandler =
        std::function<void(const QByteArray& server, const QStringList& completionURLs, const QString& caller)>;
    void setRemoteOpenPanelHandler(RemoteOpenPanelHandler handler) { remoteOpenPanelHandler_ = std::move(handler); }

public slots:
    QVariantMap lastFileEventForPath(const QString& path, const QString& folderIdentifier);
    bool isRunning();
    void updateSchedulingForFolder(const QString& folderIdentifier, const QVariantMap& metrics);
    Q_NOREPLY void runForFolderWithIdentifier(const QString& folderIdentifier);
    void start();
    void stop();
    bool toggleRunState();
    Q_NOREPLY void syncFolderScheduling();
    Q_NOREPLY void tickleFolders(const QStringList& folderIdentifiers);
    QString version();
    Q_NOREPLY void updateDebugState();
    void terminate();
    Q_NOREPLY void runRemoteOpenPanelWithServer(const QByteArray& server, const QStringList& completionURLs);
    // Update checks and the status icon belong to the helper's desktop
    // parts, which listen to the signals below.
    Q_NOREPLY void scheduleUpdateCheck(qlonglong seconds);
    Q_NOREPLY void updateIncludeProfile(bool include);
    Q_NOREPLY void checkForUpdatesInBackground();
    Q_NOREPLY void checkForUpdates();
    Q_NOREPLY void syncStatusBarSetting();

signals:
    // The program should quit (terminate was asked for, or the name was lost).
    void quitRequested();
    void updateCheckScheduleRequested(qint64 seconds);
    void updateProfileRequested(bool include);
    void updateCheckRequested(bool byUser);
    void statusBarSettingChanged();

private:
    bool refuse(const QString& message);
    bool acceptable(const QString& value, qsizetype limit, const char* what);
    void announce(const QString& member, const QVariantMap& userInfo);
    void nameLost(const QString& name);

    FerloScheduler& scheduler_;
    QDBusConnection bus_;
    RemoteOpenPanelHandler remoteOpenPanelHandler_;
    std::optional<platform::DBusServer> server_;
    std::function<void()> preferencesOpener_;
    int preferencesTimeoutMs_ = 0;
    bool terminateTriggered_ = false;
};
