/*
 * Removes two kinds of stale file through one shared walker, purgeFolder. Each public method works
 * out a cut-off from the caller's date, names a folder and passes two callbacks, one that picks
 * files by name and one that disposes of a picked file. The walker does the listing, the age test
 * and the counting. Old databases are recycled, while leftover preference copies are deleted
 * outright.
 */
#include "helper/upkeep/FerloFilePurges.h"

#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/ThreadSafeManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace {

platform::Date modificationDate(const QFileInfo& file)
{
    return platform::Date::fromUnixTime(double(file.lastModified().toMSecsSinceEpoch()) / 1000.0);
}

// Calls `purge` for each plain file at the top of `folder` modified before
// `limit` (or with no date) that `selects`; a folder that cannot be listed is
// logged with `failure`.
int purgeFolder(const QString& folder, platform::Date limit, const QString& failure,
                const std::function<bool(const QFileInfo&)>& selects,
                const std::function<bool(const QFileInfo&)>& purge)
{
    const QDir directory(folder);
    if (!directory.exists()) {
        PemmetLog(failure.arg(folder, QStringLiteral("No such folder")));
        return 0;
    }
    int purged = 0;
    // The listing is complete before the loop starts, so purging an entry does not disturb the
    // walk. Subfolders are neither listed nor entered.
    const QFileInfoList entries = directory.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!selects(entry))
            continue;
        // An entry without a valid date is logged and kept, since its age cannot be compared with
        // the limit.
        if (!entry.lastModified().isValid()) {
            PemmetLog(QStringLiteral("DEBUG: Could not get modification date for %1: %2")
                          .arg(entry.filePath(), QStringLiteral("no date")));
            continue;
        }
        // The comparison is strict, so a file modified exactly at the limit stays. A purge that
        // reports failure is not counted.
        if (modificationDate(entry) < limit && purge(entry))
            ++purged;
    }
    return purged;
}

} // namespace

int FerloFilePurges::purgeOldDBFiles(platform::Date now)
{
    const QDateTime nowTime = QDateTime::fromMSecsSinceEpoch(qint64(now.toUnixTime() * 1000.0));
    // Going back a calendar year allows for leap days: from 29 February 2024 the limit is 28
    // February 2023.
    const platform::Date limit =
        platform::Date::fromUnixTime(double(nowTime.addYears(-1).toMSecsSinceEpoch()) / 1000.0);
    const ComVantorel_PemmetThreadSafeManager files;
    return purgeFolder(
        ComVantorel_FerloCommon::ferloApplicationSupportPath(), limit,
        QStringLiteral("Error while trying to get contents of path during db file cleanup %1: %2"),
        [](const QFileInfo& entry) {
            return entry.fileName().startsWith(QLatin1String("trash-"), Qt::CaseInsensitive) &&
                   entry.suffix() == QLatin1String("ferlodb");
        },
        [&files](const QFileInfo& entry) {
            PemmetLog(QStringLiteral("Purging old trash database file: %1").arg(entry.filePath()));
            platform::Error error;
            if (files.pemmetRecyclePath(entry.filePath(), &error))
                return true;
            PemmetLog(QStringLiteral("Could not move %1 to the Trash: %2").arg(entry.filePath(), error.toString()));
            return false;
        });
}

int FerloFilePurges::purgeBogusPreferencesFiles(platform::Date now)
{
    // The pattern demands a dot and at least one more character after "plist", so the live file
    // "com.vantorel.Ferlo.plist" does not match while "com.vantorel.Ferlo.plist.Ab12" does.
    static const QRegularExpression leftover(QStringLiteral("^com\\.vantorel\\.Ferlo(Helper)?\\.plist\\..+$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return purgeFolder(
        ComVantorel_PemmetSystemInfo::sharedInstance()->userPreferencesDirectory(),
        now.addingTimeInterval(-leftoverPreferencesAge),
        QStringLiteral("Error while trying to get contents of path during pref file cleanup %1: %2"),
        [](const QFileInfo& entry) {
            return leftover.match(entry.fileName()).hasMatch() && entry.suffix() != QLatin1String("lockfile");
        },
        [](const QFileInfo& entry) { return QFile::remove(entry.filePath()); });
}
