// Identifiers of directories, Trash directories and items. None of them
// holds a device number: the kernel numbers devices anew at every mount, so
// a database named after one would be lost (and an item keyed by one
// mistaken for another) after a reboot.

#include "model/engine/RuleEngine.h"

#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"
#include "platform/files/NativePath.h"

#include <QCryptographicHash>
#include <QHash>

#include <linux/btrfs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

namespace {

// The id of the btrfs subvolume holding the open directory or file, or 0
// when it is not on btrfs or the file system will not say.
quint64 btrfsSubvolume(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0 || static_cast<unsigned long>(fs.f_type) != BTRFS_SUPER_MAGIC)
        return 0;
    struct btrfs_ioctl_ino_lookup_args args {};
    args.treeid = 0;
    args.objectid = 256; // the first inode of every subvolume (BTRFS_FIRST_FREE_OBJECTID)
    if (::ioctl(fd, BTRFS_IOC_INO_LOOKUP, &args) != 0)
        return 0;
    return args.treeid;
}

struct VolumeName {
    QString identity; // lasting identity of the volume
    QString token;    // 8 hex digits of it, for item identifiers
};

struct VolumeCache {
    std::mutex mutex;
    QHash<quint64, VolumeName> names; // device number of this boot -> lasting names
};

VolumeCache& volumeCache()
{
    static VolumeCache cache;
    return cache;
}

// The lasting identity of the volume the item at `path` lies on, with its
// device number `device`, cached per device for the process.
std::optional<VolumeName> knownNameForDevice(quint64 device)
{
    std::lock_guard lock(volumeCache().mutex);
    const auto found = volumeCache().names.constFind(device);
    if (found != volumeCache().names.constEnd())
        return *found;
    return std::nullopt;
}

VolumeName nameForDevice(const QString& path, quint64 device)
{
    if (std::optional<VolumeName> known = knownNameForDevice(device))
        return *std::move(known);
    const auto& manager = pemmetThreadSafeManager();
    QString identity = manager.pemmetUUIDForDiskWithPath(path);
    if (identity.isEmpty()) {
        // No mount entry answers for the path: fall back on the volume's
        // address, which is as lasting as the mount itself.
        const QUrl url = manager.pemmetURLForVolumeWithPath(path);
        identity = QUrl::fromPercentEncoding(url.toString().toUtf8()).replace(QLatin1Char('/'), QLatin1Char('|'));
    }
    if (!identity.isEmpty()) {
        const int fd = ::open(platform::NativePath::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_PATH);
        if (fd >= 0) {
            // O_PATH descriptors cannot take ioctls: reopen the directory itself when it is one.
            const int real = ::openat(fd, ".", O_RDONLY | O_CLOEXEC | O_DIRECTORY);
            const quint64 subvolume = btrfsSubvolume(real >= 0 ? real : fd);
            if (real >= 0)
                ::close(real);
            ::close(fd);
            if (subvolume != 0)
                identity += QLatin1Char('.') + QString::number(subvolume);
        }
    }
    const VolumeName name{identity, QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(),
                                                                                   QCryptographicHash::Sha1)
                                                            .toHex()
                                                            .left(8))};
    std::lock_guard lock(volumeCache().mutex);
    volumeCache().names.insert(device, name);
    return name;
}

QString identityForDevice(const QString& path, quint64 device)
{
    return nameForDevice(path, device).identity;
}

std::optional<struct statx> statItem(const QString& path, bool followLink)
{
    struct statx info {};
    const int flags = AT_STATX_SYNC_AS_STAT | (followLink ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(AT_FDCWD, platform::NativePath::encode(path).constData(), flags,
                STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0) {
        if (pemmetDebugOn()) {
            const int code = errno;
            PemmetLog(QStringLiteral("DEBUG: Could not stat/lstat file %1: %2 - %3")
                          .arg(path)
                          .arg(code)
                          .arg(QString::fromLocal8Bit(std::strerror(code))));
        }
        return std::nullopt;
    }
    return info;
}

quint64 deviceOf(const struct statx& info)
{
    return (quint64(info.stx_dev_major) << 32) | info.stx_dev_minor;
}

} // namespace

QString ComVantorel_FerloRuleEngine::volumeIdentityForPath(const QString& path)
{
    const std::optional<struct statx> info = statItem(path, true);
    return info ? identityForDevice(path, deviceOf(*info)) : QString();
}

namespace {

// "<volume identity>-<what `second` makes of the item>", or "" when the item
// or its volume cannot be examined.
QString volumeQualified(const QString& path, const std::function<QString(const struct statx&)>& second)
{
    const std::optional<struct statx> info = statItem(path, true);
    if (!info)
        return QString();
    const QString identity = identityForDevice(path, deviceOf(*info));
    return identity.isEmpty() ? QString() : identity + QLatin1Char('-') + second(*info);
}

} // namespace

QString ComVantorel_FerloRuleEngine::folderIDForPath(const QString& path)
{
    return volumeQualified(path, [](const struct statx& info) { return QString::number(quint64(info.stx_ino)); });
}

namespace {

QString lastComponent(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace

QString ComVantorel_FerloRuleEngine::trashFolderIDForPath(const QString& path)
{
    // Every Trash's items folder is called "files": the Trash is named by
    // the folder that holds it.
    const QString component = lastComponent(path);
    const QString trash = component == QLatin1String("files") ? path.left(path.lastIndexOf(QLatin1Char('/'))) : path;
    return volumeQualified(path, [&trash](const struct statx&) { return lastComponent(trash); });
}

QString ComVantorel_FerloRuleEngine::sharedTrashFolderIDForPath(const QString& path)
{
    return volumeQualified(path, [&path](const struct statx&) { return lastComponent(path); });
}

namespace {

// Spelled in place and made to its exact size at once: a walk makes one per
// item, and every record and the file map keep it. `token` names the item's
// own volume: a mount root's identity is the mounted file system's, which is
// what keeps two file systems' inodes apart.
QString spelledFileID(const struct statx& info, const QString& token)
{
    char spelled[48];
    char* const last = spelled + sizeof spelled;
    char* end = std::to_chars(spelled, last, static_cast<quint64>(info.stx_ino)).ptr;
    if (info.stx_mask & STATX_BTIME) {
        const quint64 nanoseconds = quint64(info.stx_btime.tv_sec) * 1000000000ULL + info.stx_btime.tv_nsec;
        *end++ = '-';
        end = std::to_chars(end, last, nanoseconds, 16).ptr;
    }
    *end++ = '@';
    const qsizetype head = end - spelled;
    QString identifier(head + token.size(), Qt::Uninitialized);
    QChar* out = identifier.data();
    for (qsizetype i = 0; i < head; ++i)
        out[i] = QLatin1Char(spelled[i]);
    std::copy(token.cbegin(), token.cend(), out + head);
    return identifier;
}

} // namespace

QString ComVantorel_FerloRuleEngine::fileIDForPath(const QString& path)
{
    const std::optional<struct statx> info = statItem(path, false);
    return info ? fileIDForStat(path, *info) : QString();
}

QString ComVantorel_FerloRuleEngine::fileIDForStat(const QString& path, const struct statx& info)
{
    return spelledFileID(info, nameForDevice(path, deviceOf(info)).token);
}

QString ComVantorel_FerloRuleEngine::fileIDForStat(const QString& directory, const QString& name,
                                                   const struct statx& info)
{
    const quint64 device = deviceOf(info);
    if (const std::optional<VolumeName> known = knownNameForDevice(device))
        return spelledFileID(info, known->token);
    const QString path = directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
    return spelledFileID(info, nameForDevice(path, device).token);
}
