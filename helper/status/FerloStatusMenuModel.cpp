#include "helper/status/FerloStatusMenuModel.h"

#include "helper/Scheduler.h"
#include "model/files/Folder.h"
#include "model/files/TrashFolder.h"
#include "pemmet/ThreadSafeManager.h"

FerloStatusMenuModel::FerloStatusMenuModel(FerloScheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler)
{
    connect(&scheduler_, &FerloScheduler::runMenuInvalidated, this, &FerloStatusMenuModel::invalidateRunMenu);
    connect(&scheduler_, &FerloScheduler::workerEnded, this,
            [this](const QString& identifier, int exitCode, bool) { workerEnded(identifier, exitCode); });
    connect(&scheduler_, &FerloScheduler::schedulerDidStart, this, &FerloStatusMenuModel::changed);
    connect(&scheduler_, &FerloScheduler::schedulerDidStop, this, &FerloStatusMenuModel::changed);
}

bool FerloStatusMenuModel::isRunning() const
{
    return scheduler_.isRunning();
}

QString FerloStatusMenuModel::statusTitle() const
{
    return isRunning() ? tr("Ferlo: Running") : tr("Ferlo: Stopped");
}

QString FerloStatusMenuModel::toggleTitle() const
{
    return isRunning() ? tr("Stop Ferlo") : tr("Start Ferlo");
}

bool FerloStatusMenuModel::toggleRunState()
{
    const bool running = scheduler_.toggleRunState();
    emit changed();
    return running;
}

QString FerloStatusMenuModel::noneTitle()
{
    return tr("none");
}

QString FerloStatusMenuModel::runningToolTip()
{
    return tr("Rules for this folder are currently being run.");
}

QList<FerloStatusMenuModel::RunEntry> FerloStatusMenuModel::runEntries()
{
    if (!entries_)
        entries_ = buildRunEntries();
    // The cache keeps what the folders allow; the user's runs are laid over it.
    QList<RunEntry> entries = *entries_;
    for (RunEntry& entry : entries)
        entry.enabled = entry.enabled && !ranByUser_.contains(entry.identifier);
    return entries;
}

QList<FerloStatusMenuModel::RunEntry> FerloStatusMenuModel::buildRunEntries()
{
    const ComVantorel_PemmetThreadSafeManager files;
    QList<RunEntry> entries;
    for (const FerloScheduler::FolderPtr& folder : scheduler_.sourceFolders()) {
        if (std::dynamic_pointer_cast<ComVantorel_FerloTrashFolder>(folder) || !folder->isSchedulable() ||
            !folder->isAccessible())
            continue;
        RunEntry entry;
        entry.identifier = folder->identifier();
        entry.title = folder->displayName();
        entry.toolTip = files.pemmetDisplayPathForPath(folder->path());
        entry.icon = folder->icon();
        entry.paused = folder->isPaused();
        const FerloSchedulerFolderEntry* scheduled = scheduler_.folderEntry(entry.identifier);
        if (scheduled && scheduled->isOneShot && scheduled->task) {
            entry.enabled = false;
            entry.toolTip = runningToolTip();
        }
        entries.append(entry);
    }
    return entries;
}

bool FerloStatusMenuModel::triggerRun(const QString& identifier)
{
    for (const RunEntry& entry : runEntries()) {
        if (entry.identifier != identifier || !entry.enabled)
            continue;
        for (const FerloScheduler::FolderPtr& folder : scheduler_.sourceFolders()) {
            if (folder->identifier() != identifier)
                continue;
            ranByUser_.insert(identifier);
            failedRuns_.remove(identifier);
            scheduler_.triggerRunForFolder(folder);
            emit changed();
            return true;
        }
    }
    return false;
}

void FerloStatusMenuModel::invalidateRunMenu()
{
    entries_.reset();
    // A run that could not start stays disabled only until the menu is built again.
    ranByUser_ -= failedRuns_;
    failedRuns_.clear();
    emit changed();
}

void FerloStatusMenuModel::workerEnded(const QString& identifier, int exitCode)
{
    // Entries built during the run say it is running; the next use builds them anew.
    entries_.reset();
    if (!ranByUser_.contains(identifier)) {
        emit changed();
        return;
    }
    if (exitCode == 1) {
        failedRuns_.insert(identifier);
        return;
    }
    ranByUser_.remove(identifier);
    emit changed();
}
