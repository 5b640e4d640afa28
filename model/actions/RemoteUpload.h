#pragma once

#include "model/actions/RemoteFileOperations.h"

#include <QString>
#include <QUrl>

#include <optional>

// Puts a local file or folder tree on a server so that the target name only
// ever holds a complete item: the item is sent under a hidden temporary name
// beside the target (".ferlo-upload-<random>-<name>") and renamed into place
// once it is all there. A transfer that fails, or a server that dies on the
// way, leaves nothing under the target's name; the temporary item is removed
// again where the server still answers.
//
// Replacing: the item to replace is renamed aside first (".ferlo-replaced-
// <random>-<name>"), the new one renamed into place, and only then the old
// one removed; when the new one cannot be put in place the old one is put
// back. A failure thus never loses both copies, and nothing that was not
// looked up on the server is ever removed.
//
// Folder trees are sent parents first. Symbolic links in the tree are not
// sent and never followed (a link to a private key stays on this machine);
// other special files (pipes, sockets, devices) are skipped too.
class ComVantorel_FerloRemoteUpload {
public:
    explicit ComVantorel_FerloRemoteUpload(ComVantorel_FerloRemoteFileOperations& operations)
        : operations_(operations)
    {
    }

    // Sends `localPath` (a folder when `isFolder`) to `target`. `replaced`
    // is the listed item at the target to replace, when there is one.
    // `intermediate`: the target's missing folders are made on the way.
    bool upload(const QString& localPath, bool isFolder, const QUrl& target, bool intermediate,
                const std::optional<platform::RemoteItem>& replaced);

    // A hidden sibling of `target` with `prefix`, a random part and the target's name.
    static QUrl temporarySibling(const QUrl& target, const QString& prefix);

private:
    bool sendTree(const QString& localFolder, const QUrl& remoteFolder, bool intermediate);
    bool sendFolderContents(int folderFd, const QString& localFolder, const QUrl& remoteFolder, int depth);
    void rollback(const QUrl& temporary);

    ComVantorel_FerloRemoteFileOperations& operations_;
};
