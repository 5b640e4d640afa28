#pragma once

#include "platform/core/Error.h"
#include "platform/net/RemoteConnection.h"
#include "platform/net/RemoteListing.h"
#include "platform/net/RemoteUrl.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <mutex>
#include <optional>

namespace platform {

// Files and folders on FTP, FTPS, SFTP and WebDAV servers, one blocking
// operation at a time: each returns when the server has answered or when its
// time-out (whole seconds, connecting included) has passed; a request whose
// time ran out is abandoned and fails with remoteTimedOutCode. Every URL is
// checked (validateRemoteUrl) before a connection is made to it.
//
// URLs: a folder URL ends in "/". Paths are absolute on the server; the
// folder an FTP login starts in is taken to be the root "/".
class RemoteFileManager {
public:
    RemoteFileManager() = default;

    // What the next operations connect with (credentials, trust, transcript).
    void setSettings(const RemoteConnectionSettings& settings);
    RemoteConnectionSettings settings() const;

    // Makes the folder; with `intermediate`, its missing parents first.
    // Whether a folder that exists already is an error is the server's choice.
    bool createDirectory(const QUrl& url, bool intermediate, int timeoutSeconds, Error* error);
    // Sends the local regular file at `localPath` to `url` (an existing item
    // there is replaced by the server). A symbolic link in the local path's
    // place is refused, never followed.
    bool createFile(const QUrl& url, const QString& localPath, bool intermediate, int timeoutSeconds, Error* error);
    // Removes one item: a file, a link, or an empty folder (a folder URL).
    // A WebDAV server removes a folder with its contents.
    bool removeItem(const QUrl& url, int timeoutSeconds, Error* error);
    // Renames an item within the server, never onto an item that stands at
    // `to`: such a move fails with remoteItemExistsCode and leaves both
    // items as they were. WebDAV asks the server not to overwrite ("Overwrite:
    // F", refused with 412). SFTP sends the plain rename (never the
    // posix-rename extension, which replaces), and FTP the rename commands;
    // as many servers replace on those anyway, the name is looked up in its
    // folder first, and again after a refused rename to tell a taken name
    // from another failure. (A server that replaces on rename can still lose
    // an item put there between that lookup and the rename.)
    bool moveItem(const QUrl& from, const QUrl& to, int timeoutSeconds, Error* error);
    // How a folder is listed over FTP. MLSD describes what a link points
    // to, so a link to a folder reads as a folder; LIST shows links as links.
    enum class Listing { machine, showingLinks };
    // The folder's entries (FTP: MLSD, or LIST where the server has no MLSD;
    // with `showingLinks`, LIST first).
    std::optional<QList<RemoteItem>> contentsOfDirectory(const QUrl& url, int timeoutSeconds, Error* error,
                                                         Listing listing = Listing::machine);

private:
    // A validated URL's protocol; none, with *error, for a URL that may not be used.
    static std::optional<RemoteProtocol> protocolOf(const QUrl& url, Error* error);
    bool runCommands(const QUrl& url, RemoteProtocol protocol, const QStringList& commands, int timeoutSeconds,
                     Error* error);
    bool runWebDAV(const QUrl& url, RemoteProtocol protocol, const QByteArray& method, const QList<QByteArray>& headers,
                   int timeoutSeconds, Error* error);
    bool createWebDAVParents(const QUrl& url, RemoteProtocol protocol, int timeoutSeconds, Error* error);
    // Whether an item stands at `url`, by a listing of its folder; none, with *error, when it cannot be listed.
    std::optional<bool> isTaken(const QUrl& url, int timeoutSeconds, Error* error);

    mutable std::mutex mutex_;
    RemoteConnectionSettings settings_;
};

} // namespace platform
