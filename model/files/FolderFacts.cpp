#include "model/files/FolderFacts.h"

#include "pemmet/PathHelpers.h"
#include "pemmet/ThreadSafeManager.h"

#include <QFile>

#include <sys/vfs.h>

namespace {

// `path` standardized, its folder put through `resolveFolder`; a path with
// no folder ("/", "/c" or a relative name) is only standardized.
template <typename ResolveFolder>
QString withResolvedFolder(const QString& path, ResolveFolder resolveFolder)
{
    const QString clean = pemmetStandardizedPath(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return clean;
    const QStringView folder = QStringView(clean).left(slash);
    const QString resolved = resolveFolder(folder);
    if (resolved == folder)
        return clean; // no links on the way: the path as it is
    return (resolved == QLatin1String("/") ? QString() : resolved) + clean.mid(slash);
}

// The answer kept in `known` for `key`, else `make()`'s, then kept. Working
// it out happens outside the lock; two threads asking at once may both.
template <typename Key, typename Answer, typename Make>
Answer keptOrMade(std::mutex& mutex, QHash<Key, Answer>& known, const Key& key, Make make)
{
    {
        std::lock_guard lock(mutex);
        if (const auto found = known.constFind(key); found != known.constEnd())
            return *found;
    }
    const Answer answer = make();
    std::lock_guard lock(mutex);
    known.insert(key, answer);
    return answer;
}

} // namespace

QString ComVantorel_FerloFolderFacts::resolvingParentLinksUncached(const QString& path)
{
    return withResolvedFolder(path,
                              [](QStringView folder) { return pemmetStringByResolvingSymlinksInPath(folder.toString()); });
}

QString ComVantorel_FerloFolderFacts::resolvingParentLinks(const QString& path)
{
    return withResolvedFolder(path, [this](QStringView folderView) {
        // A pass meets a folder's items one after another.
        {
            std::lock_guard lock(mutex_);
            if (folderView == lastFolder_)
                return lastResolved_;
        }
        const QString folder = folderView.toString();
        const QString resolved = keptOrMade(mutex_, resolvedFolders_, folder,
                                            [&folder] { return pemmetStringByResolvingSymlinksInPath(folder); });
        std::lock_guard lock(mutex_);
        lastFolder_ = folder;
        lastResolved_ = resolved;
        return resolved;
    });
}

// Folder dates tell arrivals on "apfs", "hfs" and "ufs". The kernel's own
// drivers are told by the file-system magic, so that the common case costs
// one statfs instead of a read of the mount table; only a FUSE volume (where
// APFS lives on this system) needs the mount table's type name.
bool ComVantorel_FerloFolderFacts::folderDatesTellArrivalsUncached(const QString& folder)
{
    constexpr unsigned long hfsMagic = 0x4244;
    constexpr unsigned long hfsPlusMagic = 0x482b;
    constexpr unsigned long ufsMagic = 0x00011954;
    constexpr unsigned long fuseMagic = 0x65735546;
    struct statfs info {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    const auto magic = static_cast<unsigned long>(info.f_type);
    if (magic == hfsMagic || magic == hfsPlusMagic || magic == ufsMagic)
        return true;
    if (magic != fuseMagic)
        return false;
    const QString type = pemmetThreadSafeManager().pemmetFilesystemTypeAtPath(folder);
    return type.contains(QLatin1String("apfs"));
}

bool ComVantorel_FerloFolderFacts::folderDatesTellArrivals(const QString& folder, quint64 device)
{
    return keptOrMade(mutex_, arrivalDates_, device, [&folder] { return folderDatesTellArrivalsUncached(folder); });
}

bool ComVantorel_FerloFolderFacts::folderDatesTellArrivals(quint64 device, const std::function<QString()>& folder)
{
    return keptOrMade(mutex_, arrivalDates_, device, [&folder] { return folderDatesTellArrivalsUncached(folder()); });
}
