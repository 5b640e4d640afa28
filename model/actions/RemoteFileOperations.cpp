/*
 * Carries out the remote steps as blocking calls on manager_. Creating, sending, moving and
 * removing report through perform(), which logs a failure and hands on the yes or no. Tree removal
 * builds on the single removal and on the listing that shows links, while the walk makes its own
 * listings so that it can pass their errors to its caller. The walk's shortcut is a set of folder
 * addresses shared by the whole process and guarded by a mutex; an empty set just means starting
 * from the root.
 */
#include "model/actions/RemoteFileOperations.h"

#include "pemmet/Logging.h"

#include "platform/net/RemoteUrl.h"

#include <QFileInfo>
#include <QSet>

#include <mutex>

namespace {

using Operations = ComVantorel_FerloRemoteFileOperations;

std::mutex knownFoldersMutex;

// The caller must hold knownFoldersMutex for as long as it uses the reference.
QSet<QString>& knownFolders()
{
    static QSet<QString> folders;
    return folders;
}

// Folder form and full encoding even out different spellings of one address. User name and
// password are dropped, so they are not kept in the set and do not tell two entries apart.
QString folderKey(const QUrl& url)
{
    return platform::remoteUrlAsFolder(url, true).adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
}

bool isKnownFolder(const QUrl& url)
{
    std::lock_guard lock(knownFoldersMutex);
    return knownFolders().contains(folderKey(url));
}

void addKnownFolder(const QUrl& url)
{
    std::lock_guard lock(knownFoldersMutex);
    knownFolders().insert(folderKey(url));
}

// For log lines: the password is dropped, a user name in the address stays.
QString shown(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemovePassword);
}

bool isWebDAV(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

void ComVantorel_FerloRemoteFileOperations::forgetKnownFolders()
{
    std::lock_guard lock(knownFoldersMutex);
    knownFolders().clear();
}

bool ComVantorel_FerloRemoteFileOperations::perform(const QString& phrase, bool succeeded, const platform::Error& error)
{
    if (succeeded)
        return true;
    if (platform::isRemoteTimeout(error))
        PemmetLog(QStringLiteral("Timeout %1.").arg(phrase));
    else
        PemmetLog(QStringLiteral("Error %1: %2").arg(phrase, error.description));
    return false;
}

bool ComVantorel_FerloRemoteFileOperations::ferloCreateDirectoryAtURL(const QUrl& url, bool intermediate)
{
    platform::Error error;
    const bool made = manager_.createDirectory(url, intermediate, stepSeconds_, &error);
    return perform(QStringLiteral("creating directory at %1").arg(shown(url)), made, error);
}

// Whole seconds, rounded down: 210000 bytes give 30 s, as does anything smaller, and 7000000 bytes
// give 1000 s.
int ComVantorel_FerloRemoteFileOperations::uploadTimeoutForSize(qint64 bytes)
{
    return int(std::max<qint64>(defaultTimeoutSeconds, bytes / uploadBytesPerSecond));
}

bool ComVantorel_FerloRemoteFileOperations::ferloCreateFileURL(const QUrl& url, const QString& localPath,
                                                               bool intermediate)
{
    const QFileInfo info(localPath);
    // A missing source is not refused here: its size reads as 0, which gives the 30 s time-out,
    // and createFile() decides the outcome.
    if (!info.exists() && pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Upload warning: Could not get size of source file %1: %2")
                      .arg(localPath, QStringLiteral("no such file")));
    platform::Error error;
    const bool sent = manager_.createFile(url, localPath, intermediate, uploadTimeoutForSize(info.size()), &error);
    return perform(QStringLiteral(" uploading item from %1 to %2").arg(localPath, shown(url)), sent, error);
}

bool ComVantorel_FerloRemoteFileOperations::ferloMoveItemAtURL(const QUrl& from, const QUrl& to, platform::Error* error)
{
    platform::Error failure;
    const bool moved = manager_.moveItem(from, to, stepSeconds_, &failure);
    // The caller gets the error as well as the log line, since an upload must tell a taken name
    // from other failures by domain and code.
    if (!moved)
        platform::fail(error, failure);
    return perform(QStringLiteral("moving item from %1 to %2").arg(shown(from), shown(to)), moved, failure);
}

bool ComVantorel_FerloRemoteFileOperations::_removeFileAtURL(const QUrl& url, int timeoutSeconds)
{
    platform::Error error;
    const bool removed = manager_.removeItem(url, timeoutSeconds, &error);
    return perform(QStringLiteral("removing item at %1").arg(shown(url)), removed, error);
}

bool ComVantorel_FerloRemoteFileOperations::removedAsLink(const QUrl& folder, int timeoutSeconds)
{
    // Servers that list what a link points to (MLSD describes the target)
    // show a link to a folder as a folder; removing it as a file removes such
    // a link, and fails harmlessly for a real folder.
    platform::Error ignored;
    // Kept out of perform() because failure is the ordinary answer for a real folder and would be
    // logged as an error each time.
    return manager_.removeItem(platform::remoteUrlAsFolder(folder, false), timeoutSeconds, &ignored);
}

bool ComVantorel_FerloRemoteFileOperations::ferloRemoveItemAtURL(const QUrl& url, int timeoutSeconds)
{
    if (isWebDAV(url))
        return _removeFileAtURL(url, timeoutSeconds);
    // Depth first with an explicit stack; an end marker (none) removes the
    // folder whose contents were pushed before it. Links are never listed into.
    QList<std::optional<platform::RemoteItem>> work{platform::RemoteItem{url, platform::isRemoteFolderUrl(url), false}};
    QList<QUrl> folders;
    bool result = true;
    // Take folder A holding file x and an empty folder B: the stack goes from A to (end, x, B),
    // then to (end, x, end). The top marker removes B, x goes next, and the last marker removes A.
    // The list of folders grows with each marker pushed, so its last entry is the folder that the
    // next marker closes.
    while (!work.isEmpty() && result) {
        const std::optional<platform::RemoteItem> next = work.takeLast();
        if (!next) {
            result = _removeFileAtURL(folders.takeLast(), timeoutSeconds);
        } else if (next->isDirectory && !next->isSymbolicLink && !removedAsLink(next->url, timeoutSeconds)) {
            folders.append(next->url);
            work.append(std::nullopt);
            // A failed listing counts as empty here; the removal of the folder itself then decides
            // whether the work goes on.
            for (const platform::RemoteItem& item : _ferloContentsAtURL(next->url).value_or(QList<platform::RemoteItem>()))
                work.append(item);
        } else {
            result = _removeFileAtURL(platform::remoteUrlAsFolder(next->url, false), timeoutSeconds);
        }
    }
    return result;
}

std::optional<QList<platform::RemoteItem>> ComVantorel_FerloRemoteFileOperations::_ferloContentsAtURL(const QUrl& url)
{
    platform::Error error;
    auto contents =
        manager_.contentsOfDirectory(url, stepSeconds_, &error, platform::RemoteFileManager::Listing::showingLinks);
    if (contents)
        return contents;
    if (platform::isRemoteTimeout(error))
        PemmetLog(QStringLiteral("Timeout retrieving contents of %1.").arg(shown(url)));
    else
        PemmetLog(QStringLiteral("Error retrieving contents of %1: %2").arg(shown(url), error.description));
    return std::nullopt;
}

std::optional<platform::RemoteItem> ComVantorel_FerloRemoteFileOperations::ferloExistingItemFromURL(
    const QUrl& root, const QUrl& target, bool* missingDirectories, QList<platform::RemoteItem>* contents,
    platform::Error* error)
{
    if (contents)
        contents->clear();
    const QStringList components = platform::remotePathComponents(target);
    const QUrl parent = platform::remoteParentUrl(target);
    // With the server's root as start, target /a/b/c takes three listings, i = 0 to 2; once /a/b
    // is known the walk begins at i = 2 and takes one.
    QUrl current = platform::remoteUrlAsFolder(isKnownFolder(parent) ? parent : root, true);
    const qsizetype n = components.size();
    for (qsizetype i = platform::remotePathComponents(current).size(); i < n; ++i) {
        const bool lastLevel = i == n - 1;
        platform::Error listingError;
        const auto listing = manager_.contentsOfDirectory(current, stepSeconds_, &listingError);
        if (!listing) {
            platform::fail(error, platform::isRemoteTimeout(listingError)
                                      ? platform::Error{connectionErrorDomain, connectionTimeoutCode, QString()}
                                      : listingError);
            return std::nullopt;
        }
        if (lastLevel && contents)
            *contents = *listing;
        // Names must match exactly; if a listing holds the name twice, the later entry wins.
        std::optional<platform::RemoteItem> found;
        for (const platform::RemoteItem& item : *listing)
            if (platform::remoteItemName(item.url) == components[i])
                found = item;
        if (!found) {
            // The flag is for a level above the target. A target absent from its own folder
            // answers none with the flag untouched and no error set.
            if (!lastLevel && missingDirectories)
                *missingDirectories = true;
            return std::nullopt;
        }
        // Remembered only after the name was found in it, so a folder that was listed without
        // success is not added.
        addKnownFolder(current);
        if (lastLevel)
            return found;
        if (!found->isDirectory)
            return std::nullopt; // a file or a link where a folder should be: nothing below it
        current = found->url;
    }
    // Reached when the start is already as deep as the target, for instance when the target is the
    // root: nothing is listed and no error is set.
    return std::nullopt;
}
