// The scheduler's tables, start and stop, folder lists, scheduling and timers.
// Worker runs are in SchedulerTasks.cpp, event intake and volumes in
// SchedulerEvents.cpp.

#include "helper/Scheduler.h"

#include "model/files/Common.h"
#include "model/files/Folder.h"
#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"
#include "platform/core/Clock.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/files/MountWatcher.h"
#include "platform/ipc/WallClockWatcher.h"

#include <QFile>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

using Common = ComVantorel_FerloCommon;
using Folder = ComVantorel_FerloFolder;

namespace {

// The first scheduler constructed; its destructor clears it.
FerloScheduler* sharedInstance = nullptr;

// Fire dates are made and compared with this one clock, so both sides of a comparison agree.
platform::Date now()
{
    return platform::Clock::currentDate();
}

} // namespace

const std::vector<double>& FerloScheduler::errorRetryDelays()
{
    static const std::vector<double> delays{120, 300, 300, 300, 900, 3600};
    return delays;
}

FerloScheduler::FerloScheduler(QObject* parent) : QObject(parent)
{
    if (!sharedInstance)
        sharedInstance = this;
    // One single-shot timer serves all folders: armWakeTimer sets it for the earliest date, and
    // fireDueTimers runs what is due and arms it again. It is precise because Qt's coarse timers
    // may be off by 5 percent, three minutes in an hour.
    wakeTimer_ = new QTimer(this);
    wakeTimer_->setSingleShot(true);
    wakeTimer_->setTimerType(Qt::PreciseTimer);
    connect(wakeTimer_, &QTimer::timeout, this, &FerloScheduler::fireDueTimers);
}

FerloScheduler::~FerloScheduler()
{
    if (sharedInstance == this)
        sharedInstance = nullptr;
    for (auto& [identifier, entry] : folderTable_) {
        if (entry.task) {
            // Disconnected first, so that the worker's end is not reported to a scheduler being
            // destroyed. The wait is bounded at two seconds for each worker.
            entry.task->disconnect(this);
            entry.task->kill();
            entry.task->waitForFinished(2000);
        }
    }
}

FerloScheduler* FerloScheduler::sharedScheduler()
{
    return sharedInstance;
}

// ---- Start and stop ------------------------------------------------------------

void FerloScheduler::start()
{
    // Set before syncFolderScheduling below, which returns at once while the scheduler is stopped.
    // The stored value makes the helper start the scheduler again at its next launch.
    isRunning_ = true;
    Common::preferenceDomain(Common::helperPreferencesDomainName)->setValue(Common::runStateKey, true);
    // The watcher outlives stop(), so a restart reuses it and does not connect its signals twice.
    if (!mountWatcher_) {
        mountWatcher_ = new platform::MountWatcher(mountSource(), this);
        connect(mountWatcher_, &platform::MountWatcher::mounted, this, &FerloScheduler::performMountPath);
        connect(mountWatcher_, &platform::MountWatcher::unmounted, this, &FerloScheduler::performUnmountPath);
    }
    platform::Error error;
    // A failure is logged and does not stop the start: mountPointForPath then reads the mount
    // table itself.
    if (!mountWatcher_->isWatching() && !mountWatcher_->start(&error))
        PemmetLog(QStringLiteral("Could not watch the mount table: %1").arg(error.description));
    initializeMountTable();
    sourceFolders();
    syncFolderScheduling();
    emit schedulerDidStart();
}

void FerloScheduler::stop()
{
    if (mountWatcher_)
        mountWatcher_->stop();
    Common::preferenceDomain(Common::helperPreferencesDomainName)->setValue(Common::runStateKey, false);
    // Taken as a copy, because unscheduleFolder erases entries from folderTable_ while this loop
    // runs.
    const QStringList identifiers = scheduledFolderIdentifiers();
    for (const QString& identifier : identifiers) {
        FerloSchedulerFolderEntry* entry = entryFor(identifier);
        // The worker is asked to end before unscheduling, which keeps the entry of a folder with a
        // task until that task's end is handled.
        if (entry->task)
            entry->task->terminate();
        if (const FolderPtr folder = entry->folder.lock())
            unscheduleFolder(folder);
    }
    isRunning_ = false;
    emit schedulerDidStop();
}

bool FerloScheduler::toggleRunState()
{
    if (isRunning_)
        stop();
    else
        start();
    return isRunning_;
}

void FerloScheduler::watchMounts(const QString& source)
{
    // Drops the watcher on the old source; the next start() creates one on the new source.
    mountSource_ = source;
    delete mountWatcher_;
    mountWatcher_ = nullptr;
}

QString FerloScheduler::mountSource() const
{
    return mountSource_.isEmpty() ? platform::MountTable::defaultSource() : mountSource_;
}

void FerloScheduler::initializeMountTable()
{
    mountTable_.clear();
    if (!mountWatcher_)
        return;
    // Holds just the mount points, copied from the watcher's table. Without a watcher the set
    // stays empty.
    for (const QString& point : mountWatcher_->table().mountPoints())
        mountTable_.insert(point);
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Mount table: %1").arg(QStringList(mountTable_.values()).join(QStringLiteral(", "))));
}

QString FerloScheduler::mountPointForPath(const QString& path) const
{
    platform::MountTable table;
    // The live table is used while it is kept up to date; otherwise the table is read afresh. If
    // that fails too, the empty table gives an empty mount point.
    if (mountWatcher_ && mountWatcher_->isWatching()) {
        table = mountWatcher_->table();
    } else {
        platform::Error error;
        table = platform::MountTable::read(mountSource(), &error).value_or(table);
    }
    // Links are resolved first, since the mount table lists real places. The mount point is copied
    // out before the local table goes away.
    const platform::MountEntry* entry = table.entryForPath(resolvedPath(path));
    return entry ? entry->mountPoint : QString();
}

QString FerloScheduler::resolvedPath(const QString& path) const
{
    return pemmetStringByResolvingSymlinksInPath(path);
}

// ---- Folder lists ----------------------------------------------------------------

QList<FerloScheduler::FolderPtr> FerloScheduler::sourceFolders()
{
    // The folder list is cached under the stamp of the preferences file and read again when that
    // stamp changes, when the file cannot be examined, or when the cached list is empty.
    struct stat info {};
    const QString file = Common::ferloPreferencesFilePath();
    std::optional<platform::FileStamp> stamp;
    if (::stat(QFile::encodeName(file).constData(), &info) == 0)
        stamp = platform::FileStamp::of(info);
    else if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Could not get modification time for prefs file %1: %2")
                      .arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    // The whole stamp, not the time alone: the window's folder list written
    // within one clock tick of the last read must not be missed.
    if (!stamp || !sourceFoldersStamp_ || *stamp != *sourceFoldersStamp_) {
        // The old folders leave the identifier registry before the new ones enter it, so a lookup
        // does not find a folder that was removed from the list.
        for (const FolderPtr& folder : std::as_const(sourceFolders_))
            Folder::unregisterFolder(folder);
        sourceFolders_.clear();
        sourceFoldersStamp_ = stamp;
    }
    if (sourceFolders_.isEmpty()) {
        Folder::trashFolder();
        // Source mode is on just while the folders are loaded, and must be off again before this
        // method returns.
        Folder::setSourceMode(true);
        // Drops what the preferences hold in memory, so the list matches the file whose stamp was
        // just taken.
        Common::preferences()->synchronize();
        for (const platform::Value& item : Common::sourceFolders()) {
            // Items that are not folders are skipped.
            if (const FolderPtr folder = item.as<Folder>()) {
                Folder::registerIdentifierForFolder(folder);
                sourceFolders_.append(folder);
            }
        }
        Folder::setSourceMode(false);
    }
    return sourceFolders_;
}

QList<FerloScheduler::FolderPtr> FerloScheduler::deployedFolders()
{
    // Comes first because it fills the registry that folderWithIdentifier searches below.
    sourceFolders();
    // Needed even after sourceFolders, which synchronizes only when it reloads: the deployed
    // identifiers must be current too.
    Common::preferences()->synchronize();
    QList<FolderPtr> deployed;
    for (const platform::Value& identifier : Common::preferences()->arrayValue(Common::deployedFolderIDsKey)) {
        const FolderPtr folder = Folder::folderWithIdentifier(identifier.toString());
        if (folder)
            deployed.append(folder);
        else
            PemmetLog(QStringLiteral("Cannot find folder with id: %1").arg(identifier.toString()));
    }
    return deployed;
}

FerloScheduler::FolderPtr FerloScheduler::folderForIdentifier(const QString& identifier)
{
    if (identifier.isEmpty())
        return nullptr;
    // The registry is asked first; the preferences file is examined just for an identifier that is
    // not known yet.
    if (FolderPtr folder = Folder::folderWithIdentifier(identifier))
        return folder;
    sourceFolders();
    return Folder::folderWithIdentifier(identifier);
}

// ---- Scheduling ----------------------------------------------------------------------

FerloSchedulerFolderEntry* FerloScheduler::entryFor(const QString& identifier)
{
    // Looked up with find, as the index operator would add an empty entry for an unknown
    // identifier. Callers must expect null.
    const auto found = folderTable_.find(identifier);
    return found == folderTable_.end() ? nullptr : &found->second;
}

FerloSchedulerFolderEntry* FerloScheduler::entryForFolder(const FolderPtr& folder)
{
    return folder ? entryFor(folder->identifier()) : nullptr;
}

const FerloSchedulerFolderEntry* FerloScheduler::folderEntry(const QString& identifier) const
{
    const auto found = folderTable_.find(identifier);
    return found == folderTable_.end() ? nullptr : &found->second;
}

const FerloSchedulerPathEntry* FerloScheduler::pathEntry(const QString& path) const
{
    const auto found = pathTable_.find(path);
    return found == pathTable_.end() ? nullptr : found->second.get();
}

QStringList FerloScheduler::scheduledFolderIdentifiers() const
{
    QStringList identifiers;
    for (const auto& [identifier, entry] : folderTable_)
        identifiers.append(identifier);
    return identifiers;
}

QStringList FerloScheduler::monitoredPaths() const
{
    QStringList paths;
    for (const auto& [path, entry] : pathTable_)
        paths.append(path);
    return paths;
}

void FerloScheduler::syncFolderScheduling()
{
    if (!isRunning_)
        return;
    // Taken before anything is scheduled, to tell which folders have left. With A and B scheduled
    // and B and C deployed, C is added, B keeps its timer unless it needs polling, and A is
    // removed.
    const QStringList before = scheduledFolderIdentifiers();
    const QList<FolderPtr> deployed = deployedFolders();
    QSet<QString> deployedIdentifiers;
    beginBatchScheduling();
    for (const FolderPtr& folder : deployed) {
        deployedIdentifiers.insert(folder->identifier());
        // scheduleFolder leaves a scheduled folder alone, so one that needs polling is taken out
        // first and then set up anew.
        if (folder->needsPolling())
            unscheduleFolder(folder);
        scheduleFolder(folder);
    }
    endBatchScheduling();
    for (const QString& identifier : before) {
        FerloSchedulerFolderEntry* entry = entryFor(identifier);
        // One-shot entries stay: they belong to runs of folders that need not be deployed.
        if (!entry || deployedIdentifiers.contains(identifier) || entry->isOneShot)
            continue;
        // When the folder object is gone, its paths cannot be asked for, so just the table entry
        // is removed.
        if (const FolderPtr folder = entry->folder.lock())
            unscheduleFolder(folder);
        else
            folderTable_.erase(identifier);
    }
    emit runMenuInvalidated();
}

FerloSchedulerPathEntry::Callbacks FerloScheduler::pathCallbacks()
{
    // The callbacks hold a plain pointer to the scheduler, which is valid because pathTable_ owns
    // the path entries that use them.
    FerloSchedulerPathEntry::Callbacks callbacks;
    callbacks.fileEvents = [this](const QString& path, const platform::Array& events) { fileEventsReceived(path, events); };
    callbacks.savedSearchEvents = [this](const QString& path, const platform::Array& events) {
        savedSearchEventsReceived(path, events);
    };
    callbacks.moved = [this](const QString& from, const QString& to) { monitoredPathChanged(from, to); };
    callbacks.deleted = [this](const QString& path) { monitoredPathWasDeleted(path); };
    callbacks.unmounted = [this](const QString& path) { monitoredPathWasUnmounted(path); };
    callbacks.pollingStarted = [](const QString& reason) { PemmetLog(reason); };
    return callbacks;
}

void FerloScheduler::addFolderForPath(const FolderPtr& folder, const QString& path)
{
    // Folders that share a path share one entry. The first creates it, with its mount point; a
    // second is added to its list, so the path is watched once.
    auto& slot = pathTable_[path];
    if (!slot)
        slot = std::make_unique<FerloSchedulerPathEntry>(path, mountPointForPath(path), pathCallbacks());
    auto& folders = slot->folders();
    // Adding the same folder twice must not list it twice.
    if (std::none_of(folders.begin(), folders.end(), [&folder](const FolderPtr& known) { return known == folder; }))
        folders.append(folder);
    slot->schedule();
}

void FerloScheduler::removeFolderForPath(const FolderPtr& folder, const QString& path)
{
    const auto found = pathTable_.find(path);
    if (found == pathTable_.end())
        return;
    found->second->folders().removeAll(folder);
    // The entry goes with its last folder, which ends the watching of that path.
    if (found->second->folders().isEmpty())
        pathTable_.erase(found);
}

void FerloScheduler::scheduleFolder(const FolderPtr& folder)
{
    if (!folder)
        return;
    if (folder->isPaused()) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Warning: attempted to schedule paused folder: %1").arg(folder->displayName()));
        return;
    }
    FerloSchedulerFolderEntry* existing = entryForFolder(folder);
    // A scheduled folder keeps its timer and priority. A one-shot entry passes on, to be turned
    // into a scheduled one below.
    if (existing && !existing->isOneShot)
        return;
    if (!folder->isSchedulable()) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Folder %1 is currently unschedulable.").arg(folder->displayName()));
        return;
    }
    // Paths are recorded in resolved form, so a link and its target share one entry. Other lookups
    // in pathTable_ must resolve the path in the same way.
    for (const QString& path : folder->allPaths())
        addFolderForPath(folder, resolvedPath(path));
    FerloSchedulerFolderEntry& entry = folderTable_[folder->identifier()];
    entry.folder = folder;
    entry.isOneShot = false; // a user run of a folder that is now deployed becomes a scheduled one
    // The first scan is staggered, so a batch of folders does not start its workers at the same
    // moment.
    setTimer(&entry, folder, now().addingTimeInterval(nextBatchStaggerValue()), scanBehavior, false);
}

void FerloScheduler::unscheduleFolder(const FolderPtr& folder)
{
    if (!folder)
        return;
    for (const QString& path : folder->allPaths())
        removeFolderForPath(folder, resolvedPath(path));
    // Paths recorded under an earlier place of the folder go too.
    for (auto it = pathTable_.begin(); it != pathTable_.end();) {
        // This pass covers the whole table, and erase hands back the next position because the
        // erased one is no longer valid.
        it->second->folders().removeAll(folder);
        it = it->second->folders().isEmpty() ? pathTable_.erase(it) : std::next(it);
    }
    FerloSchedulerFolderEntry* entry = entryForFolder(folder);
    // A running worker is not stopped; its end is still awaited.
    if (entry && entry->task) {
        // With its timer gone and marked as one-shot, the entry causes no further timed run, is
        // passed over by syncFolderScheduling, and can become a scheduled one again through
        // scheduleFolder.
        entry->timer.reset();
        entry->isOneShot = true;
    } else {
        folderTable_.erase(folder->identifier());
    }
    // The earliest date may have belonged to this folder, so the wake timer is set again.
    armWakeTimer();
}

void FerloScheduler::rescheduleFolder(const FolderPtr& folder)
{
    unscheduleFolder(folder);
    scheduleFolder(folder);
}

void FerloScheduler::schedulePath(const QString& path, const FolderPtr& folder)
{
    // A folder that has an entry gains just this path and keeps its timer; one without is
    // scheduled with all its paths.
    if (entryForFolder(folder))
        addFolderForPath(folder, resolvedPath(path));
    else
        scheduleFolder(folder);
}

void FerloScheduler::unschedulePath(const QString& path)
{
    if (path.isEmpty()) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Tried to unschedule a nil path."));
        return;
    }
    // Drops the path for all its folders at once, unlike removeFolderForPath. The path must be
    // given as recorded, since it is not resolved here.
    pathTable_.erase(path);
}

void FerloScheduler::beginBatchScheduling()
{
    isBatchScheduling_ = true;
    staggerCounter_ = 0;
}

double FerloScheduler::nextBatchStaggerValue()
{
    // In a batch the values are one, two, three steps and so on. Outside a batch the counter stays
    // at 0, so the value is a single step.
    const double value = (staggerCounter_ + 1) * staggerStep;
    if (isBatchScheduling_)
        ++staggerCounter_;
    return value;
}

void FerloScheduler::endBatchScheduling()
{
    isBatchScheduling_ = false;
    staggerCounter_ = 0;
}

void FerloScheduler::tickleFolders(const QStringList& identifiers)
{
    const QSet<QString> wanted(identifiers.begin(), identifiers.end());
    beginBatchScheduling();
    for (const FolderPtr& folder : deployedFolders()) {
        if (!wanted.contains(folder->identifier()))
            continue;
        // One step more than in scheduleFolder: the first wanted folder waits two steps, the
        // second three. A folder skipped just below still uses up its place.
        const platform::Date target = now().addingTimeInterval(nextBatchStaggerValue() + staggerStep);
        FerloSchedulerFolderEntry* entry = entryForFolder(folder);
        // A high-priority timer that fires no later than the target is kept, because setTimer
        // would put it off and clear its priority.
        if (entry && entry->timer && entry->isHighPriority && entry->timer->fireDate <= target)
            continue;
        // The entry may be null here, for a deployed folder that is not scheduled; setTimer then
        // records a delayed run.
        setTimer(entry, folder, target, scanBehavior, false);
    }
    endBatchScheduling();
}

// ---- Timers -----------------------------------------------------------------------------

void FerloScheduler::setTimer(FerloSchedulerFolderEntry* entry, const FolderPtr& folder, platform::Date fireDate,
                              Behavior behavior, bool highPriority)
{
    if (!entry) {
        // A folder without an entry still gets its timer; when it fires,
        // runWatcherForFolder decides (a paused folder is skipped, any other refused).
        delayedRuns_.append(DelayedRun{folder, behavior, fireDate});
    } else {
        // An entry has one timer, so an earlier one is replaced, even if it was due sooner.
        entry->timer = FerloSchedulerFolderEntry::Timer{fireDate, behavior};
        entry->isHighPriority = highPriority;
    }
    armWakeTimer();
}

void FerloScheduler::performAfterDelay(const FolderPtr& folder, Behavior behavior, double seconds)
{
    // Kept apart from the folder's own timer: it replaces nothing, and several delayed runs of one
    // folder can wait together.
    delayedRuns_.append(DelayedRun{folder, behavior, now().addingTimeInterval(seconds)});
    armWakeTimer();
}

std::optional<platform::Date> FerloScheduler::nextFireDate() const
{
    // Stays empty when neither an entry nor a delayed run waits, which tells armWakeTimer to stop.
    std::optional<platform::Date> earliest;
    const auto consider = [&earliest](platform::Date date) {
        if (!earliest || date < *earliest)
            earliest = date;
    };
    for (const auto& [identifier, entry] : folderTable_) {
        if (entry.timer)
            consider(entry.timer->fireDate);
    }
    for (const DelayedRun& run : delayedRuns_)
        consider(run.fireDate);
    return earliest;
}

void FerloScheduler::armWakeTimer()
{
    const std::optional<platform::Date> next = nextFireDate();
    if (!next) {
        // Without this, a wake-up set for a timer that was since removed would still come.
        wakeTimer_->stop();
        return;
    }
    // A date already past gives 0, so the timer fires as soon as the event loop runs.
    const double seconds = std::max(0.0, next->timeIntervalSince(now()));
    // Far timers are re-armed on the way; an int of milliseconds holds ~24 days.
    const double milliseconds = std::min(std::ceil(seconds * 1000.0), double(std::numeric_limits<int>::max() / 2));
    // Rounded up so that it does not wake just before the date: 1.2345 s becomes 1235 ms. The cap
    // is about 12.4 days; a folder due in 30 days causes two wake-ups that find it not yet due and
    // arm the timer again.
    wakeTimer_->start(int(milliseconds));
}

void FerloScheduler::followWallClock(platform::WallClockWatcher& watcher)
{
    // The QTimer slept with the machine: what fell due meanwhile runs now,
    // and the QTimer is armed again from the wall clock for the rest.
    connect(&watcher, &platform::WallClockWatcher::machineDidWake, this, [this] {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Machine woke up; running the folder timers that fell due."));
        fireDueTimers();
    });
    // Set forward by an hour, the clock makes a timer due in 40 minutes run now. Set back by an
    // hour, nothing new falls due, but the wake timer gets the longer wait.
    connect(&watcher, &platform::WallClockWatcher::clockChanged, this, [this] {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: The clock was set; running the folder timers that fell due."));
        fireDueTimers();
    });
}

void FerloScheduler::fireDueTimers()
{
    // Read once, so that the whole pass judges by the same moment.
    const platform::Date current = now();
    // Due runs are collected first and started afterwards, because starting one may change the
    // tables that the loops walk through.
    QList<QPair<FolderPtr, Behavior>> due;
    for (auto& [identifier, entry] : folderTable_) {
        if (!entry.timer || entry.timer->fireDate > current)
            continue;
        const Behavior behavior = entry.timer->behavior;
        // Cleared before the run, so a timer that the run itself sets is not lost.
        entry.timer.reset();
        entry.isHighPriority = false;
        // The entry does not keep its folder alive; if the folder is gone, its timer is used up
        // without a run.
        if (const FolderPtr folder = entry.folder.lock())
            due.append({folder, behavior});
    }
    for (qsizetype i = 0; i < delayedRuns_.size();) {
        if (delayedRuns_[i].fireDate <= current) {
            due.append({delayedRuns_[i].folder, delayedRuns_[i].behavior});
            // The index stays where it is, because the next item has moved into this place.
            delayedRuns_.removeAt(i);
        } else {
            ++i;
        }
    }
    for (const auto& [folder, behavior] : due) {
        // Saved searches are looked at again first: their changes are
        // recorded (and may start the run) before the timer's own run.
        for (const QString& path : folder->allPaths()) {
            // A path may have no entry, for instance when a delayed run belongs to an unscheduled
            // folder; it is then not polled.
            if (const auto found = pathTable_.find(resolvedPath(path)); found != pathTable_.end())
                found->second->poll();
        }
        runWatcherForFolder(folder, behavior);
    }
    // Needed even when nothing was due, as after an early wake-up or a clock change: the
    // single-shot timer would otherwise stay silent.
    armWakeTimer();
}
