// The Trash instead of rules: each trashed item is purged once it has been in
// the Trash longer than the age limit, or (when asked) once it alone exceeds
// the size limit, and after the passes each Trash directory is trimmed to the
// size limit, oldest items first. Items leave the Trash through the
// platform's Trash, so their info files and the "directorysizes" cache go
// with them and every file manager shows the same Trash afterwards.

#include "worker/WorkerRun.h"

#include "model/engine/EventLogger.h"
#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"
#include "model/engine/TrashSettings.h"
#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/UserCalendar.h"
#include "pemmet/Logging.h"
#include "pemmet/Measurement.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/ThreadSafeManager.h"
#include "pemmet/Time.h"
#include "platform/core/Clock.h"
#include "platform/files/DirectoryEntries.h"

#include <QFile>
#include <QUrl>

#include <fcntl.h>

#include <algorithm>
#include <vector>

using Keys = ComVantorel_FerloFileDB::Keys;
using Logger = ComVantorel_FerloEventLogger;
using Settings = ComVantorel_FerloTrashSettings;
using platform::Dictionary;
using platform::Value;

namespace {

double nowSeconds()
{
    return platform::Clock::currentDate().timeIntervalSinceReferenceDate();
}

bool removeKey(Dictionary& record, const QString& key)
{
    if (!record.contains(key))
        return false;
    record.remove(key);
    return true;
}

// The fire time of an item trashed at `added` that may stay `maxAge`.
double ageFireTime(const ComVantorel_PemmetMeasurement& maxAge, double added)
{
    const auto& unit = maxAge.unit();
    if (unit && unit->dimension() == ComVantorel_PemmetUnit::calendarDimension)
        return ComVantorel_FerloRuleEngine::predictedTimeForDateComponents(maxAge.dateComponents(),
                                                                          platform::Date(added));
    return added + maxAge.canonicalValue().value_or(0.0);
}

} // namespace

double ComVantorel_FerloWorkerRun::trashDateAdded(const FilePtr& file, double now) const
{
    std::optional<platform::Date> trashed;
    const QString path = file->path();
    if (trashDirectory_ && database_ && file->directoryPath() == database_->rootPath()) {
        if (const auto info = trashDirectory_->readInfo(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), nullptr))
            trashed = info->deletionDate();
    }
    if (!trashed) {
        const auto added = file->dateAdded();
        if (!added || added->isNullDate())
            return now;
        trashed = added->dateValue();
    }
    // A date after now means the clock went back since the item was
    // trashed (or another program wrote a bad date): read as fresh, so a
    // clock jump never makes anything look old enough to delete.
    return std::min(trashed->timeIntervalSinceReferenceDate(), now);
}

bool ComVantorel_FerloWorkerRun::processTrashItem(const FilePtr& file, const std::optional<Dictionary>& parentContents,
                                                  const std::optional<Dictionary>& fileMap)
{
    std::optional<Dictionary> stored = file->ferloAttributes();
    if (!stored)
        return false;
    Dictionary record = *stored;
    bool changed = false;
    if (trashFlag(Settings::uninstallAppsKey)) {
        changed = sweepTrashedApplication(file, record, parentContents, fileMap) || changed;
        changed = offerSupportFilesBack(file, record, parentContents) || changed;
    }

    double next = pemmetMaxTimeInterval;
    const std::optional<TrashRemoval> removal = trashRemovalDue(file, record, nowSeconds(), &next, &changed);
    if (removal) {
        bool failureChanged = false;
        if (!removeTrashItem(file, *removal, &failureChanged)) {
            recordExecutionError(record, true);
            return true;
        }
        removeKey(record, Keys::uninstalledFilesDirectory);
        ComVantorel_FerloFileDB::unmark(record);
        changed = true;
    }
    const Value& predicted = record.value(Keys::predictedProcessTime);
    if (!predicted.isNumber() || predicted.toReal() != next) {
        record.setValue(Keys::predictedProcessTime, next);
        changed = true;
    }
    return changed;
}

std::optional<ComVantorel_FerloWorkerRun::TrashRemoval>
ComVantorel_FerloWorkerRun::trashRemovalDue(const FilePtr& file, Dictionary& record, double now, double* next,
                                            bool* changed)
{
    const auto lowerStored = [&record, changed](double time) {
        const Value& stored = record.value(Keys::predictedProcessTime);
        if (!stored.isNumber() || time < stored.toReal()) {
            record.setValue(Keys::predictedProcessTime, time);
            *changed = true;
        }
    };
    // Without a usable age the check has nothing sound to go by: no age purge.
    const auto maxAge = trashSettings_.value(Settings::oldFilesMaxAgeKey).as<ComVantorel_PemmetMeasurement>();
    if (trashFlag(Settings::purgeOldFilesKey) && maxAge) {
        const double added = trashDateAdded(file, now);
        const std::optional<platform::Date> cutoff = ComVantorel_FerloUserCalendar::dateByAddingComponents(
            pemmetInvertedDateComponents(maxAge->dateComponents()), platform::Date(now));
        if (cutoff && added > cutoff->timeIntervalSinceReferenceDate()) {
            const double time = ageFireTime(*maxAge, added);
            lowerStored(time);
            if (pemmetDebugOn())
                PemmetLog(QStringLiteral("PREDICTION"), QStringLiteral("DEBUG: Predicted fire time for trash file %1: %2")
                                                            .arg(file->path(), PemmetFormatDate(platform::Date(time))));
            *next = std::min(*next, time);
        } else if (cutoff) {
            PemmetLog(QStringLiteral("File %1 has been sitting in the trash for too long. Purging.").arg(file->displayName()));
            return TrashRemoval::ForAge;
        }
    }
    if (trashFlag(Settings::maintainMaxSizeKey)
        && trashSettings_.value(Settings::oversizeFileBehaviorKey).toInteger() == Settings::purgeOversizeItems
        && file->size() > trashSizeLimit_) {
        const double time = trashDateAdded(file, now) + oversizeGracePeriod;
        if (time < now) {
            PemmetLog(QStringLiteral("File %1 is too big for the trash. Purging.").arg(file->displayName()));
            return TrashRemoval::ForSize;
        }
        lowerStored(time);
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Oversized file %1 will be purged at %2")
                          .arg(file->path(), PemmetFormatDate(platform::Date(time))));
        *next = std::min(*next, time);
    }
    return std::nullopt;
}

bool ComVantorel_FerloWorkerRun::removeTrashItem(const FilePtr& file, TrashRemoval reason, bool* recordChanged)
{
    const QString name = file->displayName();
    const platform::Trash& trash = ComVantorel_PemmetSystemInfo::sharedInstance()->trash();
    platform::Error error;
    bool removed = false;
    if (trashFlag(Settings::secureDeleteKey)) {
        PemmetLog(QStringLiteral("Removing %1 securely.").arg(name));
        removed = trash.removeSecurely(file->path(), &error);
        if (!removed)
            PemmetLog(QStringLiteral("Could not remove %1").arg(name));
    } else {
        PemmetLog(QStringLiteral("Removing %1.").arg(name));
        removed = trash.remove(file->path(), &error);
        if (!removed)
            PemmetLog(QStringLiteral("Could not remove %1: %2").arg(name, error.description));
    }
    if (!removed) {
        if (eventLogger_
            && eventLogger_->logFileErrorEventWithTitle(QStringLiteral("Could not remove file"),
                                                        QStringLiteral("File %@ could not be removed from the Trash."),
                                                        file, platform::Array{name}))
            *recordChanged = true;
        return false;
    }
    if (eventLogger_) {
        const QString description =
            reason == TrashRemoval::ForSize ? QStringLiteral("File %@ is too big for the Trash and has been deleted.")
            : reason == TrashRemoval::ForAge
                ? QStringLiteral("File %@ has been sitting in the Trash for too long and has been deleted.")
                : QStringLiteral("Trash size is over the limit. File %@ has been deleted.");
        eventLogger_->logEvent(Logger::trashEvent, QStringLiteral("File purged from Trash"), description,
                               platform::Array{name}, Value());
    }
    return true;
}

bool ComVantorel_FerloWorkerRun::trimTrashToSize(ComVantorel_FerloFileDB& database)
{
    const QString root = database.rootPath();
    platform::Error error;
    const std::optional<quint64> measured = pemmetThreadSafeManager().pemmetSizeOfContentsAtPath(root, true, &error);
    if (!measured && pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Error in calculating trash size: %1").arg(error.description));
    quint64 total = measured.value_or(0);
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Trash size: %1").arg(total));
    if (total <= trashSizeLimit_)
        return false;

    QStringList names;
    const platform::FileDescriptor folder =
        platform::DirectoryEntries::openDirectory(AT_FDCWD, QFile::encodeName(root), root, &error);
    const bool listed = folder.isValid()
                        && platform::DirectoryEntries::forEach(
                            folder.get(), root,
                            [&names](const QByteArray& entry) {
                                names.append(QFile::decodeName(entry));
                                return true;
                            },
                            &error);
    if (!listed) {
        PemmetLog(QStringLiteral("Could not get files in trash directory %1: %2").arg(root, error.description));
        return false;
    }

    struct Candidate {
        FilePtr file;
        double added;
        quint64 size;
    };
    const double now = nowSeconds();
    const FilePtr rootData = database.rootFileData();
    std::vector<Candidate> candidates;
    for (const QString& name : names) {
        const FilePtr file = rootData->fileDataForDescendantAtURL(QUrl::fromLocalFile(root + QLatin1Char('/') + name));
        if (!file)
            continue;
        file->setSizesInvisibleFiles(true);
        const quint64 size = file->size();
        if (size > trashSizeLimit_) {
            total -= std::min(total, size);
            continue;
        }
        candidates.push_back({file, trashDateAdded(file, now), size});
    }
    // Oldest first; equal dates by name, so the order never depends on the listing.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.added != b.added ? a.added < b.added : a.file->displayName() < b.file->displayName();
    });
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Trimming trash down to size."));
    bool changed = false;
    for (const Candidate& candidate : candidates) {
        if (total <= trashSizeLimit_)
            break;
        if (!removeTrashItem(candidate.file, TrashRemoval::ForTrim, &changed))
            continue;
        total -= std::min(total, candidate.size);
        const QString path = candidate.file->path();
        database.removeEntryWithName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    }
    return changed;
}
