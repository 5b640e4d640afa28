/*
 * Mirrors one matched item into a destination folder by running rsync. executeWithObject settles
 * the preconditions in order (a folder parameter, a resolved and accessible folder, an rsync
 * program) and hands over to runRsync, which does the work. runRsync makes a backup folder and a
 * temporary folder, builds the command and time-out through ComVantorel_FerloSyncCommand, waits
 * for the process, tidies both folders and then reports. Either folder may be missing, shown by an
 * empty path that the later steps accept. The journal intent filled when the temporary folder is
 * made must stay alive until that folder is removed.
 */
#include "model/actions/SyncAction.h"

#include "model/actions/SyncCommand.h"
#include "model/files/FileData.h"
#include "model/files/Folder.h"
#include "model/files/String.h"

#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/files/ScratchFolder.h"
#include "platform/system/ProcessRunner.h"


using Action = ComVantorel_FerloAction;

namespace {

const char* const failureTitle = "Could not sync file/folder";
// The two "%@" take the objects array in order: the item's name, then its full path in the
// destination. Callers must therefore pass both, even when the second is empty.
const char* const failureFormat = "Could not sync file/folder at %@ to %@.";

// A new folder in the Trash of the destination's volume, with its info file;
// "" (after a log line) when none could be made.
QString makeBackupDirectory(const QString& destination, const QString& itemName)
{
    const platform::Trash& trash = ComVantorel_PemmetSystemInfo::sharedInstance()->trash();
    platform::Error error;
    const std::optional<platform::TrashDirectory> trashDirectory = trash.trashDirectoryForPath(destination, true, &error);
    // When the volume has no trash directory, makeDirectory is not called and the error from the
    // lookup is the one logged below. An item "Notes" asks for a folder named "Notes sync backup".
    const QString backup =
        trashDirectory ? trash.makeDirectory(*trashDirectory, QStringLiteral("%1 sync backup").arg(itemName), &error)
                       : QString();
    // A missing backup folder does not stop the sync: the empty path makes the command leave out
    // its backup options, so what rsync replaces or deletes in that run is not kept.
    if (backup.isEmpty())
        PemmetLog(QStringLiteral("Warning: Could not create directory in trash for backups from sync: %1")
                      .arg(error.description));
    return backup;
}

// Runs after rsync has ended, when an empty folder means that nothing was replaced or deleted.
void removeEmptyBackupDirectory(const QString& backup)
{
    // An unknown answer counts as "not empty", so a folder that could not be read is kept rather
    // than removed with backups in it.
    if (backup.isEmpty() || !pemmetThreadSafeManager().pemmetIsDirectoryEmptyAtPath(backup).value_or(false))
        return;
    platform::Error error;
    if (!ComVantorel_PemmetSystemInfo::sharedInstance()->trash().remove(backup, &error))
        PemmetLog(QStringLiteral("DEBUG: Could not remove empty sync backup directory %1: %2")
                      .arg(backup, error.description));
}

// A hidden folder for rsync's partial files on the destination's own
// volume, recorded as an operation in progress: a worker killed during the
// sync leaves nothing in the user's folder once recovery has run.
QString makeTemporaryDirectory(const QString& destination, const Action::FilePtr& file,
                               platform::FileOperationJournal::Intent* intent)
{
    platform::Error error;
    const QString temporary =
        platform::ScratchFolder::create(destination, QStringLiteral("ferlo-sync"), intent, &error);
    // On success the intent now describes this folder, and the same object has to be given to
    // removeTemporaryDirectory. On failure the empty path makes the command leave out "-T", and
    // the sync still runs.
    if (!temporary.isEmpty())
        return temporary;
    PemmetLog(QStringLiteral("DEBUG: Could not create temporary directory for %1: %2").arg(destination, error.description));
    file->setLastError(error);
    return QString();
}

void removeTemporaryDirectory(const QString& temporary, platform::FileOperationJournal::Intent* intent)
{
    // An empty path means that makeTemporaryDirectory made nothing, so there is no folder to
    // remove.
    if (temporary.isEmpty())
        return;
    platform::Error error;
    if (!platform::ScratchFolder::remove(temporary, intent, &error))
        PemmetLog(QStringLiteral("Could not remove temporary directory  %1: %2").arg(temporary, error.description));
}

} // namespace

bool ComVantorel_FerloSyncAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    const auto folder = destinationFolder();
    // Without a folder there is no destination path to name, so an empty string fills the second
    // "%@" of the message.
    if (!folder)
        return reportFileError(failureTitle, failureFormat, file, runDictionary,
                               platform::Array{file->name()->stringValue(), QString()});
    const auto resolved = resolvedFolder(folder, file);
    // The short-circuit keeps a null result from being dereferenced. The report names the resolved
    // folder when there is one, else the folder as the parameter holds it.
    if (!resolved || !resolved->isAccessible())
        return reportUnavailableDestination(resolved ? *resolved : *folder, "Move failed", runDictionary);
    const QString destination = resolved->path();
    const QString rsync = ComVantorel_FerloSyncCommand::rsyncPath();
    // Checked before runRsync is entered, so a machine without rsync gets no backup or temporary
    // folder made for nothing.
    if (rsync.isEmpty()) {
        PemmetLog(QStringLiteral("Could not find sync executable."));
        return reportFileError(failureTitle, failureFormat, file, runDictionary,
                               platform::Array{file->name()->stringValue(),
                                               destination + QLatin1Char('/') + file->name()->stringValue()});
    }
    return runRsync(rsync, file, destination, runDictionary);
}

// Returns true only when the process succeeded. The order matters: both folders must exist before
// the arguments are built from their paths, and both are tidied only after the process has ended.
bool ComVantorel_FerloSyncAction::runRsync(const QString& rsync, const FilePtr& file, const QString& destination,
                                           platform::Dictionary* runDictionary)
{
    const QString name = file->name()->stringValue();
    const platform::Array objects{name, destination + QLatin1Char('/') + name};
    const QString backup = makeBackupDirectory(destination, name);
    platform::FileOperationJournal::Intent intent;
    const QString temporary = makeTemporaryDirectory(destination, file, &intent);

    platform::ProcessRunner::Request request;
    request.program = rsync;
    request.arguments = ComVantorel_FerloSyncCommand::arguments(file->path(), destination, backup, temporary);
    // Output is gathered only in debug mode, the one case in which it is read below. Error output
    // is merged into it then, so that one log entry shows both, and is discarded otherwise.
    request.collectOutput = pemmetDebugOn();
    request.errorOutput = pemmetDebugOn() ? platform::ProcessRunner::ErrorOutput::Merge
                                          : platform::ProcessRunner::ErrorOutput::Discard;
    // The size is that of the source, whatever part of it rsync has to copy. If it cannot be
    // measured it counts as 0, which leaves the base time-out of 600 s.
    request.timeoutSeconds = ComVantorel_FerloSyncCommand::timeoutSecondsForSize(
        pemmetThreadSafeManager().pemmetSizeOfContentsAtPath(file->path(), true).value_or(0));
    const platform::ProcessRunner::Result result = platform::ProcessRunner::run(request);
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: == Sync output ==\n%1\n== End sync output ==")
                      .arg(QString::fromUtf8(result.standardOutput)));

    // Tidying comes before the result is looked at, so that a failed or timed-out run goes through
    // it too. A backup folder that holds anything stays, also after a failure.
    removeEmptyBackupDirectory(backup);
    removeTemporaryDirectory(temporary, &intent);
    if (!result.succeeded()) {
        // The tests go from the particular to the general: the exit code is logged only for a
        // process that started and was not stopped by its time-out.
        if (result.timedOut)
            PemmetLog(QStringLiteral("Sync stopped after its time-out of %1 s.").arg(request.timeoutSeconds));
        else if (!result.started)
            PemmetLog(QStringLiteral("Could not start %1: %2").arg(rsync, result.error.description));
        else
            PemmetLog(QStringLiteral("Sync returned error status: %1").arg(result.exitCode));
        return reportFileError(failureTitle, failureFormat, file, runDictionary, objects);
    }
    reportFileEvent("File/folder synced", "%@ synced to %@.", objects, file);
    // The flags are set on the success path only; the failure path has already returned.
    setRunFlag(runDictionary, trackOutputFileKey);
    setRunFlag(runDictionary, dirtyKey);
    return true;
}
