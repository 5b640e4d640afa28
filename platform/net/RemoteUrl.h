#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace platform {

// The transfer protocols of remote files, by the scheme of a server URL:
// "ftp", "ftps" (TLS from the first byte), "ftpes" (FTP that turns to TLS
// with AUTH TLS before logging in), "sftp", "http" and "https" (WebDAV).
enum class RemoteProtocol { ftp, ftpsImplicit, ftpsExplicit, sftp, webdav, webdavSecure };

// Errors of remote operations: domain "FerloRemoteFile"; the code is the
// transfer library's result code (28 for a time-out), an HTTP status plus
// 1000 for a WebDAV server's refusal, or one of the codes below.
inline const QString remoteFileErrorDomain = QStringLiteral("FerloRemoteFile");
enum RemoteFileErrorCode : long long {
    remoteTimedOutCode = 28,       // the operation outlived its time-out and was abandoned
    remoteInvalidServerCode = -1,  // the URL is not one a connection may be made to
    remoteLocalFileCode = -2,      // the local item to upload cannot be read
    remoteBadListingCode = -3,     // the server's listing cannot be read
    remoteNoLibraryCode = -4,      // the transfer library cannot be loaded
    remoteItemExistsCode = -5,     // an item stands at the name a move was to give
    remoteHttpStatusBase = 1000,
};
bool isRemoteTimeout(const Error& error);

// The protocol of `scheme` (exact, lower-case); none for any other.
std::optional<RemoteProtocol> remoteProtocolForScheme(const QString& scheme);

// Checks a URL before any connection is made to it: a known scheme, a host,
// a port within 1..65535 when one is given, no password (passwords live in
// the keyring, never in URLs that rules files and logs keep), and no query
// or fragment. False, with a sentence naming the fault, otherwise.
bool validateRemoteUrl(const QUrl& url, Error* error);

// Folder URLs end in "/"; item URLs do not.
bool isRemoteFolderUrl(const QUrl& url);
// The URL of `name` inside the folder `folder` (a folder URL when `isFolder`).
// `name` is one path component; it is percent-encoded as needed.
QUrl remoteChildUrl(const QUrl& folder, const QString& name, bool isFolder);
// `folder` extended by the components of the relative path `relative`, each
// a folder, or, with `lastIsFolder` false, the last one an item.
QUrl remoteDescendantUrl(const QUrl& folder, const QString& relative, bool lastIsFolder);
// The folder that holds the item (a folder URL); the root's parent is the root.
QUrl remoteParentUrl(const QUrl& url);
// The decoded path components, without empty ones ("/a/b/" -> a, b).
QStringList remotePathComponents(const QUrl& url);
// The item's name: the last path component ("" for the root).
QString remoteItemName(const QUrl& url);
// The same URL as a folder URL (ending in "/") or as an item URL.
QUrl remoteUrlAsFolder(const QUrl& url, bool isFolder);
// The decoded absolute path ("/a/b" or "/a/b/").
QString remotePath(const QUrl& url);

} // namespace platform
