#pragma once

#include "helper/SchedulerFolderEntry.h"
#include "helper/SchedulerPathEntry.h"

#include "platform/core/Date.h"
#include "platform/core/FileStamp.h"
#include "platform/core/Value.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class ComVantorel_FerloFolder;
class QTimer;

namespace platform {
class MountWatcher;
class WallClockWatcher;
}

// The heart of the helper: decides when each deployed folder is processed and
// starts one worker process per folder run. It watches the folders' paths
// (FerloSchedulerPathEntry), keeps per folder the changes recorded since the
// worker last asked and one pending timer, starts the worker with the folder
// identifier, reads its exit status, and answers the worker's two calls. It
// follows volumes being mounted and unmounted through the mount table.
//
// Time: every date comes from platform::Clock, and the pending timers (the
// folders' timers and the short delayed re-runs) are fired by fireDueTimers,
// which one single-shot QTimer calls at the earliest fire date. A test moves
// its clock and calls fireDueTimers itself; an idle helper wakes only when a
// timer is due. The fire dates are wall-clock dates, but the QTimer counts
// only the time the machine is awake and ignores clock changes: with
// followWallClock, waking from sleep and a set clock fire what fell due
// meanwhile and re-arm the QTimer for the rest.
//
// Runs with a behaviour: 0 file events, 1 the time the worker asked for,
// 2 a scan (first scan, tickle, mount, re-run after events or errors),
// 3 a run the user asked for (the worker gets "force").
//
// Everything runs on the thread that made the scheduler.
class FerloScheduler : public QObject {
    Q_OBJECT

public:
    using FolderPtr = std::shared_ptr<ComVantorel_FerloFolder>;
    using Behavior = FerloSchedulerBehavior;
    static constexpr Behavior fileEventsBehavior = Behavior::fileEvents;
    static constexpr Behavior requestedBehavior = Behavior::requested;
    static constexpr Behavior scanBehavior = Behavior::scan;
    static constexpr Behavior userBehavior = Behavior::user;

    // Seconds between the folders of one batch, and the re-run delay after
    // events or a first failure with events.
    static constexpr double staggerStep = 15.0;
    static constexpr double rerunDelay = 1.0;
    // How many delays the error sequence holds; past them the scan interval.
    static const std::vector<double>& errorRetryDelays();

    explicit FerloScheduler(QObject* parent = nullptr);
    ~FerloScheduler() override;

    // The scheduler of the helper process (the one made first), or none.
    static FerloScheduler* sharedScheduler();

    bool isRunning() const { return isRunning_; }
    void start();
    void stop();
    bool toggleRunState();

    // The watched folders, read again when the preferences file changed, and
    // the deployed ones among them ("DeployedFolderIDs").
    QList<FolderPtr> sourceFolders();
    QList<FolderPtr> deployedFolders();

    void syncFolderScheduling();
    void scheduleFolder(const FolderPtr& folder);
    void unscheduleFolder(const FolderPtr& folder);
    void rescheduleFolder(const FolderPtr& folder);
    void schedulePath(const QString& path, const FolderPtr& folder);
    void unschedulePath(const QString& path);
    void tickleFolders(const QStringList& identifiers);

    // A run the user asked for: false for an unknown identifier.
    bool runForFolderWithIdentifier(const QString& identifier);
    void triggerRunForFolder(const FolderPtr& folder);
    void runWatcherForFolder(const FolderPtr& folder, Behavior behavior);

    // The worker's calls. False / none for an unknown folder identifier.
    bool updateSchedulingForFolder(const QString& identifier, const platform::Dictionary& metrics);
    std::optional<platform::Dictionary> lastFileEventForPath(const QString& path, const QString& identifier);

    // Event intake and volumes.
    void fileEventsReceived(const QString& monitoredPath, const platform::Array& events);
    void savedSearchEventsReceived(const QString& monitoredPath, const platform::Array& events);
    void monitoredPathChanged(const QString& from, const QString& to);
    void monitoredPathWasDeleted(const QString& path);
    void monitoredPathWasUnmounted(const QString& path);
    void performMountPath(const QString& mountPoint);
    void performUnmountPath(const QString& mountPoint);

    // Runs every timer whose fire date has come.
    void fireDueTimers();
    // Fires what is due whenever `watcher` says the machine woke or the
    // wall clock was set. The watcher is the helper's one (its other parts
    // follow it too); call once.
    void followWallClock(platform::WallClockWatcher& watcher);
    // The mount table (a file in the mountinfo format) watched from the
    // next start() on; the process's own unless told otherwise.
    void watchMounts(const QString& source);
    std::optional<platform::Date> nextFireDate() const;

    // When set, no more workers start (the helper is quitting).
    void setTerminating(bool terminating) { terminating_ = terminating; }

    // For the run menu and tests.
    const FerloSchedulerFolderEntry* folderEntry(const QString& identifier) const;
    const FerloSchedulerPathEntry* pathEntry(const QString& path) const;
    QStringList scheduledFolderIdentifiers() const;
    QStringList monitoredPaths() const;
    QSet<QString> mountTable() const { return mountTable_; }

    // The mount point of the volume holding `path` (resolved), "" when unknown.
    QString mountPointForPath(const QString& path) const;

signals:
    // A worker run ended (every ending): the pane refreshes, the run menu
    // re-enables the folder's item.
    void folderRunCompleted(const QString& identifier);
    void workerStarted(const QString& identifier);
    void workerEnded(const QString& identifier, int exitCode, bool crashed);
    void schedulerDidStart();
    void schedulerDidStop();
    // The run menu must be built again (the status menu's seam).
    void runMenuInvalidated();

private:
    struct DelayedRun {
        FolderPtr folder;
        Behavior behavior = scanBehavior;
        platform::Date fireDate;
    };

    FerloSchedulerFolderEntry* entryFor(const QString& identifier);
    FerloSchedulerFolderEntry* entryForFolder(const FolderPtr& folder);
    FolderPtr folderForIdentifier(const QString& identifier);
    void addFolderForPath(const FolderPtr& folder, const QString& path);
    void removeFolderForPath(const FolderPtr& folder, const QString& path);
    FerloSchedulerPathEntry::Callbacks pathCallbacks();

    void beginBatchScheduling();
    double nextBatchStaggerValue();
    void endBatchScheduling();

    void setTimer(FerloSchedulerFolderEntry* entry, const FolderPtr& folder, platform::Date fireDate,
                  Behavior behavior, bool highPriority);
    void performAfterDelay(const FolderPtr& folder, Behavior behavior, double seconds);
    void armWakeTimer();

    void markPathsForBehavior(FerloSchedulerFolderEntry& entry, const FolderPtr& folder, Behavior behavior);
    void setLastEvent(FerloSchedulerFolderEntry& entry, const QString& path, platform::Dictionary record);
    // The folders of a monitored path that are scheduled now.
    QList<FolderPtr> scheduledFoldersForPath(const QString& monitoredPath);
    void recordEventsAndRun(FerloSchedulerFolderEntry& entry, const FolderPtr& folder, const QString& monitoredPath,
                            const std::shared_ptr<ComVantorel_PemmetPathSet>& paths, platform::Date date);
    void taskCompleted(QProcess* task, int exitCode, QProcess::ExitStatus status);
    void scheduleRetry(FerloSchedulerFolderEntry& entry, const FolderPtr& folder);
    bool receivedEventSince(const FerloSchedulerFolderEntry& entry, const FolderPtr& folder,
                            const std::optional<platform::Date>& since) const;
    QString resolvedPath(const QString& path) const;
    void initializeMountTable();
    QString mountSource() const;

    std::map<QString, std::unique_ptr<FerloSchedulerPathEntry>> pathTable_;
    std::map<QString, FerloSchedulerFolderEntry> folderTable_;
    QSet<QString> mountTable_;
    int staggerCounter_ = 0;
    bool isBatchScheduling_ = false;
    bool isRunning_ = false;
    bool terminating_ = false;
    QList<FolderPtr> sourceFolders_;
    std::optional<platform::FileStamp> sourceFoldersStamp_;
    QList<DelayedRun> delayedRuns_;
    QTimer* wakeTimer_ = nullptr;
    platform::MountWatcher* mountWatcher_ = nullptr;
    QString mountSource_;
};
