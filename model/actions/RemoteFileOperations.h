#pragma once

#include "platform/core/Error.h"
#include "platform/net/RemoteFileManager.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The remote-file steps of the upload action, each a blocking call with a
// time-out in whole seconds that logs its failure: "Error <phrase>: <error>"
// or, when its time ran out (the request is then abandoned), "Timeout
// <phrase>.". Nothing is raised; failures answer false or none.
//
// Also the walk that finds out whether an item and the folders above it
// exist, which remembers, for the life of the process, the remote folders in
// which it found what it looked for, so that a later walk into such a folder
// starts there instead of at the server's root.
//
// Symbolic links on the server are items of their own: a tree removal
// removes a link, never what it points to: its listings show links as
// links, and every listed folder is first removed as a file (which only a
// link allows) in case a server describes a link by what it points to.
class ComVantorel_FerloRemoteFileOperations {
public:
    static constexpr int defaultTimeoutSeconds = 30;
    // Uploads are given a second per 7000 bytes when that is more than 30 s.
    static constexpr qint64 uploadBytesPerSecond = 7000;
    // The error of a walk whose listing did not answer in time.
    static inline const QString connectionErrorDomain = QStringLiteral("Ferlo Connection");
    static constexpr long long connectionTimeoutCode = 5;

    // `stepSeconds` replaces the 30 s of the steps that have a fixed time-out
    // (for tests of servers that never answer).
    explicit ComVantorel_FerloRemoteFileOperations(platform::RemoteFileManager& manager,
                                                   int stepSeconds = defaultTimeoutSeconds)
        : manager_(manager), stepSeconds_(stepSeconds)
    {
    }

    // "creating directory at %@", 30 s.
    bool ferloCreateDirectoryAtURL(const QUrl& url, bool intermediate);
    // " uploading item from %@ to %@", 30 s or the size-scaled time.
    bool ferloCreateFileURL(const QUrl& url, const QString& localPath, bool intermediate);
    // "moving item from %@ to %@", 30 s. Never onto an existing item: that
    // fails with remoteItemExistsCode in `error` (see RemoteFileManager::moveItem).
    bool ferloMoveItemAtURL(const QUrl& from, const QUrl& to, platform::Error* error = nullptr);
    // "removing item at %@".
    bool _removeFileAtURL(const QUrl& url, int timeoutSeconds);
    // Removes an item or a whole tree, children before their folder (a
    // WebDAV server removes a folder with its contents in one request); each
    // removal has the whole time-out; stops at the first failure.
    bool ferloRemoveItemAtURL(const QUrl& url, int timeoutSeconds = defaultTimeoutSeconds);
    // The folder's entries, 30 s, links shown as links; logs "Error
    // retrieving contents of %@: %@" or "Timeout retrieving contents of %@.".
    std::optional<QList<platform::RemoteItem>> _ferloContentsAtURL(const QUrl& url);

    // The upload time-out of a local file of `bytes` bytes.
    static int uploadTimeoutForSize(qint64 bytes);

    // Walks from `root` down to `target`, one folder level at a time, and
    // answers the listed item that stands for the target (the same name),
    // or none. At the last level `contents` (when given) gets the target's
    // folder's entries. A folder missing on the way sets *missingDirectories
    // (never cleared); a listing that fails stops the walk with its error,
    // one that did not answer in time with "Ferlo Connection" / 5.
    // The walk starts at the target's parent when that folder is known to
    // exist (see above).
    std::optional<platform::RemoteItem> ferloExistingItemFromURL(const QUrl& root, const QUrl& target,
                                                                 bool* missingDirectories,
                                                                 QList<platform::RemoteItem>* contents,
                                                                 platform::Error* error);

    // Forgets the folders known to exist (for tests of the walk).
    static void forgetKnownFolders();

private:
    bool perform(const QString& phrase, bool succeeded, const platform::Error& error);
    // Whether `folder` was a link to a folder, now removed.
    bool removedAsLink(const QUrl& folder, int timeoutSeconds);

    platform::RemoteFileManager& manager_;
    int stepSeconds_;
};
