// The run of a folder: every directory in passes until nothing is due within
// a minute, the file database written after each pass that changed it, the
// scheduler asked for changed paths before each pass and sent the metrics at
// the end.

#include "worker/WorkerMemory.h"
#include "worker/WorkerRun.h"

#include "model/engine/EventLogger.h"
#include "model/engine/FileDB.h"
#include "model/engine/Helper.h"
#include "model/engine/RuleEngine.h"
#include "model/engine/TrashSettings.h"
#include "model/files/Common.h"
#include "model/files/FileData.h"
#include "pemmet/Logging.h"
#include "pemmet/Measurement.h"
#include "pemmet/Unit.h"
#include "pemmet/PathHelpers.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/ThreadSafeManager.h"
#include "pemmet/Time.h"
#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>

using Common = ComVantorel_FerloCommon;
using Interfaces = ComVantorel_FerloHelper;
using Keys = ComVantorel_FerloFileDB::Keys;
using platform::Value;

namespace {

// Seconds on the same scale as the fire times. It reads platform::Clock and not the system time
// directly, so it follows a clock put in its place.
double nowSeconds()
{
    return platform::Clock::currentDate().timeIntervalSinceReferenceDate();
}

QString resolvedPath(const QString& path)
{
    // canonicalFilePath() answers an empty string for a path that does not exist; the path then
    // stays as it was given.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

bool isTrashDirectoryRun(quint32 flags)
{
    return flags & ComVantorel_FerloRuleEngine::trashBit;
}

// Whether cleaning the database would change it: the pass flags clean()
// strips are left only by a pass that stopped short or an item held back.
// clean() goes below the top only through entries with "Cover", which it
// strips: the top entries tell.
bool holdsPassFlags(const ComVantorel_FerloFileDB& database)
{
    // A root without a contents dictionary counts as holding flags, which errs towards one more
    // write and not towards a skipped one.
    const Value& contents = database.root().value(Keys::contents);
    if (!contents.isDictionary())
        return true;
    for (const auto& item : contents.toDictionary()) {
        if (!item.second.isDictionary())
            continue;
        const platform::Dictionary entry = item.second.toDictionary();
        if (entry.contains(Keys::forceDeferred) || entry.contains(Keys::cover) || ComVantorel_FerloFileDB::isMarked(entry))
            return true;
    }
    return false;
}

} // namespace

void ComVantorel_FerloWorkerRun::logException(const QString& line) const
{
    PemmetLog(line);
    PemmetLogLoadAddress(QStringLiteral("main"));
}

// Goes through the directories one after the other and reports once at the end. Fire times,
// unavailable paths and trigger paths are gathered over all of them, so they are reset here and
// not per directory.
void ComVantorel_FerloWorkerRun::run()
{
    aborted_ = false;
    // A running minimum: each processed directory can only bring it forward, so it has to start at
    // the latest possible time.
    requestedTime_ = pemmetMaxTimeInterval;
    // A directory that runs no pass contributes "never", not the reference date.
    predictedFireTime_ = errorFireTime_ = busyFireTime_ = pemmetMaxTimeInterval;
    PemmetLog((forced_ ? QStringLiteral("Processing folder %1 (forced)") : QStringLiteral("Processing folder %1"))
                  .arg(folder_->displayName()));
    // Taken before the settling pause, so the first pass judges ages and due times by a moment
    // that lies that pause before its real start. Later passes use the time at which the pass
    // before them ended.
    processTime_ = platform::Clock::currentDate();
    const QStringList directories = scanDirectories();
    // Noted before the pause and before any pass, so that processOneDirectory() has the identity
    // the directory had at the start of the run. A directory whose identity cannot be read gets no
    // entry and is handled with an empty rootIdentity_.
    directoryIdentities_.clear();
    for (const QString& directory : directories) {
        if (const auto identity = platform::FileIdentity::ofPath(directory, platform::FileIdentity::Links::follow))
            directoryIdentities_.insert(directory, *identity);
    }
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Pausing to wait for things to settle down."));
    sleeper_->sleepForSeconds(isTrashDirectoryRun(folderFlags_) ? trashSettleDelay : settleDelay);
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Processing directories: %1").arg(directories.join(QStringLiteral(", "))));
    unavailablePaths_.clear();
    triggerPaths_ = std::make_shared<ComVantorel_PemmetPathSet>(ComVantorel_PemmetPathSet::KeepAll, true);

    // An abort skips the directories still to come, but not the uninstall log or the metrics
    // below.
    for (const QString& directory : directories) {
        processOneDirectory(directory);
        if (aborted_)
            break;
    }
    if (uninstallEntries_ && !uninstallEntries_->isEmpty())
        appendUninstallLogEntries(*uninstallEntries_);
    sendMetrics();
    PemmetLog(QStringLiteral("Done processing folder %1").arg(folder_->displayName()));
}

// Finds the directory's database and brings it up to date with its journal. In order of preference
// it is the one the set-up already opened, the one in the file, or a new one made for the
// directory alone. An empty dbPath on return means there is no file: no journal is set, and the
// callers skip their writes.
std::unique_ptr<ComVantorel_FerloFileDB> ComVantorel_FerloWorkerRun::loadDatabase(const QString& directory,
                                                                                  QString* dbPath)
{
    std::unique_ptr<ComVantorel_FerloFileDB> database;
    if (isTrashDirectoryRun(folderFlags_)) {
        trashDirectory_ = ComVantorel_PemmetSystemInfo::sharedInstance()->trash().trashDirectoryWithFilesFolder(
            directory, nullptr);
        database = loadTrashDatabase(directory, dbPath);
        computeTrashSizeLimit(directory);
    } else {
        *dbPath = Common::dbPathForFolder(*folder_);
        // The set-up opened it already, to learn the volume its records were made on.
        if (!dbPath->isEmpty() && directory == openedRoot_)
            database = std::move(openedDatabase_);
        else if (!dbPath->isEmpty())
            database = ComVantorel_FerloFileDB::initWithPath(directory, *dbPath);
    }
    if (!database)
        database = ComVantorel_FerloFileDB::initWithPath(directory);
    // The mark belongs to the root the set-up opened; another directory of the same run does not
    // get it.
    if (volumeMark_ && directory == openedRoot_)
        database->setVolumeMark(*volumeMark_);
    database->setLeftoverScriptBound(leftoverScriptBound_);
    if (!dbPath->isEmpty()) {
        // The journal lies beside the database under its full name: "trash-X.ferlodb" has
        // "trash-X.ferlodb.journal". The path is set before the replay, which takes no path of its
        // own.
        const QString journal = *dbPath + QStringLiteral(".journal");
        database->setJournalPath(journal);
        // Written at once: each line is applied once, to the items as the
        // kill left them, however many runs a later kill cuts short.
        if (QFileInfo(journal).size() > 0) {
            database->replayJournal();
            database->writeToFile(*dbPath);
        }
    }
    ComVantorel_FerloWorkerMemory::releaseFreedMemory();
    return database;
}

// Answers null when neither the present name nor an earlier one can be opened; loadDatabase() then
// starts a new database. dbPath is set to the present name in either case, so later writes go
// there.
std::unique_ptr<ComVantorel_FerloFileDB> ComVantorel_FerloWorkerRun::loadTrashDatabase(const QString& directory,
                                                                                       QString* dbPath)
{
    const QString support = Common::ferloApplicationSupportPath() + QLatin1Char('/');
    const auto pathFor = [&support](const QString& identifier) {
        return support + QStringLiteral("trash-") + identifier + QStringLiteral(".ferlodb");
    };
    *dbPath = pathFor(ComVantorel_FerloRuleEngine::trashFolderIDForPath(directory));
    std::unique_ptr<ComVantorel_FerloFileDB> database = ComVantorel_FerloFileDB::initWithPath(directory, *dbPath);
    if (database)
        return database;
    // Earlier names, read once and replaced: the one every Trash of a volume
    // shared (taken by the home Trash, which most of what it holds was
    // about), then the one named after the items folder's inode.
    QStringList older;
    // The order is the preference: the first older file that opens is used and the others are not
    // looked at.
    if (trashDirectory_ && trashDirectory_->isHome())
        older << pathFor(ComVantorel_FerloRuleEngine::sharedTrashFolderIDForPath(directory));
    older << pathFor(ComVantorel_FerloRuleEngine::folderIDForPath(directory));
    for (const QString& path : older) {
        // An older scheme may give the present name, which was tried above; going on would copy
        // the file onto itself and then remove it.
        if (path == *dbPath)
            continue;
        database = ComVantorel_FerloFileDB::initWithPath(directory, path);
        if (!database)
            continue;
        // The old file goes only once the new one is written. After a failed write it stays, and
        // the next run can find the records there again.
        if (database->writeToFile(*dbPath) && !QFile::remove(path) && pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Error removing old db file %1: %2").arg(path, QStringLiteral("remove failed")));
        return database;
    }
    return nullptr;
}

// Handles one directory from loading its database to the last write. The database lives in this
// call alone; database_ lends it to the other methods and is cleared before the end, so nothing
// may keep that pointer.
void ComVantorel_FerloWorkerRun::processOneDirectory(const QString& path)
{
    const QString directory = resolvedPath(path);
    // Looked up by the path as run() listed it, not by the resolved one: the identities are keyed
    // that way.
    const auto known = directoryIdentities_.constFind(path);
    rootIdentity_ = known == directoryIdentities_.cend() ? std::nullopt : std::optional(*known);
    if (!isStillTheProcessedFolder(directory)) {
        stopForChangedFolder(path);
        return;
    }
    QString dbPath;
    std::unique_ptr<ComVantorel_FerloFileDB> database = loadDatabase(directory, &dbPath);
    database_ = database.get();
    // This request can itself set aborted_, when the scheduler calls the run off; then no pass is
    // made.
    std::shared_ptr<ComVantorel_PemmetPathSet> events = fetchFileEvents(directory);
    writtenByLastPass_ = false;
    bool ranPass = false;
    if (!aborted_)
        ranPass = runPasses(*database, directory, dbPath, std::move(events));
    // Without a pass the three members may still hold the times of the directory before, which
    // must not count for this one.
    if (!ranPass)
        predictedFireTime_ = errorFireTime_ = busyFireTime_ = pemmetMaxTimeInterval;
    const double directoryTime = std::min({predictedFireTime_, errorFireTime_, busyFireTime_});

    if (isTrashDirectoryRun(folderFlags_) && !aborted_) {
        if (trashFlag(ComVantorel_FerloTrashSettings::maintainMaxSizeKey)) {
            // A failing trim costs only the trim: the uninstall log and the write below still get
            // their turn.
            try {
                // OR: a trim that changed the database keeps it dirty.
                databaseDirty_ = trimTrashToSize(*database) || databaseDirty_;
            } catch (const platform::FerloException& exception) {
                logException(QStringLiteral("Caught exception while trimming trash: %1").arg(exception.reason()));
            }
        }
        // Entries of the uninstall log are handled for the home Trash only, not for those of other
        // volumes. Both sides are compared as resolved paths, so a symbolic link on the way there
        // makes no difference.
        const auto info = ComVantorel_PemmetSystemInfo::sharedInstance();
        if (directory == resolvedPath(info->homeTrashDirectory())
            && trashFlag(ComVantorel_FerloTrashSettings::uninstallAppsKey)
            && trashFlag(ComVantorel_FerloTrashSettings::uninstallLogEnabledKey) && info->isCurrentLoginActive())
            databaseDirty_ = processUninstallLogEntries(*database) || databaseDirty_;
    }
    // A database the last pass wrote, changed by nothing since and with
    // nothing to clean, is in its file already: a large one costs as much
    // to write again as a pass over its folder.
    const bool unwritten = databaseDirty_ || (database->isDirty() && (!writtenByLastPass_ || holdsPassFlags(*database)));
    // Asked again after the last pass, because the trimming and the uninstall log may have added
    // to the journal since. It has to come before the write, whose condition reads the flag set
    // here.
    if (database->journalFailed())
        keepJournalAlone(*database);
    if (unwritten && !dbPath.isEmpty() && !journalUnwritable_) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Writing out DB file: %1").arg(dbPath));
        // The pass flags are stripped only here, at the last write; the writes between passes keep
        // them for the next pass.
        database->clean();
        // Sticky over all directories: one failed write marks the run. The write stands left of
        // the || so that an earlier failure cannot skip it.
        databaseUnwritten_ = !database->writeToFile(dbPath) || databaseUnwritten_;
        databaseDirty_ = false;
    }
    // The earliest time wins: with directories due at 500 and 300, the run asks for 300.
    requestedTime_ = std::min(requestedTime_, directoryTime);
    database_ = nullptr;
}

// Works by flags alone: journalUnwritable_ holds back both database writes, and aborted_ ends the
// pass loop and the loop over the directories. The database file keeps its older state, to which
// loadDatabase() applies the journal in a later run. Repeated calls do nothing, so the line is
// logged once.
void ComVantorel_FerloWorkerRun::keepJournalAlone(const ComVantorel_FerloFileDB& database)
{
    if (journalUnwritable_)
        return;
    journalUnwritable_ = true;
    aborted_ = true;
    PemmetLog(QStringLiteral("The file database of %1 is not written in this run: the journal beside it could not "
                             "take every line, and it is all that tells how far the actions got. The folder is "
                             "run again later.")
                  .arg(database.rootPath()));
}

// Repeats passes over one directory, writing the database after each that changed it, until
// neither events nor times due soon remain. The tests for leaving come after the pass, so a call
// makes at least one, even if nothing turns out to be due.
bool ComVantorel_FerloWorkerRun::runPasses(ComVantorel_FerloFileDB& database, const QString& directory,
                                           const QString& dbPath, std::shared_ptr<ComVantorel_PemmetPathSet> events)
{
    int passes = 0;
    for (;;) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: About to process directory %1").arg(directory));
        // Each pass works the times out anew. Kept from the pass before, a time already dealt with
        // would hold the loop open.
        predictedFireTime_ = errorFireTime_ = busyFireTime_ = pemmetMaxTimeInterval;
        fileChanged_ = false;
        needsPolling_ = false;
        const PemmetTiming timing = PemmetStartTiming();
        // Built for each pass, as processTime_ has moved on and the cache of text queries has to
        // start empty. The trigger paths are the exception: one shared set gathers them for the
        // whole run.
        platform::Dictionary context;
        context.setValue(ComVantorel_FerloFileData::ContextKeys::watchedDirectory, directory);
        context.setValue(ComVantorel_FerloFileData::ContextKeys::processTime, processTime_);
        context.setValue(ComVantorel_FerloFileData::ContextKeys::scanInvisibles, scanInvisibles_);
        context.setValue(ComVantorel_FerloFileData::ContextKeys::triggerPaths, Value(triggerPaths_));
        context.setValue(ComVantorel_FerloFileData::ContextKeys::textContentQueryCache, platform::Dictionary());
        eventLogger_->setThrottlesErrors(!forced_);
        // An exception ends this pass but not the run: the pass is counted, and what it recorded
        // before is still written below.
        try {
            processDirectory(database, context, events);
        } catch (const platform::FerloException& exception) {
            logException(QStringLiteral("Received exception while processing directory %1: %2")
                             .arg(directory, exception.reason()));
        } catch (const std::exception& exception) {
            logException(QStringLiteral("Received exception while processing directory %1: %2")
                             .arg(directory, QString::fromLocal8Bit(exception.what())));
        }
        ++passes;
        // Force covers the first pass only. From here on errors are throttled and an abort from
        // the scheduler is obeyed, which fetchFileEvents() ignores while the run is forced. This
        // holds for the directories that follow as well.
        forced_ = false;
        writtenByLastPass_ = false;
        // Comes before the write: a journal that lost a line must not be followed by a newer
        // database file.
        if (database.journalFailed())
            keepJournalAlone(database);
        if ((databaseDirty_ || database.isDirty()) && !dbPath.isEmpty() && !journalUnwritable_) {
            if (pemmetDebugOn())
                PemmetLog(QStringLiteral("DEBUG: Writing out DB file for %1 to path: %2").arg(directory, dbPath));
            writtenByLastPass_ = database.writeToFile(dbPath);
            // Cleared after a failed write too. writtenByLastPass_ is false then, so
            // processOneDirectory() tries once more if the database still calls itself dirty.
            databaseDirty_ = false;
        }
        ComVantorel_FerloWorkerMemory::releaseFreedMemory();
        // Left only after the write, so that an aborted run keeps what its last pass recorded.
        if (aborted_)
            break;
        const double seconds = PemmetStopTiming(timing);
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Directory %1 processed in %2 seconds").arg(directory).arg(seconds));
        processTime_ = platform::Clock::currentDate();

        events = fetchFileEvents(directory);
        // Carried paths only widen a set the scheduler sent. A null set stays null and does not
        // become one that names the carried paths alone.
        if (events) {
            for (const QString& path : std::as_const(carriedPaths_))
                events->addPath(path);
        }
        // New events call for another pass whatever the fire times say; only without them is it
        // asked whether anything falls due soon.
        if (!events || events->isEmpty()) {
            const double now = processTime_.timeIntervalSinceReferenceDate();
            // With a window of 60 seconds and now at 1000 the limit is 1060. A retry due at 1045
            // or exactly at 1060 keeps the worker here, one at 1061 is left to the scheduler. A
            // change noted by the pass asks for another one in any case.
            const double limit = now + dueWindow;
            const bool done = predictedFireTime_ > limit && errorFireTime_ > limit && busyFireTime_ > limit
                              && !fileChanged_;
            // Only reports. A time in the past is also below the limit, so the loop goes on to the
            // next pass by itself.
            const auto warn = [now](double time, const char* what) {
                if (now > time)
                    PemmetLog(QStringLiteral("Warning: %1 fire time is in the past: %2")
                                  .arg(QLatin1String(what), PemmetFormatDate(platform::Date(time))));
            };
            warn(predictedFireTime_, "predicted");
            warn(errorFireTime_, "error");
            warn(busyFireTime_, "busy");
            if (done)
                break;
        }
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Sleeping"));
        std::optional<double> pause = passSleepSequence_.nextObject();
        if (!pause) {
            PemmetLog(QStringLiteral("Received nil value in process loop sequence."));
            // Stands in when the sequence has run out, so that the loop never turns without a
            // pause.
            pause = 2.0;
        }
        // Rounded down to whole seconds: 2.7 pauses for 2, and a value below 1 does not pause at
        // all.
        sleeper_->sleepForSeconds(std::floor(*pause));
        // Read after the pause and not before it, so the next pass works with settings changed in
        // the meantime.
        reloadFolderSettings();
    }
    passCounts_.append(passes);
    return passes > 0;
}

// Null stands for several things: no answer, an abort, or no changed paths. Only the abort leaves
// a trace, in aborted_, so callers that need to tell them apart look there.
std::shared_ptr<ComVantorel_PemmetPathSet> ComVantorel_FerloWorkerRun::fetchFileEvents(const QString& directory)
{
    const std::optional<platform::Dictionary> reply = scheduler_->lastFileEventForPath(directory, folder_->identifier());
    if (!reply) {
        PemmetLog(QStringLiteral("Could not get file events from scheduler."));
        return nullptr;
    }
    // A forced run goes on despite an abort and still uses the paths that came with it.
    if (reply->value(Interfaces::Scheduler::abortKey).toBool() && !forced_) {
        PemmetLog(QStringLiteral("Received abort event."));
        aborted_ = true;
        return nullptr;
    }
    const auto paths = reply->value(Interfaces::Scheduler::pathKey).as<ComVantorel_PemmetPathSet>();
    if (!paths || paths->isEmpty())
        return nullptr;
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Received file event: %1").arg(Value(*reply).description()));
    return paths;
}

void ComVantorel_FerloWorkerRun::sendMetrics()
{
    double requested = requestedTime_;
    // Polling can only bring the next run forward: with an interval of 300 seconds, a request for
    // 1000 seconds from now becomes 300, while one for 100 stays.
    if (needsPolling_)
        requested = std::min(requested, nowSeconds() + Common::scanInterval());
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Sending metrics to scheduler. Next scheduled run: %1")
                      .arg(PemmetFormatDate(platform::Date(requested))));
    QStringList unavailable(unavailablePaths_.begin(), unavailablePaths_.end());
    // Sorted so that the same paths give the same list, whatever order the container hands them
    // out in.
    unavailable.sort();
    platform::Array unavailableArray;
    for (const QString& path : unavailable)
        unavailableArray.append(path);
    platform::Dictionary metrics;
    metrics.setValue(Interfaces::Scheduler::directoryDepthKey, directoryDepth_);
    metrics.setValue(Interfaces::Scheduler::requestedSchedulingTimeKey, platform::Date(requested));
    metrics.setValue(Interfaces::Scheduler::unavailablePathsKey, unavailableArray);
    metrics.setValue(Interfaces::Scheduler::triggerPathsKey, Value(triggerPaths_));
    // Kept before sending, so both members hold what was worked out even when the scheduler cannot
    // be reached. A failed call is logged and not repeated here.
    sentMetrics_ = metrics;
    requestedTime_ = requested;
    if (!scheduler_->updateSchedulingForFolder(folder_->identifier(), metrics))
        PemmetLog(QStringLiteral("[METRICS] Could not send metrics to scheduler for folder %1.").arg(folder_->identifier()));
}

// Reads the setting in one of three forms: a measurement in bytes, a measurement taken as a
// percentage of the volume, or a plain number of bytes. A value of another kind leaves
// trashSizeLimit_ as it was.
void ComVantorel_FerloWorkerRun::computeTrashSizeLimit(const QString& trashDirectory)
{
    const Value limit = trashSettings_.value(ComVantorel_FerloTrashSettings::maxSizeKey);
    if (const auto measurement = limit.as<ComVantorel_PemmetMeasurement>()) {
        const auto& unit = measurement->unit();
        // Byte counts: the SI units, and the 1024-based ones older settings used
        // (which would otherwise read as a percentage of the disk).
        if (unit && (unit->dimension() == ComVantorel_PemmetUnit::siDataCapacityDimension
                     || unit->dimension() == ComVantorel_PemmetUnit::binaryDataCapacityDimension)) {
            trashSizeLimit_ = static_cast<quint64>(measurement->canonicalValue().value_or(0.0));
            return;
        }
        // The largest number means no limit. It is set before the checks, so each early return
        // below leaves the Trash unlimited and does not trim by a figure that could not be worked
        // out.
        trashSizeLimit_ = ~quint64(0);
        struct statvfs volume {};
        if (::statvfs(QFile::encodeName(trashDirectory).constData(), &volume) != 0) {
            PemmetLog(QStringLiteral("Error accessing attributes for volume at path %1: %2")
                          .arg(trashDirectory, QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        // f_blocks counts in units of f_frsize, not of f_bsize. The product is made in double,
        // which cannot wrap round on a large volume.
        const double size = double(volume.f_blocks) * double(volume.f_frsize);
        if (size == 0) {
            PemmetLog(QStringLiteral("Received disk size of 0 for volume at path %1. Not enforcing trash size limit.")
                          .arg(trashDirectory));
            return;
        }
        const double percent = measurement->amount();
        // Written as a negation so that a NaN is refused as well. Exactly 100 is refused too, as
        // it would limit nothing.
        if (!(percent > 0) || percent >= 100) {
            PemmetLog(QStringLiteral("Trash limit percentage is less than 0 or greater than 100."));
            return;
        }
        // 10 percent of a volume of 500,000,000,000 bytes gives a limit of 50,000,000,000.
        trashSizeLimit_ = static_cast<quint64>(percent / 100.0 * size);
        return;
    }
    // A negative number is raised to 0 first: converting it to an unsigned type directly is
    // undefined.
    if (limit.isInteger() || limit.isReal())
        trashSizeLimit_ = static_cast<quint64>(std::max(0.0, limit.toReal()));
}
