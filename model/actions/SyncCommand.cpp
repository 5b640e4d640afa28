/*
 * Decides which rsync program to run, with which arguments and for how long. The arguments depend
 * on the destination: its file system is probed for ACL and extended attribute support, and the
 * matching options are added only where it answers. Nothing here starts a process or keeps state,
 * so each function can be called on its own.
 */
#include "model/actions/SyncCommand.h"

#include "model/files/Common.h"

#include "platform/files/NativePath.h"
#include "platform/system/Bundle.h"

#include <QStandardPaths>

#include <cerrno>
#include <sys/xattr.h>

namespace {

constexpr double baseTimeoutSeconds = 600.0;
// Added in proportion, not per started gigabyte: see timeoutSecondsForSize.
constexpr double timeoutSecondsPerGigabyte = 600.0;

// Whether the file system answers for the attribute `name` of `directory`:
// "no such attribute" means it could hold one; "not supported" means not.
bool answersForAttribute(const QString& directory, const char* name)
{
    const QByteArray path = platform::NativePath::encode(directory);
    // A size of 0 asks only for the length of the value, so no buffer is needed and nothing is
    // written.
    if (::getxattr(path.constData(), name, nullptr, 0) >= 0)
        return true;
    // errno is read straight after the failed call, before another call can change it. A folder
    // without the attribute gives ENODATA and counts as support; ENOTSUP, or ENOENT for a missing
    // folder, gives false.
    return errno == ENODATA;
}

} // namespace

QString ComVantorel_FerloSyncCommand::rsyncPath()
{
    std::optional<platform::Bundle> bundle = ComVantorel_FerloCommon::ferloBundle();
    if (bundle && qEnvironmentVariableIsSet("PEMMET_DEBUGGER")) {
        const QString pane = bundle->pathForAuxiliaryExecutable(QStringLiteral("Ferlo.prefPane"));
        // If the inner bundle is not found, the outer one is dropped as well, and the search path
        // decides.
        bundle = pane.isEmpty() ? std::nullopt : platform::Bundle::bundleWithPath(pane);
    }
    const QString bundled = bundle ? bundle->pathForAuxiliaryExecutable(QStringLiteral("rsync")) : QString();
    return bundled.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("rsync")) : bundled;
}

bool ComVantorel_FerloSyncCommand::keepsAccessControlLists(const QString& directory)
{
    return answersForAttribute(directory, "system.posix_acl_access");
}

bool ComVantorel_FerloSyncCommand::keepsExtendedAttributes(const QString& directory)
{
    // The attribute need not exist: its absence on a file system that supports user attributes is
    // already a yes.
    return answersForAttribute(directory, "user.ferlo.probe");
}

QStringList ComVantorel_FerloSyncCommand::arguments(const QString& source, const QString& destination,
                                                    const QString& backupDirectory, const QString& temporaryDirectory)
{
    QStringList arguments{QStringLiteral("-aHh")};
    if (keepsAccessControlLists(destination))
        arguments << QStringLiteral("-A");
    if (keepsExtendedAttributes(destination))
        arguments << QStringLiteral("-X");
    // "--delete" acts inside the folders being transferred: syncing "/a/Notes" into "/b" removes
    // extra items in "/b/Notes", not the neighbours of "Notes" in "/b".
    arguments << QStringLiteral("--delete") << QStringLiteral("--out-format=%i %n%L");
    if (!backupDirectory.isEmpty())
        arguments << QStringLiteral("-b") << QStringLiteral("--backup-dir=") + backupDirectory;
    if (!temporaryDirectory.isEmpty())
        arguments << QStringLiteral("-T") << temporaryDirectory;
    // rsync takes the last path as the destination, so these two must stay at the end and in this
    // order.
    arguments << source << destination;
    return arguments;
}

double ComVantorel_FerloSyncCommand::timeoutSecondsForSize(quint64 bytes)
{
    // For 2,500,000,000 bytes this is 600 + 2.5 * 600 = 2100 s; for 0 bytes it is 600 s. The
    // conversion to double comes before the division, so parts of a gigabyte count.
    return baseTimeoutSeconds + double(bytes) / 1e9 * timeoutSecondsPerGigabyte;
}
