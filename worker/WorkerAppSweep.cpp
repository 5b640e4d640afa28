// App sweep in the Trash: a trashed application's support files are found
// (the software manager), a folder for them is made beside it in the Trash,
// and the helper's app-sweep window is asked to move them there; the worker
// never waits for the user's answer. When the application is installed
// again, the helper is offered the folder back. Applications other users
// uninstalled come from the uninstall log.

#include "worker/WorkerRun.h"

#include "model/actions/ActionPaths.h"
#include "model/engine/FileDB.h"
#include "model/engine/SoftwareManager.h"
#include "model/engine/Sweeper.h"
#include "model/files/FileData.h"
#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "platform/core/Clock.h"
#include "platform/system/UserAccount.h"

#include <QFileInfo>
#include <QMap>
#include <QUrl>

using Keys = ComVantorel_FerloFileDB::Keys;
using Manager = ComVantorel_FerloSoftwareManager;
using Paths = ComVantorel_FerloActionPaths;
using Sweeper = ComVantorel_FerloSweeper;
using platform::Dictionary;
using platform::Value;

namespace {

// Used for trashed applications and uninstall log entries alike. The leading space belongs to it:
// "Editor" becomes "Editor Support Files".
const QString supportFilesSuffix = QStringLiteral(" Support Files");

void debugLog(const QString& line)
{
    if (pemmetDebugOn())
        PemmetLog(line);
}

// Unwraps the list that processUninstallLogEntries stores in an offer. The order is kept, and a
// value that is not a sweep entry is left out.
QList<FerloAppSweepEntryPtr> sweepEntriesIn(const Value& files)
{
    QList<FerloAppSweepEntryPtr> entries;
    for (const Value& value : files.toArray()) {
        if (auto entry = value.as<ComVantorel_FerloAppSweepEntry>())
            entries.append(entry);
    }
    return entries;
}

} // namespace

// A proxy that was obtained is kept for later calls; an empty result is not, so the next call asks
// Sweeper again.
std::optional<platform::DBusProxy> ComVantorel_FerloWorkerRun::sweeperServerProxy()
{
    if (!sweeperProxy_)
        sweeperProxy_ = Sweeper::proxy();
    return sweeperProxy_;
}

// Returns the path of the folder made, or an empty string after logging when the Trash directory
// was not found or the folder could not be made. Both callers take an empty path as the sign to
// make no offer.
QString ComVantorel_FerloWorkerRun::makeSupportFilesDirectory(const QString& trashFiles, const QString& baseName)
{
    const platform::Trash& trash = ComVantorel_PemmetSystemInfo::sharedInstance()->trash();
    platform::Error error;
    QString made;
    // Made through the Trash, so that the folder has an info file like
    // every trashed item and can be restored or emptied by any file manager.
    if (const std::optional<platform::TrashDirectory> directory = trash.trashDirectoryWithFilesFolder(trashFiles, &error))
        made = trash.makeDirectory(*directory, baseName, &error);
    if (made.isEmpty())
        PemmetLog(QStringLiteral("Could not create directory %1: %2")
                      .arg(trashFiles + QLatin1Char('/') + baseName, error.description));
    return made;
}

// Checks a trashed application once. Whatever the check finds (not uninstallable, still installed,
// no files, or files offered), the record gets uninstallPromptedDate at the end, and that date
// makes the next call return early. The result tells whether the record was changed: false only on
// that early return.
bool ComVantorel_FerloWorkerRun::sweepTrashedApplication(const FilePtr& file, Dictionary& record,
                                                         const std::optional<Dictionary>& parentContents,
                                                         const std::optional<Dictionary>& fileMap)
{
    const QString path = file->path();
    if (record.contains(Keys::uninstallPromptedDate)) {
        debugLog(QStringLiteral("DEBUG: Application %1 already checked for uninstall on %2. Skipping uninstall check.")
                     .arg(path, record.value(Keys::uninstallPromptedDate).description()));
        return false;
    }
    Manager& manager = Manager::sharedInstance();
    if (manager.isUninstallable(path)) {
        if (manager.isInstalled(path)) {
            debugLog(QStringLiteral("DEBUG: Application %1 is still installed. Must be an update. Not running uninstall.")
                         .arg(path));
        } else {
            debugLog(QStringLiteral("DEBUG: App Sweep searching for associated files for %1").arg(path));
            std::optional<Dictionary> logEntry;
            // The log entry is requested only when uninstallEntries_ is there to collect it. It is
            // appended before the files are looked at, so an uninstall without associated files is
            // recorded as well.
            const QList<FerloAppSweepEntryPtr> files =
                manager.associatedFilesForSoftwareAtPath(path, uninstallEntries_ ? &logEntry : nullptr);
            if (uninstallEntries_) {
                if (logEntry)
                    uninstallEntries_->append(*logEntry);
                else
                    PemmetLog(QStringLiteral("Error retrieving uninstall entry from event."));
            }
            // Asked a second time because the application may have been installed again while the
            // search ran; its files are then in use and must not be offered.
            if (!manager.isInstalled(path) && !files.isEmpty()) {
                // Only the last extension is dropped: "Editor.2.desktop" gives "Editor.2 Support
                // Files".
                const QString baseName = QFileInfo(Paths::lastComponent(path)).completeBaseName() + supportFilesSuffix;
                const QString directory = makeSupportFilesDirectory(Paths::parentPath(path), baseName);
                if (!directory.isEmpty()) {
                    debugLog(QStringLiteral("DEBUG: Associated files found for %1.").arg(path));
                    record.setValue(Keys::uninstalledFilesDirectory, directory);
                    // The new folder's own entry is marked with the application's file name.
                    // offerSupportFilesBack later reads that mark to learn which application to
                    // look for.
                    if (parentContents) {
                        Dictionary entry = ComVantorel_FerloFileDB::fileDBEntryForName(
                            *parentContents, fileMap, Paths::parentPath(directory), Paths::lastComponent(directory),
                            nullptr, nullptr, -1, database_);
                        entry.setValue(Keys::associatedUninstalledApp, Paths::lastComponent(path));
                    }
                    debugLog(QStringLiteral("DEBUG: About to display associated files for %1").arg(path));
                    if (const std::optional<platform::DBusProxy> proxy = sweeperServerProxy())
                        Sweeper::sendUninstall(*proxy, {files, path, Manager::displayNameForSoftware(path), {},
                                                        directory, platform::UserAccount::userName()});
                }
            } else {
                debugLog(QStringLiteral("DEBUG: Application %1 has no associated files.").arg(path));
            }
        }
    }
    record.setValue(Keys::uninstallPromptedDate, platform::Clock::currentDate());
    return true;
}

// Works from the support folder's side: its record names the application it belongs to. The result
// is true when an installed location was found and the mark was taken off the record, so the
// caller knows the record changed.
bool ComVantorel_FerloWorkerRun::offerSupportFilesBack(const FilePtr& file, Dictionary& record,
                                                       const std::optional<Dictionary>& parentContents)
{
    // While this login is not active the mark stays in the record, so the offer is put off to a
    // later call, not lost.
    if (!record.contains(Keys::associatedUninstalledApp)
        || !ComVantorel_PemmetSystemInfo::sharedInstance()->isCurrentLoginActive())
        return false;
    const QString application = record.value(Keys::associatedUninstalledApp).toString();
    const std::optional<QString> location = Manager::sharedInstance().installedLocationForSoftware(application);
    if (!location)
        return false;
    if (const std::optional<platform::DBusProxy> proxy = sweeperServerProxy())
        Sweeper::sendReinstall(*proxy, {file->path(), *location});
    record.remove(Keys::associatedUninstalledApp);
    // The application's own entry would offer the same folder again when it
    // leaves the Trash: one offer per folder is enough.
    if (parentContents) {
        // The application's link is removed only if it points at this very folder; a link to
        // another support folder stays.
        Dictionary applicationRecord = parentContents->value(application).toDictionary();
        if (applicationRecord.value(Keys::uninstalledFilesDirectory).toString() == file->path())
            applicationRecord.remove(Keys::uninstalledFilesDirectory);
    }
    return true;
}

// The counterpart of offerSupportFilesBack, working from the application's side: `record` is the
// application's and names its support folder. Each of the two methods clears the other side's mark
// as well as its own, so whichever runs first makes the offer and the other finds nothing to do.
bool ComVantorel_FerloWorkerRun::restoreSweptFilesIfReinstalled(const QString& name, Dictionary& record)
{
    if (!record.contains(Keys::uninstalledFilesDirectory)
        || !ComVantorel_PemmetSystemInfo::sharedInstance()->isCurrentLoginActive())
        return false;
    const std::optional<QString> location = Manager::sharedInstance().installedLocationForSoftware(name);
    if (!location)
        return false;
    const QString directory = record.value(Keys::uninstalledFilesDirectory).toString();
    if (const std::optional<platform::DBusProxy> proxy = sweeperServerProxy())
        Sweeper::sendReinstall(*proxy, {directory, *location});
    record.remove(Keys::uninstalledFilesDirectory);
    // Nor does the folder offer itself again when it is looked at next.
    if (database_ && Paths::parentPath(directory) == database_->rootPath()) {
        const Dictionary contents = database_->root().value(Keys::contents).toDictionary();
        Dictionary folderRecord = contents.value(Paths::lastComponent(directory)).toDictionary();
        folderRecord.remove(Keys::associatedUninstalledApp);
    }
    return true;
}

// Works in two passes. The first filters the log entries, makes a support folder for each
// application that qualifies and collects the offers; the second sends them to the helper. The
// result is true once at least one folder was made, whether or not the helper could be reached. A
// log that gives no entries leaves nothing to do and returns false.
bool ComVantorel_FerloWorkerRun::processUninstallLogEntries(ComVantorel_FerloFileDB& database)
{
    Manager& manager = Manager::sharedInstance();
    const std::optional<platform::Array> entries = manager.uninstallLogEntriesSinceLastCheck();
    const QString user = platform::UserAccount::userName();
    const FilePtr rootData = database.rootFileData();
    // Keyed by principal name: a later entry for the same application replaces the earlier one, so
    // each name is offered once, in sorted order.
    QMap<QString, Dictionary> offers;
    bool changed = false;
    for (const Value& value : entries.value_or(platform::Array())) {
        if (!value.isDictionary())
            continue;
        Dictionary entry = value.toDictionary();
        const QString displayName = entry.value(QStringLiteral("App Display Name")).toString();
        debugLog(QStringLiteral("DEBUG: Found uninstall entry: %1 uninstalled %2.")
                     .arg(entry.value(QStringLiteral("User")).toString(), displayName));
        // The user's own uninstalls are left out here, as sweepTrashedApplication deals with
        // applications in this user's Trash. Of the other users' entries only those with event
        // type 0 go on.
        if (entry.value(QStringLiteral("User")).toString() == user
            || entry.value(QStringLiteral("Event Type")).toInteger() != 0)
            continue;
        const QString name = entry.value(QStringLiteral("App Principal Name")).toString();
        debugLog(QStringLiteral("DEBUG: Processing uninstall entry."));
        if (manager.isInstalled(name)) {
            debugLog(QStringLiteral("DEBUG: Application %1 is still installed. User must have a local copy, app was "
                                    "reinstalled or app was not uninstalled machine-wide.")
                         .arg(name));
            continue;
        }
        const QList<FerloAppSweepEntryPtr> files = manager.associatedFilesForUninstallLogEntry(entry);
        if (files.isEmpty()) {
            debugLog(QStringLiteral("DEBUG: Application %1 has no associated files.").arg(name));
            continue;
        }
        debugLog(QStringLiteral("DEBUG: Found associated files for %1").arg(displayName));
        const QString directory = makeSupportFilesDirectory(database.rootPath(), displayName + supportFilesSuffix);
        if (directory.isEmpty())
            continue;
        debugLog(QStringLiteral("DEBUG: Created dest folder: %1").arg(directory));
        // The mark lets offerSupportFilesBack recognise the folder when the application returns.
        // If the folder or its attributes cannot be had, the offer still goes out, but without the
        // mark.
        if (const FilePtr folder = rootData->fileDataForDescendantAtURL(QUrl::fromLocalFile(directory))) {
            if (std::optional<Dictionary> record = folder->ferloAttributes())
                record->setValue(Keys::associatedUninstalledApp, Paths::lastComponent(name));
        }
        platform::Array list;
        for (const FerloAppSweepEntryPtr& file : files)
            list.append(Value(file));
        // These two keys are added to the log's own fields so that the second pass has the files
        // and the folder at hand in a single entry.
        entry.setValue(QStringLiteral("associated files"), list);
        entry.setValue(QStringLiteral("destination path"), directory);
        offers.insert(name, entry);
        changed = true;
    }
    // The helper is looked up only when there is something to offer, and once for the whole batch.
    const std::optional<platform::DBusProxy> proxy = offers.isEmpty() ? std::nullopt : sweeperServerProxy();
    for (auto offer = offers.cbegin(); offer != offers.cend(); ++offer) {
        debugLog(QStringLiteral("DEBUG: About to display associated files for %1 from uninstall log").arg(offer.key()));
        const Dictionary& entry = offer.value();
        // The last field is the user named in the log entry, the one who uninstalled the
        // application, whereas sweepTrashedApplication sends the current user's name.
        if (proxy)
            Sweeper::sendUninstall(*proxy, {sweepEntriesIn(entry.value(QStringLiteral("associated files"))),
                                            offer.key(), entry.value(QStringLiteral("App Display Name")).toString(),
                                            entry.value(QStringLiteral("App Icon")).toData(),
                                            entry.value(QStringLiteral("destination path")).toString(),
                                            entry.value(QStringLiteral("User")).toString()});
    }
    return changed;
}

// Writes through the same shared manager from which processUninstallLogEntries reads.
void ComVantorel_FerloWorkerRun::appendUninstallLogEntries(const platform::Array& entries)
{
    Manager::sharedInstance().appendUninstallLogEntries(entries);
}
