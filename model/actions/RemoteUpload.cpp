/*
 * Sends an item under a temporary sibling name and renames it into place, using the remote
 * operations for every request. upload() runs the stages in order: send, set the old item aside,
 * rename, remove the old item. Each failure undoes the stages before it as far as the server
 * allows. Trees are sent by recursion over open folder descriptors, and the first entry that fails
 * ends the whole transfer. State on the way lives in two addresses, the temporary one and the one
 * set aside.
 */
#include "model/actions/RemoteUpload.h"

#include "pemmet/Logging.h"

#include "platform/files/DirectoryEntries.h"
#include "platform/net/RemoteUrl.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Deeper trees than this are refused rather than walked (a loop of bind mounts).
constexpr int maximumTreeDepth = 256;

} // namespace

QUrl ComVantorel_FerloRemoteUpload::temporarySibling(const QUrl& target, const QString& prefix)
{
    const QString random = QString::number(QRandomGenerator::global()->generate64(), 36);
    const QString name = platform::remoteItemName(target);
    // Stay within the 255 bytes most servers allow for one name.
    const QString shortened = QString::fromUtf8(name.toUtf8().left(200));
    // The sibling takes the folder or file form of the target. rollback() depends on this: the
    // removal decides from the form of the address whether to go through a tree.
    return platform::remoteChildUrl(platform::remoteParentUrl(target),
                                    QStringLiteral("%1%2-%3").arg(prefix, random, shortened),
                                    platform::isRemoteFolderUrl(target));
}

bool ComVantorel_FerloRemoteUpload::upload(const QString& localPath, bool isFolder, const QUrl& target,
                                           bool intermediate, const std::optional<platform::RemoteItem>& replaced,
                                           const NextTarget& nextTarget)
{
    const QUrl temporary = temporarySibling(target, QStringLiteral(".ferlo-upload-"));
    // Missing parent folders are made in this step, since the temporary item shares its parent
    // with the target; the later rename then finds them in place.
    const bool sent = isFolder ? sendTree(localPath, temporary, intermediate)
                               : operations_.ferloCreateFileURL(temporary, localPath, intermediate);
    if (!sent) {
        rollback(temporary);
        return false;
    }
    // Stays empty unless an old item was really moved away; the steps below use that to know
    // whether there is something to put back or remove.
    QUrl aside;
    if (replaced) {
        aside = temporarySibling(target, QStringLiteral(".ferlo-replaced-"));
        if (!operations_.ferloMoveItemAtURL(replaced->url, aside)) {
            if (pemmetDebugOn())
                PemmetLog(QStringLiteral("DEBUG: Will attempt upload anyways."));
            // Going on cannot overwrite the old item, because the final rename refuses a taken
            // name: it then fails or moves on to the next name offered.
            aside.clear();
        }
    }
    if (!moveIntoPlace(temporary, target, nextTarget)) {
        if (!aside.isEmpty() && !operations_.ferloMoveItemAtURL(aside, replaced->url))
            PemmetLog(QStringLiteral("Could not put back %1 after a failed upload; it is kept as %2.")
                          .arg(replaced->url.toDisplayString(), aside.toDisplayString()));
        rollback(temporary);
        return false;
    }
    // The new item is already in place, so a leftover old one is logged and the upload still
    // counts as done.
    if (!aside.isEmpty() && !operations_.ferloRemoveItemAtURL(aside))
        PemmetLog(QStringLiteral("Could not remove the replaced item, kept as %1.").arg(aside.toDisplayString()));
    return true;
}

bool ComVantorel_FerloRemoteUpload::moveIntoPlace(const QUrl& temporary, QUrl target, const NextTarget& nextTarget)
{
    // The counter is the number of names already passed over: after the first target up to 100
    // further names are tried, making 101 renames at most.
    for (int taken = 0;; ++taken) {
        platform::Error error;
        if (operations_.ferloMoveItemAtURL(temporary, target, &error))
            return true;
        // Another name helps only against a taken one; other failures, a time-out included, end
        // the attempt at once.
        const bool wasTaken = error.domain == platform::remoteFileErrorDomain
                              && error.code == platform::remoteItemExistsCode;
        if (!wasTaken || !nextTarget || taken == maximumTakenNames)
            return false;
        target = nextTarget(target);
        if (target.isEmpty())
            return false;
    }
}

void ComVantorel_FerloRemoteUpload::rollback(const QUrl& temporary)
{
    if (!operations_.ferloRemoveItemAtURL(temporary))
        PemmetLog(QStringLiteral("Could not rollback failed upload for %1.").arg(temporary.toDisplayString()));
}

bool ComVantorel_FerloRemoteUpload::sendTree(const QString& localFolder, const QUrl& remoteFolder, bool intermediate)
{
    platform::Error error;
    // Opened before anything is created remotely, so an unreadable local folder makes no request
    // to the server from here.
    const platform::FileDescriptor folder =
        platform::DirectoryEntries::openDirectory(AT_FDCWD, QFile::encodeName(localFolder), localFolder, &error);
    if (!folder.isValid()) {
        PemmetLog(QStringLiteral("Error while trying to enumerate %1 for upload: %2").arg(localFolder, error.description));
        return false;
    }
    return operations_.ferloCreateDirectoryAtURL(remoteFolder, intermediate)
           && sendFolderContents(folder.get(), localFolder, remoteFolder, 0);
}

bool ComVantorel_FerloRemoteUpload::sendFolderContents(int folderFd, const QString& localFolder,
                                                       const QUrl& remoteFolder, int depth)
{
    platform::Error error;
    const auto names = platform::DirectoryEntries::list(folderFd, localFolder, &error);
    // The top folder has depth 0, so contents are sent down to depth 256; a folder at 257 fails
    // the whole upload.
    if (!names || depth > maximumTreeDepth) {
        PemmetLog(QStringLiteral("Error while trying to enumerate %1 for upload: %2")
                      .arg(localFolder, names ? QStringLiteral("the tree is too deep") : error.description));
        return false;
    }
    for (const QByteArray& name : *names) {
        const QString localPath = localFolder + QLatin1Char('/') + QFile::decodeName(name);
        struct stat info {};
        if (!platform::DirectoryEntries::statEntry(folderFd, name, &info, localPath, &error)) {
            PemmetLog(QStringLiteral("Error while trying to enumerate %1 for upload: %2").arg(localPath, error.description));
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            const QUrl remote = platform::remoteChildUrl(remoteFolder, QFile::decodeName(name), true);
            // Opened relative to the parent's descriptor rather than by its full path, and held
            // until the subtree below it is sent.
            const platform::FileDescriptor child = platform::DirectoryEntries::openDirectory(folderFd, name, localPath, &error);
            if (!child.isValid()) {
                PemmetLog(QStringLiteral("Error while trying to enumerate %1 for upload: %2").arg(localPath, error.description));
                return false;
            }
            // The folder must exist before its contents are sent. Its parent was made one level
            // up, so no intermediate folders are asked for.
            if (!operations_.ferloCreateDirectoryAtURL(remote, false)
                || !sendFolderContents(child.get(), localPath, remote, depth + 1))
                return false;
        } else if (S_ISREG(info.st_mode)) {
            if (!operations_.ferloCreateFileURL(platform::remoteChildUrl(remoteFolder, QFile::decodeName(name), false),
                                                localPath, false))
                return false;
        } else {
            // Skipping is not a failure: the loop goes on and the upload can still succeed without
            // this entry.
            PemmetLog(QStringLiteral("Not uploading %1: it is a symbolic link or a special file.").arg(localPath));
        }
    }
    return true;
}
