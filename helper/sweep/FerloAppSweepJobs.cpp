/*
 * Moves support files of an application out of the home folder into a sweep folder, and later
 * moves them back. Both directions check the path, make the parent folder, move the item and then
 * settle the record on disk, which is the only state that carries over from an uninstall to a
 * reinstall. A problem with one item does not end the loop: it is collected in the result and the
 * next item is tried. Units are stopped before their file moves and enabled only after it is back.
 * Cleaning up the sweep folder comes last, since it depends on what the loop left behind.
 */
#include "helper/sweep/FerloAppSweepJobs.h"

#include "helper/sweep/FerloAppSweepRecord.h"
#include "helper/sweep/FerloSystemdUserUnits.h"
#include "pemmet/Logging.h"
#include "platform/files/FileTransfer.h"
#include "platform/files/Trash.h"
#include "platform/files/TreeRemover.h"
#include "platform/system/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool itemExists(const QString& path)
{
    // lstat does not follow a link at the end of the path, so a dangling link counts as an item.
    // It can therefore be swept like a file, and one standing at the old place blocks a reinstall,
    // where a check that follows links would report the place as free.
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

void report(FerloAppSweepJobs::Result& result, const QString& line)
{
    // The failed flag is never cleared within a job: performReinstall also reads it to decide
    // whether later units may still be enabled.
    PemmetLog(line);
    result.failed = true;
    result.problems.append(line);
}

// Creates the parent folders of `target`; a failure is reported, and the
// move that follows is still tried (it then reports its own error).
void makeParent(FerloAppSweepJobs::Result& result, const QString& target)
{
    const QString parent = QFileInfo(target).path();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent))
        report(result, QStringLiteral("Could not create path %1: %2").arg(parent, QStringLiteral("mkpath failed")));
}

bool moveItem(FerloAppSweepJobs::Result& result, const QString& source, const QString& target)
{
    platform::Error error;
    if (platform::FileTransfer::move(source, target, &error))
        return true;
    report(result, QStringLiteral("Could not move %1 to %2: %3").arg(source, target, error.description));
    return false;
}

// Stops what runs from a login item or job before its file leaves; a unit
// that is not loaded is no reason to keep the file.
void stopEntry(const ComVantorel_FerloAppSweepEntry& entry, FerloSystemdUserUnits& units)
{
    platform::Error error;
    // A login item has no unit file of its own name, so its unit name is derived from the path; a
    // job's name is its file name, so /home/u/.config/systemd/user/a.timer gives a.timer. Failures
    // here go to the log alone and do not mark the job as failed.
    const QString name = entry.type() == ComVantorel_FerloAppSweepEntry::LoginItem
                             ? FerloSystemdUserUnits::autostartUnitName(entry.path())
                             : QFileInfo(entry.path()).fileName();
    if (!units.stopUnit(name, &error))
        PemmetLog(QStringLiteral("DEBUG: Could not stop %1: %2").arg(name, error.description));
    if (entry.type() == ComVantorel_FerloAppSweepEntry::LaunchdJob && !units.disableUnitFile(name, &error))
        PemmetLog(QStringLiteral("DEBUG: Could not disable %1: %2").arg(name, error.description));
}

// The sweep folder is an item of the Trash (the worker made it there), so
// it leaves as one, with its info file, or a listing would keep showing
// it; a folder elsewhere is simply removed. Only an empty folder goes
// unless `withContents`.
void removeSweepFolder(const QString& folder, bool withContents)
{
    const platform::Trash trash;
    platform::Error error;
    // Asks about the parent, because the sweep folder itself is the trashed item: for
    // /home/u/.local/share/Trash/files/S the question is whether /home/u/.local/share/Trash/files
    // is the files folder of a trash.
    const bool inTrash = trash.trashDirectoryWithFilesFolder(QFileInfo(folder).path(), nullptr).has_value();
    bool removed = false;
    if (inTrash)
        removed = withContents ? trash.remove(folder, &error) : trash.removeEmptyFolder(folder, &error);
    else
        removed = withContents ? platform::TreeRemover::remove(QFile::encodeName(folder), {}, &error)
                               : QDir().rmdir(folder);
    // QDir::rmdir fills in no error, hence the fixed text when the description is empty. A folder
    // that stays behind is only logged, so it raises no alert.
    if (!removed)
        PemmetLog(QStringLiteral("Could not clean up sweeper folder %1: %2")
                      .arg(folder, error.description.isEmpty() ? QStringLiteral("rmdir failed") : error.description));
}

} // namespace

FerloAppSweepJobs::Locations FerloAppSweepJobs::Locations::current()
{
    const platform::XdgPaths paths;
    return {paths.home(), paths.configHome(), paths.stateHome() + QStringLiteral("/Ferlo/AppSweep")};
}

bool FerloAppSweepJobs::isBelowHome(const QString& path, const QString& home)
{
    // The text of the path is checked first. With home /home/u, the path /home/u/.config/x passes,
    // /home/user/x fails because of the slash added to the home, /home/u/../v/x fails because
    // cleaning changes it, and /home/u itself fails because nothing follows the slash.
    const QString cleanHome = QDir::cleanPath(home);
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path || cleanHome.isEmpty() ||
        !path.startsWith(cleanHome + QLatin1Char('/')))
        return false;
    const QString parent = QFileInfo(path).path();
    // Only the parent is resolved, not the item. A link inside the home that points elsewhere is
    // thus judged by where it lies, which fits a move that takes the link itself. If /home/u/d is
    // a link to /srv, then /home/u/d/x has the canonical parent /srv and is refused.
    const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
    const QString canonicalHome = QFileInfo(cleanHome).canonicalFilePath();
    if (canonicalParent.isEmpty() || canonicalHome.isEmpty())
        return !QFileInfo::exists(parent);
    return canonicalParent == canonicalHome || canonicalParent.startsWith(canonicalHome + QLatin1Char('/'));
}

FerloAppSweepJobs::Result FerloAppSweepJobs::performUninstall(const QString& destination,
                                                              const QList<FerloAppSweepEntryPtr>& entries,
                                                              const Locations& locations, const QDBusConnection& bus)
{
    PemmetLog(QStringLiteral("DEBUG: Uninstalling to path: %1").arg(destination));
    Result result;
    FerloSystemdUserUnits units(bus);
    FerloAppSweepRecord record(locations.recordFolder, destination);
    // Picks up what an earlier sweep into the same folder recorded, so that the writes below
    // extend that list instead of replacing it. The result is ignored because a first sweep has no
    // record yet and starts with an empty list.
    record.read(nullptr);
    const QString folder = QDir::cleanPath(destination);
    for (const FerloAppSweepEntryPtr& entry : entries) {
        // Compares by number, so LaunchdJob has to stay the highest known type. An unknown type is
        // skipped with a log line and does not count as a failure.
        if (entry->type() > ComVantorel_FerloAppSweepEntry::LaunchdJob) {
            PemmetLog(QStringLiteral("Unknown AppSweep entry type: %1").arg(entry->type()));
            continue;
        }
        if (!isBelowHome(entry->path(), locations.home)) {
            report(result, QStringLiteral("Not moving %1: it is not inside the home folder.").arg(entry->path()));
            continue;
        }
        if (!itemExists(entry->path())) {
            report(result, QStringLiteral("Could not move %1: it is no longer there.").arg(entry->path()));
            continue;
        }
        if (entry->type() != ComVantorel_FerloAppSweepEntry::File)
            stopEntry(*entry, units);
        // No separator is needed: isBelowHome accepted the path only with a leading slash, and the
        // cleaned folder has no trailing one.
        const QString target = folder + entry->path();
        PemmetLog(QStringLiteral("DEBUG: Uninstalling file: %1").arg(entry->path()));
        makeParent(result, target);
        if (!moveItem(result, entry->path(), target))
            continue;
        // Recorded only after the move succeeded, so the record never lists an item that stayed in
        // place. If the write fails, the move is not undone; the item remains in the list in
        // memory and goes out with the next write that succeeds.
        record.append({entry->path(), entry->type()});
        platform::Error error;
        if (!record.write(&error))
            report(result, QStringLiteral("Could not record the move of %1: %2").arg(entry->path(), error.description));
    }
    // The Hidden and System flags make dot files and dangling links count as content; without them
    // a folder holding just those would look empty.
    if (QDir(folder).exists() && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        removeSweepFolder(folder, false);
    return result;
}

bool FerloAppSweepJobs::hasRecordedItems(const QString& folder, const Locations& locations)
{
    FerloAppSweepRecord record(locations.recordFolder, folder);
    // A record that cannot be read counts the same as none, so the caller offers nothing to put
    // back.
    return record.read(nullptr) && !record.items().isEmpty();
}

FerloAppSweepJobs::Result FerloAppSweepJobs::performReinstall(const QString& folder, const Locations& locations,
                                                              const QDBusConnection& bus)
{
    PemmetLog(QStringLiteral("DEBUG: Reinstalling files from %1.").arg(folder));
    Result result;
    FerloAppSweepRecord record(locations.recordFolder, folder);
    platform::Error error;
    if (!record.read(&error)) {
        report(result, QStringLiteral("No record of what was moved into %1; nothing is put back: %2")
                           .arg(folder, error.description));
        return result;
    }
    FerloSystemdUserUnits units(bus);
    // Cleaned because it is compared as text with the parent of each item's path below.
    const QString unitFolder = QDir::cleanPath(locations.configHome + QStringLiteral("/systemd/user"));
    const QString cleanFolder = QDir::cleanPath(folder);
    // Collects the items that must stay in the record because they are still in the sweep folder.
    // Whether it is empty at the end decides between removing the folder and keeping it.
    QList<FerloAppSweepRecord::Item> left;
    for (const FerloAppSweepRecord::Item& item : record.items()) {
        const QString source = cleanFolder + item.path;
        if (!isBelowHome(item.path, locations.home)) {
            report(result, QStringLiteral("Not putting back %1: it is not inside the home folder.").arg(item.path));
            left.append(item);
            continue;
        }
        // The sweep folder takes the role of the home here. With the folder /t/S and the item
        // /home/u/.config/x, the source is /t/S/home/u/.config/x; if /t/S/home/u/.config is a link
        // to /srv, the canonical parent lies outside /t/S and the item stays.
        if (!isBelowHome(source, cleanFolder)) {
            // A link planted among the sweep folder's own folders.
            report(result, QStringLiteral("Not putting back %1: %2 leads out of the sweep folder.").arg(item.path, source));
            left.append(item);
            continue;
        }
        // An item that has vanished is neither a failure nor added to the items left, so it drops
        // out of the record and does not keep the folder alive.
        if (!itemExists(source)) {
            PemmetLog(QStringLiteral("%1 is no longer in %2; it cannot be put back.").arg(item.path, cleanFolder));
            continue;
        }
        PemmetLog(QStringLiteral("DEBUG: Reinstalling file: %1").arg(item.path));
        if (itemExists(item.path)) {
            report(result, QStringLiteral("Could not reinstall %1 from %2. File already exists.").arg(item.path, source));
            left.append(item);
            continue;
        }
        makeParent(result, item.path);
        if (!moveItem(result, source, item.path)) {
            left.append(item);
            continue;
        }
        // The flag covers the whole job so far, so one earlier problem leaves the units that
        // follow disabled although their files are back. Only files directly in the unit folder
        // qualify: user/a.service does, user/x.wants/a.service does not.
        if (!result.failed && item.type == ComVantorel_FerloAppSweepEntry::LaunchdJob &&
            QFileInfo(item.path).path() == unitFolder &&
            !units.enableUnitFile(QFileInfo(item.path).fileName(), &error))
            PemmetLog(QStringLiteral("Could not enable %1: %2").arg(item.path, error.description));
    }
    // The contents must go too, because the moves leave the empty parent folders behind and a
    // removal for empty folders would fail on them.
    if (left.isEmpty()) {
        removeSweepFolder(cleanFolder, true);
        record.remove(nullptr);
        return result;
    }
    record.setItems(left);
    if (!record.write(&error))
        PemmetLog(QStringLiteral("Could not update the sweep record of %1: %2").arg(cleanFolder, error.description));
    return result;
}
