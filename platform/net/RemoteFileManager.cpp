#include "platform/net/RemoteFileManager.h"

#include "platform/net/CurlTransfer.h"
#include "platform/net/RemoteUrl.h"

#include <curl/curl.h>

namespace platform {

namespace {

bool isWebDAV(RemoteProtocol protocol)
{
    return protocol == RemoteProtocol::webdav || protocol == RemoteProtocol::webdavSecure;
}

// The words FTP and SFTP servers take for each command.
struct CommandWords {
    QString makeFolder, removeFile, removeFolder;
};
CommandWords commandWords(RemoteProtocol protocol)
{
    if (protocol == RemoteProtocol::sftp)
        return {QStringLiteral("mkdir"), QStringLiteral("rm"), QStringLiteral("rmdir")};
    return {QStringLiteral("MKD"), QStringLiteral("DELE"), QStringLiteral("RMD")};
}

// A path as a command argument: SFTP commands take quoted paths; FTP takes
// the rest of the line as it is.
QString commandPath(RemoteProtocol protocol, const QUrl& url)
{
    QString path = remotePath(url);
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (protocol != RemoteProtocol::sftp)
        return path;
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QUrl rootOf(const QUrl& url)
{
    QUrl root = url;
    root.setPath(QStringLiteral("/"));
    return root;
}

// Errors after which a server may still list with LIST.
bool mayRetryWithList(const Error& error)
{
    static const QList<long long> fatal{CURLE_COULDNT_CONNECT, CURLE_COULDNT_RESOLVE_HOST, CURLE_LOGIN_DENIED,
                                        CURLE_OPERATION_TIMEDOUT, CURLE_SSL_CONNECT_ERROR, CURLE_PEER_FAILED_VERIFICATION,
                                        CURLE_USE_SSL_FAILED, CURLE_FTP_WEIRD_SERVER_REPLY};
    return error.domain == remoteFileErrorDomain && error.code > 0 && error.code < remoteHttpStatusBase
           && !fatal.contains(error.code);
}

const QByteArray propfindBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/></D:prop></D:propfind>";

} // namespace

void RemoteFileManager::setSettings(const RemoteConnectionSettings& settings)
{
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

RemoteConnectionSettings RemoteFileManager::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

std::optional<RemoteProtocol> RemoteFileManager::protocolOf(const QUrl& url, Error* error)
{
    if (!validateRemoteUrl(url, error))
        return std::nullopt;
    return remoteProtocolForScheme(url.scheme());
}

bool RemoteFileManager::runCommands(const QUrl& url, RemoteProtocol protocol, const QStringList& commands,
                                    int timeoutSeconds, Error* error)
{
    CurlTransfer transfer(remoteUrlAsFolder(rootOf(url), true), protocol, settings(), timeoutSeconds);
    transfer.setQuoteCommands(commands);
    transfer.setNoBody();
    return transfer.perform(error);
}

bool RemoteFileManager::runWebDAV(const QUrl& url, RemoteProtocol protocol, const QByteArray& method,
                                  const QList<QByteArray>& headers, int timeoutSeconds, Error* error)
{
    CurlTransfer transfer(url, protocol, settings(), timeoutSeconds);
    transfer.setMethod(method);
    if (!headers.isEmpty())
        transfer.setHeaders(headers);
    if (method == "DELETE" || method == "MKCOL" || method == "MOVE")
        transfer.setNoBody();
    return transfer.perform(error);
}

bool RemoteFileManager::createWebDAVParents(const QUrl& url, RemoteProtocol protocol, int timeoutSeconds, Error* error)
{
    // Each missing parent in turn; one that exists answers 405, which is fine.
    const QStringList parts = remotePathComponents(url);
    QUrl folder = remoteUrlAsFolder(rootOf(url), true);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder = remoteChildUrl(folder, parts[i], true);
        Error attempt;
        if (!runWebDAV(folder, protocol, "MKCOL", {}, timeoutSeconds, &attempt)
            && attempt.code != remoteHttpStatusBase + 405)
            return fail(error, attempt);
    }
    return true;
}

bool RemoteFileManager::createDirectory(const QUrl& url, bool intermediate, int timeoutSeconds, Error* error)
{
    const auto protocol = protocolOf(url, error);
    if (!protocol)
        return false;
    const QUrl folder = remoteUrlAsFolder(url, true);
    if (isWebDAV(*protocol))
        return (!intermediate || createWebDAVParents(folder, *protocol, timeoutSeconds, error))
               && runWebDAV(folder, *protocol, "MKCOL", {}, timeoutSeconds, error);
    const QString word = commandWords(*protocol).makeFolder;
    QStringList commands;
    if (intermediate) {
        const QStringList parts = remotePathComponents(folder);
        QUrl parent = remoteUrlAsFolder(rootOf(url), true);
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            parent = remoteChildUrl(parent, parts[i], true);
            commands << QStringLiteral("*%1 %2").arg(word, commandPath(*protocol, parent));
        }
    }
    commands << QStringLiteral("%1 %2").arg(word, commandPath(*protocol, folder));
    return runCommands(folder, *protocol, commands, timeoutSeconds, error);
}

bool RemoteFileManager::createFile(const QUrl& url, const QString& localPath, bool intermediate, int timeoutSeconds,
                                   Error* error)
{
    const auto protocol = protocolOf(url, error);
    if (!protocol)
        return false;
    const QUrl item = remoteUrlAsFolder(url, false);
    if (isWebDAV(*protocol) && intermediate && !createWebDAVParents(item, *protocol, timeoutSeconds, error))
        return false;
    CurlTransfer transfer(item, *protocol, settings(), timeoutSeconds);
    if (!transfer.setUploadFile(localPath, error))
        return false;
    if (intermediate && !isWebDAV(*protocol))
        transfer.setCreateMissingDirectories();
    return transfer.perform(error);
}

bool RemoteFileManager::removeItem(const QUrl& url, int timeoutSeconds, Error* error)
{
    const auto protocol = protocolOf(url, error);
    if (!protocol)
        return false;
    if (isWebDAV(*protocol))
        return runWebDAV(url, *protocol, "DELETE", {}, timeoutSeconds, error);
    const CommandWords words = commandWords(*protocol);
    const QString word = isRemoteFolderUrl(url) ? words.removeFolder : words.removeFile;
    return runCommands(url, *protocol, {QStringLiteral("%1 %2").arg(word, commandPath(*protocol, url))},
                       timeoutSeconds, error);
}

bool RemoteFileManager::moveItem(const QUrl& from, const QUrl& to, int timeoutSeconds, Error* error)
{
    const auto protocol = protocolOf(from, error);
    if (!protocol || !validateRemoteUrl(to, error))
        return false;
    if (to.scheme() != from.scheme() || to.authority() != from.authority())
        return fail(error, {remoteFileErrorDomain, remoteInvalidServerCode,
                            QStringLiteral("Cannot move %1 to another server.").arg(from.toDisplayString())});
    const auto taken = [&] {
        return fail(error, {remoteFileErrorDomain, remoteItemExistsCode,
                            QStringLiteral("%1 already exists.").arg(to.toDisplayString(QUrl::RemovePassword))});
    };
    Error refused;
    if (isWebDAV(*protocol)) {
        if (runWebDAV(from, *protocol, "MOVE",
                      {"Destination: " + remoteUrlAsFolder(to, isRemoteFolderUrl(from)).toEncoded(QUrl::RemoveUserInfo),
                       "Overwrite: F"},
                      timeoutSeconds, &refused))
            return true;
        return refused.code == remoteHttpStatusBase + 412 ? taken() : fail(error, refused);
    }
    const std::optional<bool> standing = isTaken(to, timeoutSeconds, error);
    if (!standing)
        return false;
    if (*standing)
        return taken();
    // libcurl's SFTP "rename" is SSH_FXP_RENAME without flags, which a server
    // following the protocol refuses when the new name is taken.
    const QStringList commands =
        *protocol == RemoteProtocol::sftp
            ? QStringList{QStringLiteral("rename %1 %2").arg(commandPath(*protocol, from), commandPath(*protocol, to))}
            : QStringList{QStringLiteral("RNFR %1").arg(commandPath(*protocol, from)),
                          QStringLiteral("RNTO %1").arg(commandPath(*protocol, to))};
    if (runCommands(from, *protocol, commands, timeoutSeconds, &refused))
        return true;
    Error ignored;
    return isTaken(to, timeoutSeconds, &ignored).value_or(false) ? taken() : fail(error, refused);
}

std::optional<bool> RemoteFileManager::isTaken(const QUrl& url, int timeoutSeconds, Error* error)
{
    const QString name = remoteItemName(url);
    const auto listing = contentsOfDirectory(remoteParentUrl(url), timeoutSeconds, error, Listing::showingLinks);
    if (!listing)
        return std::nullopt;
    for (const RemoteItem& item : *listing)
        if (remoteItemName(item.url) == name)
            return true;
    return false;
}

std::optional<QList<RemoteItem>> RemoteFileManager::contentsOfDirectory(const QUrl& url, int timeoutSeconds,
                                                                        Error* error, Listing listing)
{
    const auto protocol = protocolOf(url, error);
    if (!protocol)
        return std::nullopt;
    const QUrl folder = remoteUrlAsFolder(url, true);
    QByteArray received;
    if (isWebDAV(*protocol)) {
        CurlTransfer transfer(folder, *protocol, settings(), timeoutSeconds);
        transfer.setMethod("PROPFIND");
        transfer.setHeaders({"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
        transfer.setRequestBody(propfindBody);
        if (!transfer.perform(error, &received))
            return std::nullopt;
        return RemoteListing::fromMultistatus(received, folder, error);
    }
    if (*protocol == RemoteProtocol::sftp) {
        CurlTransfer transfer(folder, *protocol, settings(), timeoutSeconds);
        if (!transfer.perform(error, &received))
            return std::nullopt;
        return RemoteListing::fromLongListing(received, folder);
    }
    if (listing == Listing::showingLinks) {
        CurlTransfer transfer(folder, *protocol, settings(), timeoutSeconds);
        if (transfer.perform(error, &received))
            return RemoteListing::fromLongListing(received, folder);
        return std::nullopt;
    }
    Error machineError;
    {
        CurlTransfer transfer(folder, *protocol, settings(), timeoutSeconds);
        transfer.setMethod("MLSD");
        if (transfer.perform(&machineError, &received))
            return RemoteListing::fromMachineListing(received, folder);
    }
    if (!mayRetryWithList(machineError)) {
        fail(error, machineError);
        return std::nullopt;
    }
    received.clear();
    CurlTransfer transfer(folder, *protocol, settings(), timeoutSeconds);
    if (!transfer.perform(error, &received))
        return std::nullopt;
    return RemoteListing::fromLongListing(received, folder);
}

} // namespace platform
