#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace platform {

// One entry of a remote folder's listing. A symbolic link on the server is
// reported as a link, never as what it points to: walks and removals treat it
// as an item of its own and never follow it.
struct RemoteItem {
    QUrl url; // a folder URL (ending in "/") for a folder
    bool isDirectory = false;
    bool isSymbolicLink = false;
};

// Readers of the listings servers send. Entries "." and ".." (and the listed
// folder itself, for WebDAV) are left out; an entry whose name holds "/" or
// NUL is left out too, so that a hostile server cannot make a walk step out
// of the folder it lists.
class RemoteListing {
public:
    // MLSD lines ("type=dir;size=0; name").
    static std::optional<QList<RemoteItem>> fromMachineListing(const QByteArray& text, const QUrl& folder);
    // LIST lines in the long format of ls ("drwxr-xr-x 2 u g 4096 Jan 1 00:00 name"),
    // which FTP servers without MLSD and SFTP listings give.
    static std::optional<QList<RemoteItem>> fromLongListing(const QByteArray& text, const QUrl& folder);
    // A WebDAV PROPFIND multistatus answer; none, with *error, when it is not one.
    static std::optional<QList<RemoteItem>> fromMultistatus(const QByteArray& xml, const QUrl& folder, Error* error);

private:
    static bool appendItem(QList<RemoteItem>& items, const QUrl& folder, const QString& name, bool isDirectory,
                           bool isSymbolicLink);
};

} // namespace platform
