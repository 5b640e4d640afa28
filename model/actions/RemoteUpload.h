#pragma once

#include "model/actions/RemoteFileOperations.h"

#include <QString>
#include <QUrl>

#include <functional>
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
// The final rename never replaces an item that came to stand under the
// target's name after the caller looked (RemoteFileManager::moveItem): when
// both are to be kept, the next name the caller offers is tried instead;
// otherwise the upload fails and the item there is left alone.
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

    // The name to try when `taken` turned out to be taken on the server; an
    // empty URL gives up.
    using NextTarget = std::function<QUrl(const QUrl& taken)>;
    // How many taken names a kept upload passes over before it gives up.
    static constexpr int maximumTakenNames = 100;

    // Sends `localPath` (a folder when `isFolder`) to `target`. `replaced`
    // is the listed item at the target to replace, when there is one.
    // `intermediate`: the target's missing folders are made on the way.
    // `nextTarget`, when set, keeps both: see above.
    bool upload(const QString& localPath, bool isFolder, const QUrl& target, bool intermediate,
                const std::optional<platform::RemoteItem>& replaced, const NextTarget& nextTarget = {});

    // A hidden sibling of `target` with `prefix`, a random part and the target's name.
    static QUrl temporarySibling(const QUrl& target, const QString& prefix);

private:
    bool sendTree(const QString& localFolder, const QUrl& remoteFolder, bool intermediate);
    bool sendFolderContents(int folderFd, const QString& localFolder, const QUrl& remoteFolder, int depth);
    void rollback(const QUrl& temporary);
    // Renames the sent `temporary` to `target`, or to the next free names.
    bool moveIntoPlace(const QUrl& temporary, QUrl target, const NextTarget& nextTarget);

    ComVantorel_FerloRemoteFileOperations& operations_;
};
