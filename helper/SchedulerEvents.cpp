// What the platform reports, turned into scheduler work: file-event batches,
// saved-search changes, a monitored path that moved, vanished or was
// unmounted, and volumes that appear or disappear.

#include "helper/Scheduler.h"

#include "model/files/Folder.h"
#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"
#include "platform/core/Clock.h"
#include "platform/files/MountTable.h"

using Folder = ComVantorel_FerloFolder;
using PathSet = ComVantorel_PemmetPathSet;

namespace {

const QString pathKey = QStringLiteral("path");
const QString pathsKey = QStringLiteral("paths");
const QString dateKey = QStringLiteral("date");
const QString fullScanKey = QStringLiteral("shouldDoFullScan");

// The set recorded for `monitoredPath` when it holds an event newer than the
// worker's last check-in (or any before the first check-in); else none.
std::shared_ptr<PathSet> pendingSet(const FerloSchedulerFolderEntry& entry, const QString& monitoredPath)
{
    const auto found = entry.lastEventByPath.constFind(monitoredPath);
    if (found == entry.lastEventByPath.constEnd())
        return nullptr;
    if (entry.lastEventCheckTime && found->value(dateKey).toDate() <= *entry.lastEventCheckTime)
        return nullptr;
    return found->value(pathKey).as<PathSet>();
}

// How many directory levels below `root` a change of `path` lies: the level
// of the directory that holds the changed item (the root itself and its
// direct items are level 0).
quint64 eventDepth(const QString& path, const QString& root)
{
    const int components = pemmetDirectoryDepthWithRange(path, root.size(), path.size() - root.size());
    return quint64(std::max(0, components - 1));
}

} // namespace

QList<FerloScheduler::FolderPtr> FerloScheduler::scheduledFoldersForPath(const QString& monitoredPath)
{
    QList<FolderPtr> folders;
    if (const auto found = pathTable_.find(monitoredPath); found != pathTable_.end()) {
        for (const FolderPtr& folder : found->second->folders()) {
            if (entryForFolder(folder))
                folders.append(folder);
        }
    }
    return folders;
}

void FerloScheduler::recordEventsAndRun(FerloSchedulerFolderEntry& entry, const FolderPtr& folder,
                                        const QString& monitoredPath, const std::shared_ptr<PathSet>& paths,
                                        platform::Date date)
{
    if (paths->isEmpty())
        return;
    // Changes the worker has not asked for yet stay with the new ones.
    if (const std::shared_ptr<PathSet> pending = pendingSet(entry, monitoredPath))
        paths->addPathsFromPathSet(*pending);
    setLastEvent(entry, monitoredPath, platform::Dictionary{{pathKey, platform::Value(paths)}, {dateKey, date}});
    runWatcherForFolder(folder, fileEventsBehavior);
}

void FerloScheduler::fileEventsReceived(const QString& monitoredPath, const platform::Array& events)
{
    const QString root = resolvedPath(monitoredPath);
    for (const FolderPtr& folder : scheduledFoldersForPath(monitoredPath)) {
        FerloSchedulerFolderEntry* entry = entryForFolder(folder);
        auto paths = std::make_shared<PathSet>(PathSet::DropCovered);
        std::optional<platform::Date> latest;
        const quint64 allowed = entry->directoryDepth == FerloSchedulerFolderEntry::unlimitedDepth
                                    ? entry->directoryDepth
                                    : entry->directoryDepth + 1;
        for (const platform::Value& item : events) {
            const platform::Dictionary event = item.toDictionary();
            const QString path = resolvedPath(event.value(pathKey).toString());
            // Whole components, letter case kept: "/a/in" does not hold "/a/inbox".
            if (!pemmetIsDescendantOfPath(path, root)) {
                PemmetLog(QStringLiteral("Got event for path %1 that does not exist under monitored path %2")
                              .arg(path, root));
                continue;
            }
            const platform::Date date = event.value(dateKey).toDate(platform::Clock::currentDate());
            if (!latest || date > *latest)
                latest = date;
            const quint64 depth = eventDepth(path, root);
            if (depth > allowed) {
                if (pemmetDebugOn())
                    PemmetLog(QStringLiteral("DEBUG: Ignoring event in directory %1. Only need to check for changes %2 "
                                             "levels deep. Event is in directory %3 levels deep.")
                                  .arg(path)
                                  .arg(allowed)
                                  .arg(depth));
                continue;
            }
            paths->addPath(path, event.value(fullScanKey).toBool() ? PathSet::subtreeDepth : PathSet::itemDepth);
        }
        recordEventsAndRun(*entry, folder, monitoredPath, paths, latest.value_or(platform::Clock::currentDate()));
    }
}

void FerloScheduler::savedSearchEventsReceived(const QString& monitoredPath, const platform::Array& events)
{
    for (const FolderPtr& folder : scheduledFoldersForPath(monitoredPath)) {
        FerloSchedulerFolderEntry* entry = entryForFolder(folder);
        auto paths = std::make_shared<PathSet>(PathSet::DropCovered);
        for (const platform::Value& item : events) {
            for (const platform::Value& path : item.toDictionary().value(pathsKey).toArray())
                paths->addPath(resolvedPath(path.toString()));
        }
        recordEventsAndRun(*entry, folder, monitoredPath, paths, platform::Clock::currentDate());
    }
}

void FerloScheduler::monitoredPathChanged(const QString& from, const QString& to)
{
    // An empty `to`: the directory left its folder for a place the stream
    // cannot tell; the folders' aliases may still find it (in a Trash, say).
    PemmetLog(QStringLiteral("Monitored path changed from %1 to %2. Rescheduling folders.")
                  .arg(from, to.isEmpty() ? QStringLiteral("another folder") : to));
    const auto found = pathTable_.find(from);
    if (found == pathTable_.end())
        return;
    const QList<FolderPtr> folders = found->second->folders();
    // A folder follows its directory through the alias it keeps; the new
    // place is watched from now on, and looked at once in full.
    ComVantorel_PemmetFileAlias::invalidate();
    for (const FolderPtr& folder : folders) {
        rescheduleFolder(folder);
        if (FerloSchedulerFolderEntry* entry = entryForFolder(folder)) {
            setTimer(entry, folder, platform::Clock::currentDate(), scanBehavior, false);
        }
    }
    emit runMenuInvalidated();
}

void FerloScheduler::monitoredPathWasDeleted(const QString& path)
{
    unschedulePath(path);
}

void FerloScheduler::monitoredPathWasUnmounted(const QString& path)
{
    const auto found = pathTable_.find(path);
    const QString mountPoint = found != pathTable_.end() ? found->second->mountPoint() : QString();
    unschedulePath(path);
    // The watch saw the volume go. One mounted at its place again before the
    // mount table was read looks the same there (the kernel may give it the
    // freed mount's number), and no mount is reported: a volume standing at
    // the mount point now is one mounted anew.
    platform::Error error;
    const std::optional<platform::MountTable> table = platform::MountTable::read(mountSource(), &error);
    if (mountPoint.isEmpty() || !table || !table->entryForMountPoint(mountPoint))
        return;
    mountTable_.remove(mountPoint);
    performMountPath(mountPoint);
}

void FerloScheduler::performMountPath(const QString& mountPoint)
{
    if (mountTable_.contains(mountPoint))
        return;
    mountTable_.insert(mountPoint);
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Volume mounted at path: %1").arg(mountPoint));
    ComVantorel_PemmetFileAlias::invalidate();
    beginBatchScheduling();
    for (const FolderPtr& folder : deployedFolders()) {
        if (folder->isPaused())
            continue;
        QStringList candidates = folder->allPaths();
        if (const FerloSchedulerFolderEntry* entry = entryForFolder(folder))
            candidates += QStringList(entry->unavailablePaths.begin(), entry->unavailablePaths.end());
        bool onVolume = false;
        for (const QString& path : candidates) {
            const QString pathMountPoint = mountPointForPath(path);
            if (pemmetDebugOn())
                PemmetLog(QStringLiteral("DEBUG: Path %1 of folder %2 is on the volume at %3.")
                              .arg(path, folder->displayName(), pathMountPoint));
            if (pathMountPoint != mountPoint)
                continue;
            onVolume = true;
            if (folder->allPaths().contains(path))
                schedulePath(path, folder);
            else
                scheduleFolder(folder);
        }
        // Only the folders that live on the new volume run.
        if (onVolume)
            runWatcherForFolder(folder, scanBehavior);
    }
    endBatchScheduling();
    emit runMenuInvalidated();
}

void FerloScheduler::performUnmountPath(const QString& mountPoint)
{
    if (!mountTable_.remove(mountPoint))
        return;
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Recorded unmount at path: %1").arg(mountPoint));
    ComVantorel_PemmetFileAlias::invalidate();
    for (auto it = pathTable_.begin(); it != pathTable_.end();)
        it = it->second->mountPoint() == mountPoint ? pathTable_.erase(it) : std::next(it);
    emit runMenuInvalidated();
}
