/*
 * Checks server URLs and takes their paths apart or puts them together. Building starts at
 * remoteUrlAsFolder, which settles the closing "/", and goes through remoteChildUrl, which adds
 * one encoded component; longer paths and parents are made by repeating that step. Functions that
 * build on an existing path read it fully encoded, so its escapes are not encoded twice, while
 * names and comparisons use the decoded path. The functions share no changing state.
 */
#include "platform/net/RemoteUrl.h"

namespace platform {

bool isRemoteTimeout(const Error& error)
{
    // The domain is compared too, as the same number can mean something else in another domain.
    return error.domain == remoteFileErrorDomain && error.code == remoteTimedOutCode;
}

std::optional<RemoteProtocol> remoteProtocolForScheme(const QString& scheme)
{
    static const QList<std::pair<QString, RemoteProtocol>> table{
        {QStringLiteral("ftp"), RemoteProtocol::ftp},          {QStringLiteral("ftps"), RemoteProtocol::ftpsImplicit},
        {QStringLiteral("ftpes"), RemoteProtocol::ftpsExplicit}, {QStringLiteral("sftp"), RemoteProtocol::sftp},
        {QStringLiteral("http"), RemoteProtocol::webdav},      {QStringLiteral("https"), RemoteProtocol::webdavSecure}};
    // The match is exact, which suffices for a parsed URL because QUrl gives its scheme in lower
    // case.
    for (const auto& [name, protocol] : table)
        if (name == scheme)
            return protocol;
    return std::nullopt;
}

bool validateRemoteUrl(const QUrl& url, Error* error)
{
    const auto refuse = [&](const QString& why) {
        return fail(error, {remoteFileErrorDomain, remoteInvalidServerCode,
                            QStringLiteral("Refusing server %1: %2").arg(url.toDisplayString(QUrl::RemovePassword), why)});
    };
    if (!url.isValid())
        return refuse(QStringLiteral("the URL is not valid (%1).").arg(url.errorString()));
    if (!remoteProtocolForScheme(url.scheme()))
        return refuse(QStringLiteral("the scheme \"%1\" is not FTP, FTPS, SFTP or WebDAV.").arg(url.scheme()));
    if (url.host().isEmpty())
        return refuse(QStringLiteral("it names no host."));
    // port() is -1 when the URL gives none, and that passes.
    if (url.port() == 0 || url.port() > 65535 || url.authority().endsWith(QLatin1Char(':')))
        return refuse(QStringLiteral("the port is out of range."));
    // password() is empty both for no password and for an empty one, so the text before the last
    // "@" is searched for a colon as well. Without an "@" that text is empty, and the colon in
    // "host:21" does not count.
    if (!url.password().isEmpty() || url.authority().section(QLatin1Char('@'), 0, -2).contains(QLatin1Char(':')))
        return refuse(QStringLiteral("the URL carries a password; passwords belong in the keyring."));
    if (url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("the URL has a query or a fragment."));
    return true;
}

bool isRemoteFolderUrl(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    return path.isEmpty() || path.endsWith(QLatin1Char('/'));
}

// Repeated closing slashes shrink to one or none: "/a//" becomes "/a/" as a folder and "/a" as an
// item. The root stays "/" either way, and an empty path becomes "/".
QUrl remoteUrlAsFolder(const QUrl& url, bool isFolder)
{
    QUrl result = url;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (isFolder && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    result.setPath(path, QUrl::TolerantMode);
    return result;
}

// The whole name is percent-encoded before it joins the path, so "50% off" becomes "50%25%20off"
// and a "/" in it would not start a new component.
QUrl remoteChildUrl(const QUrl& folder, const QString& name, bool isFolder)
{
    QUrl result = folder;
    const QString base = remoteUrlAsFolder(folder, true).path(QUrl::FullyEncoded);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
    result.setPath(base + encoded + (isFolder ? QStringLiteral("/") : QString()), QUrl::StrictMode);
    return result;
}

// With "a/b" on "/x/" and `lastIsFolder` false, the steps are "/x/a/" and then "/x/a/b". An empty
// `relative` gives the folder itself.
QUrl remoteDescendantUrl(const QUrl& folder, const QString& relative, bool lastIsFolder)
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QUrl result = remoteUrlAsFolder(folder, true);
    for (qsizetype i = 0; i < parts.size(); ++i)
        result = remoteChildUrl(result, parts[i], i + 1 < parts.size() || lastIsFolder);
    return result;
}

QStringList remotePathComponents(const QUrl& url)
{
    return url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString remoteItemName(const QUrl& url)
{
    const QStringList parts = remotePathComponents(url);
    return parts.isEmpty() ? QString() : parts.last();
}

QUrl remoteParentUrl(const QUrl& url)
{
    QStringList parts = remotePathComponents(url);
    if (!parts.isEmpty())
        parts.removeLast();
    QUrl root = url;
    root.setPath(QStringLiteral("/"));
    return remoteDescendantUrl(root, parts.join(QLatin1Char('/')), true);
}

// An empty path and "/" both read as "/", so a server URL written without the slash still compares
// equal to its root.
QString remotePath(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

} // namespace platform
