// Incomplete downloads are kept from the rules (and purged when stale),
// duplicate downloads with the content of their original go to the Trash
// after a grace period, and failures are scheduled for a retry.

#include "worker/WorkerRun.h"

#include "model/actions/ActionPaths.h"
#include "model/engine/EventLogger.h"
#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"
#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/UserCalendar.h"
#include "pemmet/Logging.h"
#include "pemmet/Measurement.h"
#include "pemmet/ThreadSafeManager.h"
#include "pemmet/Time.h"
#include "platform/core/Clock.h"
#include "platform/files/ContentComparison.h"

#include <QUrl>

#include <algorithm>

using Engine = ComVantorel_FerloRuleEngine;
using Keys = ComVantorel_FerloFileDB::Keys;
using Paths = ComVantorel_FerloActionPaths;
using platform::Dictionary;

namespace {

// Folds both ways a date can be absent, a null pointer and a null date object, into an empty
// optional, so callers have one case to test.
std::optional<platform::Date> dateOf(const ComVantorel_FerloFileData::DatePtr& date)
{
    if (!date || date->isNullDate())
        return std::nullopt;
    return date->dateValue();
}

} // namespace

// The time only ever moves earlier, so the order in which items are looked at does not matter:
// 500, then 300, then 400 leaves 300, given a later start.
void ComVantorel_FerloWorkerRun::lowerPredictedFireTime(double time)
{
    predictedFireTime_ = std::min(predictedFireTime_, time);
}

// True means the item is dealt with and processFile ends there, before any rule sees it; false
// lets it go on to the rules. A duplicate still in its grace period, or one whose content differs,
// returns false and is treated like any other item.
bool ComVantorel_FerloWorkerRun::purgeDuplicateOrIncompleteDownload(const FilePtr& file, const FilePtr& rootData)
{
    const quint32 browserBits = Engine::safariBit | Engine::firefoxBit | Engine::chromeBit;
    FilePtr companion;
    const QString path = file->path();
    const bool inRoot = Paths::parentView(path) == rootData->path();
    // Only items directly in the watched folder, and only with a browser flag set, are tested as
    // incomplete. The companion stays null unless this call fills it in.
    const bool partial = inRoot && (folderFlags_ & browserBits) && Engine::isPartialDownload(file, &companion, folderFlags_);
    const platform::Date now = platform::Clock::currentDate();
    if (partial) {
        // With purging off the incomplete download is still kept from the rules; it is just not
        // thrown away.
        if (!purgePartialDownloads_)
            return true;
        const auto maxAge = partialDownloadMaxAge_.as<ComVantorel_PemmetMeasurement>();
        if (!maxAge) {
            // No age stored: the download is held, never thrown away on a guess.
            return true;
        }
        const platform::DateComponents age = maxAge->dateComponents();
        // The age is subtracted from now by calendar components. With an age of 7 days on 10 March
        // the cutoff is 3 March: a file modified on 5 March is held, one modified on 1 March is
        // purged.
        const std::optional<platform::Date> cutoff =
            ComVantorel_FerloUserCalendar::dateByAddingComponents(pemmetInvertedDateComponents(age), now);
        const std::optional<platform::Date> modified = dateOf(file->modificationDate());
        if (modified && cutoff && *modified > *cutoff) {
            const double time = Engine::predictedTimeForDateComponents(age, *modified);
            if (pemmetDebugOn())
                PemmetLog(QStringLiteral("PREDICTION"),
                          QStringLiteral("DEBUG: Predicted fire time for incomplete download %1: %2")
                              .arg(file->path(), PemmetFormatDate(platform::Date(time))));
            // Brings the next run forward to when this file is due, so the purge does not depend
            // on another change in the folder.
            lowerPredictedFireTime(time);
            return true;
        }
        PemmetLog(QStringLiteral("Partially downloaded file %1 has been sitting here too long. Purging.")
                      .arg(file->displayName()));
        trashStep(file, companion,
                  QStringLiteral("Incomplete download %@ has been sitting around too long. Moving to Trash."));
        // Also true when the move failed, as trashStep reports nothing back: the rules must not
        // get an incomplete file either way.
        return true;
    }
    if (!purgeDupes_)
        return false;

    // The original is looked for from the folder that holds the item, which for nested items has
    // to be fetched from the root's tree.
    const FilePtr parent =
        inRoot ? rootData : rootData->fileDataForDescendantAtURL(QUrl::fromLocalFile(Paths::parentPath(path)));
    FilePtr original;
    if (!Engine::isPotentialDupe(file, parent, &original) || !original)
        return false;
    const std::optional<platform::Date> added = dateOf(file->dateAdded());
    // Without a date added the item counts as added now, which puts it on the waiting side of the
    // test below.
    const double addedTime = added ? added->timeIntervalSinceReferenceDate() : now.timeIntervalSinceReferenceDate();
    if (addedTime < now.timeIntervalSinceReferenceDate() - dupeGracePeriod) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Diffing %1 AND %2").arg(file->displayName(), original->displayName()));
        platform::Error error;
        // Three results: equal, different, or empty when no answer was reached. Empty counts as
        // not equal, so nothing is trashed, and it leaves no dateDiffed mark either.
        const std::optional<bool> equal = platform::ContentComparison::contentsEqual(file->path(), original->path(), &error);
        if (equal.value_or(false)) {
            if (pemmetDebugOn())
                PemmetLog(QStringLiteral("DEBUG: File is a dupe: %1").arg(file->path()));
            PemmetLog(QStringLiteral("File %1 is a dupe. Purging.").arg(file->displayName()));
            trashStep(file, nullptr, QStringLiteral("File %@ is a duplicate. Moving to Trash."));
            return true;
        }
        if (equal) {
            // Compared and different: not compared again until either changes.
            std::optional<Dictionary> record = file->ferloAttributes();
            if (record)
                record->setValue(Keys::dateDiffed, now);
            databaseDirty_ = true;
        }
        return false;
    }
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Dupe file scheduled to be purged after grace period."));
    // Due when the grace period ends: added at 1000 with a grace of 300 gives 1300.
    lowerPredictedFireTime(addedTime + dupeGracePeriod);
    return false;
}

// A failed move is only logged, and the companion is tried even if the file itself could not be
// moved.
void ComVantorel_FerloWorkerRun::trashStep(const FilePtr& file, const FilePtr& companion, const QString& eventFormat)
{
    if (eventLogger_)
        eventLogger_->logEvent(ComVantorel_FerloEventLogger::fileEvent, QStringLiteral("File moved"), eventFormat,
                               platform::Array{platform::Value(file)}, platform::Value(file));
    PemmetLog(QStringLiteral("Moving %1 to trash.").arg(file->displayName()));
    const auto& manager = pemmetThreadSafeManager();
    if (!manager.pemmetRecyclePath(file->path()))
        PemmetLog(QStringLiteral("Could not throw away %1.").arg(file->displayName()));
    if (companion && !manager.pemmetRecyclePath(companion->path()))
        PemmetLog(QStringLiteral("Could not throw away %1.").arg(companion->displayName()));
}

// Returns the time the retry is due, or pemmetMaxTimeInterval when there is none;
// recordRuleOutcome compares against that value before it stores a due time for the path.
double ComVantorel_FerloWorkerRun::recordExecutionError(Dictionary& record, bool retry)
{
    const platform::Date now = platform::Clock::currentDate();
    // Kept from the first failure on, since the retry delay grows with the time elapsed from it.
    // Overwriting it would restart the sequence at each failure.
    if (!record.value(Keys::firstExecutionErrorTime).isDate())
        record.setValue(Keys::firstExecutionErrorTime, now);
    if (!record.value(Keys::lastErrorTime).isDate())
        record.setValue(Keys::lastErrorTime, now);
    record.setValue(Keys::lastExecutionErrorTime, now);
    databaseDirty_ = true;
    if (!retry) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Caught error but not refiring."));
        return pemmetMaxTimeInterval;
    }
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Tapping error retry sequence"));
    const double delay =
        retryDelayForElapsed(errorRetrySequence_, record.value(Keys::firstExecutionErrorTime).toDate(now), now);
    const double due = now.timeIntervalSinceReferenceDate() + delay;
    // Several items may have failed: the earliest retry decides when the run fires again.
    errorFireTime_ = std::min(errorFireTime_, due);
    return due;
}

// A path with no entry, or whose time has come, does not wait. Otherwise its due time is put
// forward again, so that the skipped item still gets its retry.
bool ComVantorel_FerloWorkerRun::waitsForErrorRetry(const QString& path)
{
    const auto due = errorRetryDue_.constFind(path);
    if (due == errorRetryDue_.cend() || *due <= platform::Clock::currentDate().timeIntervalSinceReferenceDate())
        return false;
    errorFireTime_ = std::min(errorFireTime_, *due);
    return true;
}

// Walks the sequence until the summed delays reach the elapsed time and returns the last delay
// taken. With 60, 300, 900: elapsed 0 gives 60; elapsed 100 gives 300, as 60 is below 100 and 360
// is not. A sequence that runs out keeps giving its last value, an empty one gives 0.
double ComVantorel_FerloWorkerRun::retryDelayForElapsed(ComVantorel_PemmetSequence& sequence, platform::Date first,
                                                        platform::Date last)
{
    const double elapsed = last.timeIntervalSinceReferenceDate() - first.timeIntervalSinceReferenceDate();
    // The sequence is shared between calls and remembers its position, so each walk has to start
    // from the beginning.
    sequence.reset();
    double sum = 0;
    double delay = 0;
    // A sequence that repeats its last value for ever stops once the sum
    // passes the elapsed time; the bound keeps a hostile date from spinning.
    for (int step = 0; step < 100000; ++step) {
        const std::optional<double> next = sequence.nextObject();
        if (!next)
            break;
        delay = *next;
        sum += delay;
        // Written as a negation so that an elapsed time that is not a number also ends the walk,
        // after the first delay.
        if (!(sum < elapsed))
            break;
    }
    return delay;
}
