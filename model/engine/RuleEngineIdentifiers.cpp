// Identifiers of directories, Trash directories and items. None of them
// holds a device number: the kernel numbers devices anew at every mount, so
// a database named after one would be lost (and an item keyed by one
// mistaken for another) after a reboot.

#include "model/engine/RuleEngine.h"

#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/NativePath.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <linux/btrfs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

// Whether `a` and `b` spell the same identifier: the same item read the same
// way, a birth time on both sides or on neither (an identity read without
// it is the same item, but its identifier is another text).
bool spellsAlike(const platform::FileIdentity& a, const platform::FileIdentity& b)
{
    return a == b && a.birth.has_value() == b.birth.has_value();
}

// What an item's identifier adds to its inode, when its volume keeps no
// birth time, to tell it from a later item given the same inode number:
// a 64-bit FNV-1a of the file system's handle of the item, which names the
// inode's generation (ext4, XFS and tmpfs draw a new one for every item an
// inode is given to). Read without opening the item, so no watcher sees an
// open and nothing blocks on it.
struct HandleStamp {
    quint64 value = 0;
    bool operator==(const HandleStamp&) const = default;
};

struct VolumeCache {
    std::mutex mutex;
    QHash<quint64, VolumeName> names; // device number of this boot -> lasting names
    // The device met last and its token, and the identifiers spelled last:
    // asked again for one of them, the identifier is the same text shared,
    // with no lookup, copy or allocation.
    quint64 lastDevice = 0;
    QByteArray lastToken; // Latin-1
    // What an item identifier is made of: a walk, the test before an item's
    // actions and the bookkeeping after them each ask for the same item's.
    struct Spelled {
        platform::FileIdentity facts;
        std::optional<HandleStamp> stamp;
        QString identifier;
    };
    static constexpr std::size_t spelledCount = 4;
    std::array<Spelled, spelledCount> spelled;
    std::size_t nextSpelled = 0;
    // Devices whose file system gives no handles: asked once each, so that
    // such a volume (some FUSE ones) costs one more call per walk, not one
    // per item.
    QSet<quint64> withoutHandles;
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

// The device as the cache of volume names knows it: as items' identities
// give it.
quint64 deviceOf(const struct statx& info)
{
    return platform::FileIdentity::of(info).device;
}

// The stamp of the item with `info`, whose handle `readHandle(handle,
// &mountID)` reads as name_to_handle_at does: none when the volume keeps
// birth times (they tell items apart already), gives no handles, or the
// item is gone.
template<typename ReadHandle>
std::optional<HandleStamp> handleStampOf(const struct statx& info, const ReadHandle& readHandle)
{
    if (info.stx_mask & STATX_BTIME)
        return std::nullopt;
    const quint64 device = deviceOf(info);
    VolumeCache& cache = volumeCache();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.withoutHandles.contains(device))
            return std::nullopt;
    }
    alignas(struct file_handle) unsigned char storage[sizeof(struct file_handle) + MAX_HANDLE_SZ] = {};
    auto* const handle = reinterpret_cast<struct file_handle*>(storage);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mountID = 0;
    if (readHandle(handle, &mountID) != 0) {
        if (errno == EOPNOTSUPP || errno == EOVERFLOW) {
            std::lock_guard lock(cache.mutex);
            cache.withoutHandles.insert(device);
        }
        return std::nullopt;
    }
    quint64 hash = 14695981039346656037ull;
    const auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (std::size_t shift = 0; shift < 32; shift += 8)
        mix(static_cast<unsigned char>(quint32(handle->handle_type) >> shift));
    for (unsigned int at = 0; at < handle->handle_bytes && at < MAX_HANDLE_SZ; ++at)
        mix(handle->f_handle[at]);
    return HandleStamp{hash};
}

// The same for the item at the path `path()` gives, spelled only when the
// handle is read.
template<typename Path>
std::optional<HandleStamp> handleStampAt(const Path& path, const struct statx& info)
{
    return handleStampOf(info, [&path](struct file_handle* handle, int* mountID) {
        return ::name_to_handle_at(AT_FDCWD, platform::NativePath::encode(path()).constData(), handle, mountID, 0);
    });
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

// An identifier's characters, spelled in Latin-1 into a buffer of the
// stack: "<inode>[-<birth>|-g<stamp>]@<token>". `token` names the item's own
// volume: a mount root's identity is the mounted file system's, which is
// what keeps two file systems' inodes apart.
class SpelledID {
public:
    SpelledID(const platform::FileIdentity& facts, std::optional<HandleStamp> stamp, QByteArrayView token)
    {
        char* const last = text_ + sizeof text_;
        char* end = std::to_chars(text_, last, facts.inode).ptr;
        if (facts.birth) {
            // Nanoseconds as their unsigned bit pattern, as stored ever since.
            *end++ = '-';
            end = std::to_chars(end, last, quint64(*facts.birth), 16).ptr;
        } else if (stamp) {
            *end++ = '-';
            *end++ = 'g';
            end = std::to_chars(end, last, stamp->value, 16).ptr;
        }
        // The token is eight hex digits of a hash; anything longer is cut
        // rather than overrun the buffer (it never is).
        if (const qsizetype room = last - end - 1; room >= 0) {
            *end++ = '@';
            const qsizetype length = std::min(room, token.size());
            end = std::copy_n(token.data(), length, end);
        }
        length_ = end - text_;
    }

    // Whether `identifier` holds these characters in a buffer of its own
    // (so that it, already made and kept, can stand for them: characters
    // it merely points at could go before the identifiers spelled last).
    bool isSpelledBy(const QString& identifier) const
    {
        return identifier.size() == length_ && ownsItsText(identifier) && QLatin1String(text_, length_) == identifier;
    }

    // Whether `text` keeps its characters in a buffer it counts (not raw
    // data it merely points at).
    static bool ownsItsText(const QString& text) { return text.data_ptr().d != nullptr; }
    // Made to its exact size at once: every record and the file map keep it.
    QString toString() const { return QString::fromLatin1(text_, length_); }

private:
    char text_[64];
    qsizetype length_ = 0;
};

// The identifier of the item with `info` when its volume is known by now
// (`known` itself when it spells it, or the one spelled last for the same
// item); none sends the caller to spell its path for the volume's name.
std::optional<QString> knownFileID(const struct statx& info, std::optional<HandleStamp> stamp, const QString& known)
{
    const platform::FileIdentity facts = platform::FileIdentity::of(info);
    VolumeCache& cache = volumeCache();
    std::lock_guard lock(cache.mutex);
    for (const VolumeCache::Spelled& spelled : cache.spelled) {
        if (spellsAlike(spelled.facts, facts) && spelled.stamp == stamp && !spelled.identifier.isNull())
            return SpelledID::ownsItsText(known) && known == spelled.identifier ? known : spelled.identifier;
    }
    if (facts.device != cache.lastDevice || cache.lastToken.isNull()) {
        const auto found = cache.names.constFind(facts.device);
        if (found == cache.names.constEnd())
            return std::nullopt;
        cache.lastDevice = facts.device;
        cache.lastToken = found->token.toLatin1();
    }
    const SpelledID spelled(facts, stamp, cache.lastToken);
    VolumeCache::Spelled& slot = cache.spelled[cache.nextSpelled];
    cache.nextSpelled = (cache.nextSpelled + 1) % VolumeCache::spelledCount;
    slot.facts = facts;
    slot.stamp = stamp;
    slot.identifier = spelled.isSpelledBy(known) ? known : spelled.toString();
    return slot.identifier;
}

} // namespace

QString ComVantorel_FerloRuleEngine::fileIDForPath(const QString& path)
{
    const std::optional<struct statx> info = statItem(path, false);
    return info ? fileIDForStat(path, *info) : QString();
}

bool ComVantorel_FerloRuleEngine::fileIDIsLasting(QStringView fileID)
{
    const qsizetype at = fileID.indexOf(QLatin1Char('@'));
    return fileID.left(at < 0 ? fileID.size() : at).contains(QLatin1Char('-'));
}

namespace {

// The identifier of the item with `info` and `stamp`: `known` when it
// spells it, else spelled anew. `volumePath()` gives a path on the item's
// volume, spelled only when the volume has not been met before.
template<typename VolumePath>
QString spellFileID(const VolumePath& volumePath, const struct statx& info, std::optional<HandleStamp> stamp,
                    const QString& known)
{
    if (std::optional<QString> identifier = knownFileID(info, stamp, known))
        return *std::move(identifier);
    const SpelledID spelled(platform::FileIdentity::of(info), stamp,
                            nameForDevice(volumePath(), deviceOf(info)).token.toLatin1());
    return spelled.isSpelledBy(known) ? known : spelled.toString();
}

} // namespace

QString ComVantorel_FerloRuleEngine::fileIDForStat(const QString& path, const struct statx& info)
{
    const auto spelled = [&path] { return path; };
    return spellFileID(spelled, info, handleStampAt(spelled, info), QString());
}

QString ComVantorel_FerloRuleEngine::fileIDForStat(const QString& directory, const QString& name,
                                                   const struct statx& info, const QString& known)
{
    const auto path = [&directory, &name] {
        return directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
    };
    // Where the volume keeps birth times, the handle is not read and the
    // path is spelled only for a volume not met yet.
    return spellFileID(path, info, handleStampAt(path, info), known);
}

QString ComVantorel_FerloRuleEngine::fileIDForHeldItem(int fd, const QString& volumePath, const struct statx& info)
{
    const auto stamp = handleStampOf(info, [fd](struct file_handle* handle, int* mountID) {
        return ::name_to_handle_at(fd, "", handle, mountID, AT_EMPTY_PATH);
    });
    return spellFileID([&volumePath] { return volumePath; }, info, stamp, QString());
}
