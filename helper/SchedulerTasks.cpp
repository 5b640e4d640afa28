// Worker runs: the launch, the end of a run and its retries, and the two
// calls the worker makes while it runs.

#include "helper/Scheduler.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "model/files/Folder.h"
#include "pemmet/Logging.h"
#include "platform/core/Clock.h"

#include <QProcess>

using Common = ComVantorel_FerloCommon;
using Folder = ComVantorel_FerloFolder;
using Keys = ComVantorel_FerloHelper::Scheduler;
using PathSet = ComVantorel_PemmetPathSet;

namespace {

platform::Date now()
{
    return platform::Clock::currentDate();
}

const QString pathKey = QStringLiteral("path");
const QString dateKey = QStringLiteral("date");

platform::Dictionary eventRecord(std::shared_ptr<PathSet> paths, platform::Date date)
{
    return platform::Dictionary{{pathKey, platform::Value(std::move(paths))}, {dateKey, date}};
}

} // namespace

bool FerloScheduler::runForFolderWithIdentifier(const QString& identifier)
{
    const FolderPtr folder = folderForIdentifier(identifier);
    if (!folder)
        return false;
    triggerRunForFolder(folder);
    return true;
}

// A folder without an entry gets a one-shot one under its identifier, which is erased again when
// its run ends or fails to start. The user behavior lets the run pass the pause check.
void FerloScheduler::triggerRunForFolder(const FolderPtr& folder)
{
    if (!entryForFolder(folder)) {
        FerloSchedulerFolderEntry& entry = folderTable_[folder->identifier()];
        entry.folder = folder;
        entry.isOneShot = true;
    }
    runWatcherForFolder(folder, userBehavior);
    emit runMenuInvalidated();
}

// Gives each path of the folder a dated record, so that the worker's question through
// lastFileEventForPath finds an answer. A run for file events leaves the records alone, since a
// whole-tree record would replace a narrower one.
void FerloScheduler::markPathsForBehavior(FerloSchedulerFolderEntry& entry, const FolderPtr& folder,
                                          Behavior behavior)
{
    if (behavior == fileEventsBehavior)
        return;
    for (const QString& rawPath : folder->allPaths()) {
        const QString path = resolvedPath(rawPath);
        // A requested run adds a record with an empty path set, and just where the path has none,
        // so it does not overwrite changes already noted there.
        if (behavior == requestedBehavior) {
            if (!entry.lastEventByPath.contains(path))
                setLastEvent(entry, path, eventRecord(std::make_shared<PathSet>(PathSet::DropCovered), now()));
            continue;
        }
        // The other behaviors replace the path's record with one that covers its whole subtree. A
        // folder on /a and /b ends up with two such records, each rooted at its own path.
        auto whole = std::make_shared<PathSet>(PathSet::DropCovered);
        whole->addPath(path, PathSet::subtreeDepth);
        setLastEvent(entry, path, eventRecord(whole, now()));
    }
}

// Keeps one record per path, the newest replacing the one before. An empty record clears the path.
// A record without a proper date is stamped with the current time, because receivedEventSince and
// lastFileEventForPath compare by date.
void FerloScheduler::setLastEvent(FerloSchedulerFolderEntry& entry, const QString& path, platform::Dictionary record)
{
    if (record.isEmpty()) {
        entry.lastEventByPath.remove(path);
        return;
    }
    if (!record.value(dateKey).isDate())
        record.setValue(dateKey, now());
    entry.lastEventByPath.insert(path, record);
}

// Runs at most one worker per entry at a time. The refusals come first, then the request is noted,
// and then a running task ends the call; taskCompleted picks up what was noted meanwhile.
void FerloScheduler::runWatcherForFolder(const FolderPtr& folder, Behavior behavior)
{
    if (terminating_ || !folder)
        return;
    if (folder->isPaused() && behavior != userBehavior)
        return;
    FerloSchedulerFolderEntry* entry = entryForFolder(folder);
    if (!entry) {
        if (behavior != userBehavior) {
            PemmetLog(QStringLiteral("Attempted to run worker on undeployed folder: %1.").arg(folder->displayName()));
            return;
        }
        entry = &folderTable_[folder->identifier()];
        entry->folder = folder;
        entry->isOneShot = true;
    }
    // Recorded even while a worker runs: its end sees the request as news
    // and runs the folder again, so a mount or a scan that came during a run
    // is not lost.
    markPathsForBehavior(*entry, folder, behavior);
    if (entry->task) {
        // A one-shot entry stays, so that the running run's completion is
        // still announced.
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Task already running for folder: %1").arg(folder->displayName()));
        return;
    }
    const QString program = Common::folderwatchPath();
    QStringList arguments{folder->identifier()};
    if (behavior == userBehavior)
        arguments.append(QStringLiteral("force"));
    auto* task = new QProcess(this);
    task->setProgram(program);
    task->setArguments(arguments);
    task->setProcessChannelMode(QProcess::ForwardedChannels);
    task->setInputChannelMode(QProcess::ForwardedInputChannel);
    connect(task, &QProcess::finished, this,
            [this, task](int exitCode, QProcess::ExitStatus status) { taskCompleted(task, exitCode, status); });
    // A process that never started sends no finished signal, so this handler does the clean-up
    // that taskCompleted does otherwise. Other errors are passed over here; after a crash,
    // finished still arrives.
    connect(task, &QProcess::errorOccurred, this, [this, task, folder](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        PemmetLog(QStringLiteral("Caught exception trying to run worker for folder %1: %2")
                      .arg(folder->displayName(), task->errorString()));
        if (FerloSchedulerFolderEntry* failed = entryForFolder(folder); failed && failed->task == task) {
            failed->task = nullptr;
            if (failed->isOneShot)
                folderTable_.erase(folder->identifier());
        }
        task->deleteLater();
    });
    // Set before start(), because a launch can fail inside that call and the handler above finds
    // the run by this pointer. That handler may erase a one-shot entry, so entry must not be used
    // after start().
    entry->task = task;
    entry->taskLaunchTime = now();
    task->start();
    if (task->state() != QProcess::NotRunning)
        emit workerStarted(folder->identifier());
}

// The comparison is strict: for a record dated 12:00:05, a since of 12:00:00 gives true and one of
// 12:00:05 gives false. Without a since, any record of the folder's paths counts.
bool FerloScheduler::receivedEventSince(const FerloSchedulerFolderEntry& entry, const FolderPtr& folder,
                                        const std::optional<platform::Date>& since) const
{
    for (const QString& rawPath : folder->allPaths()) {
        const auto found = entry.lastEventByPath.constFind(resolvedPath(rawPath));
        if (found == entry.lastEventByPath.constEnd())
            continue;
        if (!since || found->value(dateKey).toDate() > *since)
            return true;
    }
    return false;
}

void FerloScheduler::taskCompleted(QProcess* task, int exitCode, QProcess::ExitStatus status)
{
    task->deleteLater();
    QString identifier;
    for (auto& [key, candidate] : folderTable_) {
        if (candidate.task == task) {
            identifier = key;
            break;
        }
    }
    if (identifier.isEmpty()) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Task complete but not found in folder dictionary: %1").arg(task->program()));
        return;
    }
    FerloSchedulerFolderEntry& entry = folderTable_[identifier];
    entry.task = nullptr;
    const bool crashed = status != QProcess::NormalExit;
    // The entry holds the folder weakly. If the folder is gone, nothing is rescheduled, but both
    // signals still go out.
    const FolderPtr folder = entry.folder.lock();
    emit workerEnded(identifier, exitCode, crashed);
    if (!crashed && exitCode == 1) {
        // Bad arguments, another worker holding the folder, or a fatal
        // signal the worker caught: no retry, but the run did end.
        if (entry.isOneShot)
            folderTable_.erase(identifier);
    } else if (entry.isOneShot) {
        folderTable_.erase(identifier);
    } else if (!crashed && exitCode == 0 && entry.hasCheckedIn() && folder) {
        // A worker that checked in at 12:00:01 has not been told of an event recorded at 12:00:05.
        // When it ends, the later date brings another run after rerunDelay; an event from 12:00:00
        // would not.
        if (receivedEventSince(entry, folder, entry.lastEventCheckTime)) {
            performAfterDelay(folder, scanBehavior, rerunDelay);
        } else if (!entry.timer) {
            // A worker that called updateSchedulingForFolder has had its next timer set during the
            // run. This covers a run that left none, so that the folder is still scanned again.
            PemmetLog(QStringLiteral("Timer entry missing for folder %1. Re-scheduling...").arg(folder->displayName()));
            setTimer(&entry, folder, now().addingTimeInterval(Common::scanInterval()), scanBehavior, true);
        }
        entry.errorRetrySequence.reset();
        entry.errorRetrySteps = 0;
    } else if (folder) {
        PemmetLog(QStringLiteral("Worker process for folder %1 did not check in.").arg(folder->displayName()));
        scheduleRetry(entry, folder);
    }
    emit folderRunCompleted(identifier);
}

// Failures in a row walk through the delays; the sequence stays in the entry between calls until a
// good run resets it. If an event came after the launch, the first failure uses rerunDelay and
// takes nothing from the sequence.
void FerloScheduler::scheduleRetry(FerloSchedulerFolderEntry& entry, const FolderPtr& folder)
{
    double delay = 0;
    if (!entry.errorRetrySequence) {
        entry.errorRetrySequence.emplace(errorRetryDelays());
        entry.errorRetrySteps = 0;
        if (receivedEventSince(entry, folder, entry.taskLaunchTime))
            delay = rerunDelay;
    }
    if (delay <= 0) {
        const std::optional<double> next = entry.errorRetrySequence->nextObject();
        ++entry.errorRetrySteps;
        // With three delays, the first three steps use them. The fourth raises errorRetrySteps to
        // 4, past the size, and falls back to the scan interval, as does a missing or non-positive
        // delay.
        const bool usedUp = entry.errorRetrySteps > int(errorRetryDelays().size());
        delay = (!next || *next <= 0 || usedUp) ? Common::scanInterval() : *next;
    }
    performAfterDelay(folder, scanBehavior, delay);
}

// ---- The worker's calls ------------------------------------------------------------

bool FerloScheduler::updateSchedulingForFolder(const QString& identifier, const platform::Dictionary& metrics)
{
    const FolderPtr folder = folderForIdentifier(identifier);
    if (!folder) {
        PemmetLog(QStringLiteral("Could not update scheduling for folder with identifier %1. Folder could not be found.")
                      .arg(identifier));
        return false;
    }
    FerloSchedulerFolderEntry* entry = entryForFolder(folder);
    if (entry) {
        const platform::Value depth = metrics.value(Keys::directoryDepthKey);
        entry->directoryDepth = depth.isInteger() ? quint64(depth.toInteger()) : 0;
        entry->unavailablePaths.clear();
        for (const platform::Value& path : metrics.value(Keys::unavailablePathsKey).toArray())
            entry->unavailablePaths.insert(path.toString());
        entry->triggerPaths = metrics.value(Keys::triggerPathsKey).as<PathSet>();
    }
    bool polls = folder->needsPolling();
    if (polls && pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Folder set to poll: %1").arg(folder->displayName()));
    for (const QString& rawPath : folder->allPaths()) {
        const auto found = pathTable_.find(resolvedPath(rawPath));
        if (found == pathTable_.end())
            continue;
        FerloSchedulerPathEntry& pathEntry = *found->second;
        if (!polls && pathEntry.needsPolling()) {
            polls = true;
            if (pemmetDebugOn())
                PemmetLog(QStringLiteral("DEBUG: Need to poll directory: %1").arg(pathEntry.path()));
        }
        // Folders can share a path, so it takes the greatest depth among them: 3 and 7 give 7. The
        // depth just reported was stored above and is therefore counted.
        quint64 deepest = 0;
        for (const FolderPtr& user : pathEntry.folders()) {
            if (const FerloSchedulerFolderEntry* userEntry = entryForFolder(user))
                deepest = std::max(deepest, userEntry->directoryDepth);
        }
        pathEntry.setDirectoryDepth(deepest);
    }
    // Without a requested time the date is never, and polling pulls it in to one scan interval
    // from now at the latest. If that interval were an hour, a request for two hours ahead would
    // become one hour, while one for ten minutes would stand.
    platform::Date fireDate = metrics.value(Keys::requestedSchedulingTimeKey).toDate(platform::Date::never());
    if (polls)
        fireDate = std::min(fireDate, now().addingTimeInterval(Common::scanInterval()));
    setTimer(entry, folder, fireDate, requestedBehavior, true);
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Timer scheduled for folder %1 at %2")
                      .arg(folder->displayName(), PemmetFormatDate(fireDate)));
    return true;
}

std::optional<platform::Dictionary> FerloScheduler::lastFileEventForPath(const QString& path,
                                                                         const QString& identifier)
{
    // The answers differ in meaning: no value for an unknown folder, the abort key when the
    // scheduler is stopped or the folder paused, and an empty dictionary when there is nothing
    // new.
    const FolderPtr folder = folderForIdentifier(identifier);
    if (!folder) {
        PemmetLog(QStringLiteral("Could not check events for folder with identifier %1. Folder could not be found.")
                      .arg(identifier));
        return std::nullopt;
    }
    if (!isRunning_ || folder->isPaused())
        return platform::Dictionary{{Keys::abortKey, true}};
    FerloSchedulerFolderEntry* entry = entryForFolder(folder);
    if (!entry)
        return platform::Dictionary();
    platform::Dictionary answer;
    auto found = entry->lastEventByPath.constFind(path);
    if (found == entry->lastEventByPath.constEnd())
        found = entry->lastEventByPath.constFind(resolvedPath(path));
    if (found != entry->lastEventByPath.constEnd()) {
        const bool newer = !entry->lastEventCheckTime || found->value(dateKey).toDate() > *entry->lastEventCheckTime;
        if (newer)
            answer = *found;
    }
    // Stamped after the comparison above; the other way round, the stored record would look old
    // and be held back. taskCompleted later measures new events against this time.
    entry->lastEventCheckTime = now();
    return answer;
}
