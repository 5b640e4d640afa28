#include "model/files/FolderFacts.h"

#include "pemmet/PathHelpers.h"
#include "pemmet/ThreadSafeManager.h"

#include <QFile>

#include <sys/vfs.h>

namespace {

// "/a/b/c" as its folder "/a/b" and the rest "/c"; no folder for "/c" or a
// relative name.
bool splitFolder(const QString& clean, QString* folder, QString* rest)
{
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return false;
    *folder = clean.left(slash);
    *rest = clean.mid(slash);
    return true;
}

QString joinedResolved(const QString& resolvedFolder, const QString& rest)
{
    return (resolvedFolder == QLatin1String("/") ? QString() : resolvedFolder) + rest;
}

} // namespace

QString ComVantorel_FerloFolderFacts::resolvingParentLinksUncached(const QString& path)
{
    const QString clean = pemmetStandardizedPath(path);
    QString folder;
    QString rest;
    if (!splitFolder(clean, &folder, &rest))
        return clean;
    return joinedResolved(pemmetStringByResolvingSymlinksInPath(folder), rest);
}

QString ComVantorel_FerloFolderFacts::resolvingParentLinks(const QString& path)
{
    const QString clean = pemmetStandardizedPath(path);
    QString folder;
    QString rest;
    if (!splitFolder(clean, &folder, &rest))
        return clean;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = resolvedFolders_.constFind(folder); found != resolvedFolders_.constEnd())
            return joinedResolved(*found, rest);
    }
    const QString resolved = pemmetStringByResolvingSymlinksInPath(folder);
    std::lock_guard lock(mutex_);
    resolvedFolders_.insert(folder, resolved);
    return joinedResolved(resolved, rest);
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
    {
        std::lock_guard lock(mutex_);
        if (const auto found = arrivalDates_.constFind(device); found != arrivalDates_.constEnd())
            return *found;
    }
    const bool tells = folderDatesTellArrivalsUncached(folder);
    std::lock_guard lock(mutex_);
    arrivalDates_.insert(device, tells);
    return tells;
}
