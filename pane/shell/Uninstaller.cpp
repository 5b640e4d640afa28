/*
 * Lists what the application keeps in a user's account and moves the items that exist to the Trash
 * through a replaceable mover. A run settles interrupted moves first, then takes the given items
 * in order, recording each move as done or failed, and finally refreshes the MIME database and
 * rereads the preference domains. One failure does not stop the rest. The order made by items()
 * matters, because the log folder also holds the journal and has to go last.
 */
#include "pane/shell/Uninstaller.h"

#include "model/engine/HelperLoginItem.h"
#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/files/FileOperationJournal.h"
#include "platform/files/LockFile.h"
#include "platform/system/AutostartEntry.h"
#include "platform/system/DetachedProcess.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

using Common = ComVantorel_FerloCommon;

const QString directoryFailure = QStringLiteral("Could not remove directory %1.");
const QString fileFailure = QStringLiteral("Could not remove file %1.");

// The domain files as the programs open them, and as the bundles name them.
QStringList preferenceFiles()
{
    // Two domains, each reached by two names, with three paths per file give at most 12 entries,
    // or at most 6 when both names lead to the same file. Without the duplicate check, a file that
    // could not be moved would be tried and reported twice.
    QStringList files;
    for (const QString& file : {Common::ferloPreferencesFilePath(), Common::preferences()->filePath(),
                                Common::ferloHelperPreferencesFilePath(),
                                Common::preferenceDomain(Common::helperPreferencesDomainName)->filePath()}) {
        // The domain's own write lock, and the lock that serialises its
        // first writers (ComVantorel_FerloCommon::uuid).
        for (const QString& path : {file, file + QStringLiteral(".lock"), platform::LockFile::lockFilePathFor(file)})
            if (!files.contains(path))
                files.append(path);
    }
    return files;
}

bool exists(const QString& path)
{
    // A dangling link is an item too.
    const QFileInfo item(path);
    // QFileInfo::exists() follows a link and answers false when the target is gone, so the link
    // itself is asked about too.
    return item.exists() || item.isSymLink();
}

} // namespace

ComVantorel_FerloUninstaller::ComVantorel_FerloUninstaller(Mover mover) : mover_(std::move(mover))
{
    // The default mover fetches the shared system information at each move, not when the
    // uninstaller is built.
    if (!mover_) {
        mover_ = [](const QString& path, platform::Error* error) {
            return ComVantorel_PemmetSystemInfo::sharedInstance()->trash().moveToTrash(path, error);
        };
    }
}

QString ComVantorel_FerloUninstaller::installedBundlePath()
{
    return ComVantorel_PemmetSystemInfo::sharedInstance()->userApplicationSupportDirectory()
        + QStringLiteral("/Ferlo.prefPane");
}

// Only builds paths and looks at nothing on disk; moveToTrash() skips what is missing. Each entry
// carries its own message, whose %1 takes the path.
QList<ComVantorel_FerloUninstaller::Item> ComVantorel_FerloUninstaller::items()
{
    const auto info = ComVantorel_PemmetSystemInfo::sharedInstance();
    const QString caches = info->userCachesDirectory();
    const QString data = info->userApplicationSupportDirectory();
    const QString config = info->userPreferencesDirectory();
    QList<Item> items{{Common::ferloApplicationSupportPath(), directoryFailure}};
    for (const QString& name : {QStringLiteral("FerloHelper"), QStringLiteral("com.vantorel.FerloHelper"),
                                QStringLiteral("ferloworker")})
        items.append({caches + QLatin1Char('/') + name, directoryFailure});
    items.append({Common::ferloCachesPath(), directoryFailure});
    for (const QString& file : preferenceFiles())
        items.append({file, fileFailure});
    items.append({Common::ferloSharedPath(), QStringLiteral("Could not remove shared directory: %1.")});
    items.append({platform::AutostartEntry::entryPath(config, ComVantorel_FerloHelperLoginItem::desktopId), fileFailure});
    items.append({data + QStringLiteral("/dbus-1/services/") + Common::schedulerServerName + QStringLiteral(".service"),
                  fileFailure});
    items.append({data + QStringLiteral("/applications/") + Common::settingsServerName + QStringLiteral(".desktop"),
                  fileFailure});
    // The package and the type generated from it are separate items, and only a move of the
    // generated one leads to a database refresh.
    items.append({data + QStringLiteral("/mime/packages/ferlo-rules.xml"), fileFailure});
    // What update-mime-database made of it.
    items.append({data + QStringLiteral("/mime/application/x-ferlorules.xml"), fileFailure});
    items.append({installedBundlePath(), QStringLiteral("Could not remove preference pane %1.")});
    // Last: the log takes a line for every item before it, and the journal
    // of the moves lives in it (its record of this last move travels with
    // it and is removed there), so nothing makes the folder again.
    items.append({Common::ferloLogFolder(), QStringLiteral("Could not remove log directory: %1.")});
    return items;
}

void ComVantorel_FerloUninstaller::settleUnfinishedMoves()
{
    // Nothing of Ferlo runs after an uninstall that would settle them later.
    platform::Error error;
    // This has to happen before the first move, as the journal it reads lies in the log folder,
    // which is itself moved later. The count and the error are checked independently, so a run
    // that settles some moves and fails on another logs both. An error does not stop the
    // uninstall.
    const int settled = platform::FileOperationJournal().recoverAbandonedOperations(&error);
    if (settled > 0)
        PemmetLog(QStringLiteral("Settled %1 interrupted move(s) to the Trash.").arg(settled));
    if (error.isSet())
        PemmetLog(QStringLiteral("An interrupted move to the Trash could not be settled: %1").arg(error.description));
}

void ComVantorel_FerloUninstaller::refreshMimeDatabase(const Report& report)
{
    const QString mime = ComVantorel_PemmetSystemInfo::sharedInstance()->userApplicationSupportDirectory()
        + QStringLiteral("/mime");
    // The generated file among the moved paths shows that the database had been made. The
    // comparison is by exact text, so this path must be spelled as in items(). Without the tool
    // there is nothing to run.
    if (!report.moved.contains(mime + QStringLiteral("/application/x-ferlorules.xml"))
        || QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        return;
    platform::Error error;
    // The tool runs detached and its result is not awaited. A failure to start it is logged but
    // does not count as a failed item.
    if (!platform::DetachedProcess::start({QStringLiteral("update-mime-database"), mime}, &error))
        PemmetLog(QStringLiteral("Could not update the MIME database %1: %2").arg(mime, error.description));
}

ComVantorel_FerloUninstaller::Report ComVantorel_FerloUninstaller::moveToTrash(const QList<Item>& items) const
{
    settleUnfinishedMoves();
    Report report;
    for (const Item& item : items) {
        // Tested right before the move, so an item that went along with an earlier folder is
        // skipped and appears in neither list.
        if (!exists(item.path))
            continue;
        PemmetLog(QStringLiteral("Removing %1.").arg(item.path));
        platform::Error error;
        // An empty Trash path is the mover's sign of failure; the item is then noted as left in
        // place and the loop goes on.
        if (mover_(item.path, &error).isEmpty()) {
            PemmetLog(item.failureFormat.arg(item.path) + QLatin1Char(' ') + error.description);
            report.failed.append(item.path);
        } else {
            report.moved.append(item.path);
        }
    }
    refreshMimeDatabase(report);
    // Both domains now answer from what is left: nothing, or the file that stayed.
    Common::preferences()->synchronize();
    Common::preferenceDomain(Common::helperPreferencesDomainName)->synchronize();
    return report;
}
