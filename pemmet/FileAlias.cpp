#include "pemmet/FileAlias.h"

#include "pemmet/Errors.h"
#include "pemmet/Logging.h"
#include "pemmet/Registration.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/NativePath.h"
#include "platform/files/Volume.h"

#include <QDir>

#include <atomic>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Identity = ComVantorel_PemmetFileAlias::Identity;
using platform::NativePath;

const QString pathKey = QStringLiteral("path");
const QString deviceKey = QStringLiteral("device");
const QString inodeKey = QStringLiteral("inode");
const QString volumeKey = QStringLiteral("volumeIdentity");
const QString birthTimeKey = QStringLiteral("birthTime");

// Raised by invalidate(): what aliases learnt about missing volumes before
// the last mount change no longer holds.
std::atomic<quint64> mountGeneration{0};
std::atomic<bool> regenerating{false};

struct ItemStatus {
    platform::FileIdentity item;
    bool isLink = false;
};

// The item itself (a link is not followed): `name` inside `dirFd`, or a path with AT_FDCWD.
std::optional<struct statx> attributesOf(int dirFd, const QByteArray& name)
{
    struct statx info {};
    const unsigned mask = STATX_TYPE | STATX_INO | STATX_BTIME;
    if (::statx(dirFd, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &info) != 0)
        return std::nullopt;
    return info;
}

ItemStatus statusFrom(const struct statx& info)
{
    return ItemStatus{platform::FileIdentity::of(info), S_ISLNK(info.stx_mode)};
}

std::optional<ItemStatus> statusOf(int dirFd, const QByteArray& name)
{
    const std::optional<struct statx> info = attributesOf(dirFd, name);
    if (!info)
        return std::nullopt;
    return statusFrom(*info);
}

QString parentOf(const QString& path)
{
    return NativePath::decode(NativePath::parent(NativePath::encode(path)));
}

// The identity of the volume that holds the item at `path` (or would hold
// it); a link lies on the volume of its folder, not of its target.
QString volumeIdentityAt(const QString& path, bool isLink)
{
    const auto info = ComVantorel_PemmetSystemInfo::sharedInstance();
    const std::optional<platform::MountTable> table = platform::MountTable::read(info->roots().mountTableSource, nullptr);
    if (!table)
        return QString();
    const std::optional<platform::Volume> volume =
        platform::Volume::containingPath(isLink ? parentOf(path) : path, *table, nullptr);
    return volume ? volume->identity() : QString();
}

bool isOnVolumeOf(const Identity& identity, const ItemStatus& status, const QString& path)
{
    return status.item.device == identity.item.device
        || (!identity.volume.isEmpty() && volumeIdentityAt(path, status.isLink) == identity.volume);
}

bool isSameItem(const Identity& identity, const ItemStatus& status, const QString& path)
{
    // The item's volume may have a new device number since a re-mount: its
    // volume identity tells, asked only of an item that is otherwise the same.
    platform::FileIdentity renumbered = identity.item;
    renumbered.device = status.item.device;
    return renumbered == status.item && isOnVolumeOf(identity, status, path);
}

// Whether `here`, read at the stored path `path`, is the item; a new device
// number (a re-mount) is taken over and makes the alias dirty.
bool keepsInPlace(Identity& identity, const ItemStatus& here, const QString& path, bool* dirty)
{
    if (!isSameItem(identity, here, path))
        return false;
    if (here.item.device != identity.item.device) {
        identity.item.device = here.item.device;
        *dirty = true;
    }
    return true;
}

// Reads `folder` for an entry that is the item; answers its path.
std::optional<QString> findInFolder(const Identity& identity, const QString& folder)
{
    const QByteArray nativeFolder = NativePath::encode(folder);
    platform::FileDescriptor fd(::open(nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid())
        return std::nullopt;
    std::optional<QString> found;
    platform::DirectoryEntries::forEach(
        fd.get(), folder,
        [&](const QByteArray& name) {
            const std::optional<ItemStatus> status = statusOf(fd.get(), name);
            if (!status || status->item.inode != identity.item.inode)
                return true;
            const QByteArray nativePath = NativePath::join(nativeFolder, name);
            if (!isSameItem(identity, *status, NativePath::decode(nativePath)))
                return true;
            if (NativePath::isRepresentable(nativePath))
                found = NativePath::decode(nativePath);
            else
                PemmetLog(QStringLiteral("Cannot follow an alias to %1: the item's new name is not valid text.")
                              .arg(NativePath::decode(nativePath)));
            return false;
        },
        nullptr);
    return found;
}

// The item renamed beside its stored path or moved into a Trash that could
// hold it: the folders where it can cheaply be found.
std::optional<QString> findMovedItem(const Identity& identity, const QString& path)
{
    QStringList folders{parentOf(path)};
    for (const QString& trash : ComVantorel_PemmetSystemInfo::sharedInstance()->trashDirectoriesForPath(path)) {
        if (!folders.contains(trash))
            folders << trash;
    }
    for (const QString& folder : folders) {
        if (std::optional<QString> found = findInFolder(identity, folder))
            return found;
    }
    return std::nullopt;
}

// The stored path now lands on another volume than the item's.
bool isVolumeMissing(const Identity& identity, const QString& path, bool isLink)
{
    if (identity.volume.isEmpty())
        return false;
    const QString volumeHere = volumeIdentityAt(path, isLink);
    return !volumeHere.isEmpty() && volumeHere != identity.volume;
}

void adopt(Identity* identity, const ItemStatus& status)
{
    identity->item = status.item;
}

bool decodeFailure(platform::KeyedUnarchiver& coder, const QString& why)
{
    coder.failWithError({pemmetErrorDomain, PemmetErrorInvalidArchiveData, why});
    return false;
}

} // namespace

std::shared_ptr<ComVantorel_PemmetFileAlias> ComVantorel_PemmetFileAlias::fileAliasWithPath(const QString& path,
                                                                                         platform::Error* error)
{
    if (path.isEmpty() || path.contains(QChar(0))) {
        platform::fail(error, platform::posixError(EINVAL, QStringLiteral("A file alias needs the path of an item")));
        return nullptr;
    }
    const QString absolute = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    const std::optional<ItemStatus> status = statusOf(AT_FDCWD, NativePath::encode(absolute));
    if (!status) {
        platform::fail(error, platform::posixError(errno, QStringLiteral("Cannot make an alias of %1").arg(path)));
        return nullptr;
    }
    auto alias = std::make_shared<ComVantorel_PemmetFileAlias>();
    Identity identity;
    adopt(&identity, *status);
    identity.volume = volumeIdentityAt(absolute, status->isLink);
    setPath(alias->state_, absolute);
    alias->state_.identity = identity;
    return alias;
}

std::shared_ptr<ComVantorel_PemmetFileAlias> ComVantorel_PemmetFileAlias::fileAliasWithBookmarkData(
    const QByteArray& data, platform::Error* error)
{
    pemmetRegisterClasses();
    const platform::Value value = platform::KeyedUnarchiver::unarchivedObject(data, {archivedClassName()}, error);
    auto alias = value.as<ComVantorel_PemmetFileAlias>();
    if (!alias && !value.isNull())
        platform::fail(error, {pemmetErrorDomain, PemmetErrorInvalidArchiveData,
                               QStringLiteral("The bookmark data holds no file alias.")});
    return alias;
}

QByteArray ComVantorel_PemmetFileAlias::bookmarkData(platform::Error* error) const
{
    pemmetRegisterClasses();
    return platform::KeyedArchiver::archivedData(platform::Value(copy()), error);
}

void ComVantorel_PemmetFileAlias::invalidate()
{
    ++mountGeneration;
}

void ComVantorel_PemmetFileAlias::setRegenerateBookmarksMode(bool on)
{
    regenerating = on;
}

bool ComVantorel_PemmetFileAlias::regenerateBookmarksMode()
{
    return regenerating;
}

ComVantorel_PemmetFileAlias::ComVantorel_PemmetFileAlias(const ComVantorel_PemmetFileAlias& other)
    : platform::Object(other), state_(other.snapshot())
{
}

QString ComVantorel_PemmetFileAlias::path()
{
    std::lock_guard lock(mutex_);
    return resolveLocked();
}

bool ComVantorel_PemmetFileAlias::isInaccessible()
{
    std::lock_guard lock(mutex_);
    resolveLocked();
    return state_.inaccessible;
}

std::optional<ComVantorel_PemmetFileAlias::InPlace> ComVantorel_PemmetFileAlias::lookInPlace()
{
    std::lock_guard lock(mutex_);
    State& s = state_;
    if (s.path.isEmpty())
        return std::nullopt;
    const std::optional<struct statx> attributes = attributesOf(AT_FDCWD, s.nativePath);
    if (!attributes)
        return std::nullopt;
    const ItemStatus here = statusFrom(*attributes);
    // What resolveLocked() does when it finds the item at its stored path.
    if (s.identity && !keepsInPlace(*s.identity, here, s.path, &s.dirty))
        return std::nullopt;
    s.inaccessible = false;
    return InPlace{s.path, *attributes};
}

QString ComVantorel_PemmetFileAlias::resolveLocked()
{
    State& s = state_;
    s.inaccessible = false;
    if (s.path.isEmpty())
        return QString();
    const std::optional<ItemStatus> here = statusOf(AT_FDCWD, s.nativePath);
    if (!s.identity)
        return here ? s.path : QString();
    Identity& identity = *s.identity;
    if (here && keepsInPlace(identity, *here, s.path, &s.dirty))
        return s.path;
    const quint64 generation = mountGeneration;
    if (!here && s.missingVolumeGeneration == generation) {
        s.inaccessible = true;
        return QString();
    }
    s.missingVolumeGeneration.reset();
    if (std::optional<QString> found = findMovedItem(identity, s.path)) {
        if (const std::optional<ItemStatus> status = statusOf(AT_FDCWD, NativePath::encode(*found)))
            identity.item.device = status->item.device;
        setPath(s, *found);
        s.dirty = true;
        return s.path;
    }
    if (here && isOnVolumeOf(identity, *here, s.path)) {
        // Replaced in place: a save that writes a new file over the old name.
        adopt(&identity, *here);
        s.dirty = true;
        return s.path;
    }
    s.inaccessible = isVolumeMissing(identity, s.path, here && here->isLink);
    if (s.inaccessible)
        s.missingVolumeGeneration = generation;
    return QString();
}

void ComVantorel_PemmetFileAlias::setPath(State& state, const QString& path)
{
    state.path = path;
    state.nativePath = NativePath::encode(path);
}

QString ComVantorel_PemmetFileAlias::lastResolvedPath() const
{
    std::lock_guard lock(mutex_);
    return state_.path;
}

void ComVantorel_PemmetFileAlias::setLastResolvedPath(const QString& path)
{
    std::lock_guard lock(mutex_);
    setPath(state_, path);
    state_.missingVolumeGeneration.reset();
}

bool ComVantorel_PemmetFileAlias::isDirty() const
{
    std::lock_guard lock(mutex_);
    return state_.dirty;
}

void ComVantorel_PemmetFileAlias::setDirty(bool dirty)
{
    std::lock_guard lock(mutex_);
    state_.dirty = dirty;
}

bool ComVantorel_PemmetFileAlias::hasIdentity() const
{
    std::lock_guard lock(mutex_);
    return state_.identity.has_value();
}

bool ComVantorel_PemmetFileAlias::isEqual(const platform::Object& other) const
{
    const auto* alias = dynamic_cast<const ComVantorel_PemmetFileAlias*>(&other);
    if (!alias)
        return false;
    if (alias == this)
        return true;
    // One lock at a time, so that two threads comparing a with b and b with a cannot deadlock.
    const State mine = snapshot();
    const State theirs = alias->snapshot();
    if (!mine.identity || !theirs.identity)
        return !mine.identity && !theirs.identity && mine.path == theirs.path;
    const Identity& a = *mine.identity;
    const Identity& b = *theirs.identity;
    // A volume's lasting name stands for its device number, which the
    // kernel hands out anew at each mount; the rest is the item's identity.
    platform::FileIdentity item = b.item;
    if (!a.volume.isEmpty() && !b.volume.isEmpty()) {
        if (a.volume != b.volume)
            return false;
        item.device = a.item.device;
    }
    return a.item == item;
}

std::size_t ComVantorel_PemmetFileAlias::hash() const
{
    const State s = snapshot();
    return s.identity ? std::hash<quint64>{}(s.identity->item.inode) : qHash(s.path);
}

QString ComVantorel_PemmetFileAlias::description() const
{
    return QStringLiteral("<%1 \"%2\">").arg(archivedClassName(), lastResolvedPath());
}

platform::ObjectPtr ComVantorel_PemmetFileAlias::copy() const
{
    return std::make_shared<ComVantorel_PemmetFileAlias>(*this);
}

void ComVantorel_PemmetFileAlias::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    const State s = snapshot();
    // Another user or machine reads a host-independent archive: its inodes
    // and volumes mean nothing there, and its home folder is elsewhere.
    if (coder.isHostIndependent()) {
        coder.encodeObject(pathKey, pemmetThreadSafeManager().pemmetDisplayPathForPath(s.path));
        return;
    }
    coder.encodeObject(pathKey, s.path);
    if (!s.identity)
        return;
    // Unsigned 64-bit numbers travel as their bit patterns in signed integers.
    coder.encodeInteger(deviceKey, static_cast<qint64>(s.identity->item.device));
    coder.encodeInteger(inodeKey, static_cast<qint64>(s.identity->item.inode));
    if (!s.identity->volume.isEmpty())
        coder.encodeObject(volumeKey, s.identity->volume);
    if (s.identity->item.birth)
        coder.encodeInteger(birthTimeKey, *s.identity->item.birth);
}

bool ComVantorel_PemmetFileAlias::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value storedPath = coder.decodeObject(pathKey);
    // A host-independent archive names places in the home folder from "~".
    const QString path = storedPath.isString()
        ? pemmetThreadSafeManager().pemmetPathByExpandingTilde(storedPath.toString())
        : QString();
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return decodeFailure(coder, QStringLiteral("A file alias needs an absolute path."));
    if (coder.containsValue(deviceKey) != coder.containsValue(inodeKey))
        return decodeFailure(coder, QStringLiteral("A file alias has both a device and an inode, or neither."));
    State s;
    setPath(s, path);
    if (coder.containsValue(inodeKey)) {
        Identity identity;
        identity.item.device = static_cast<quint64>(coder.decodeInteger(deviceKey));
        identity.item.inode = static_cast<quint64>(coder.decodeInteger(inodeKey));
        if (identity.item.inode == 0)
            return decodeFailure(coder, QStringLiteral("A file alias's inode cannot be 0."));
        if (coder.containsValue(volumeKey)) {
            const platform::Value volume = coder.decodeObject(volumeKey);
            if (!volume.isString())
                return decodeFailure(coder, QStringLiteral("A file alias's volume identity must be text."));
            identity.volume = volume.toString();
        }
        if (coder.containsValue(birthTimeKey))
            identity.item.birth = coder.decodeInteger(birthTimeKey);
        s.identity = identity;
    }
    if (coder.hasFailed())
        return false;
    s.dirty = regenerating;
    std::lock_guard lock(mutex_);
    state_ = s;
    return true;
}

ComVantorel_PemmetFileAlias::State ComVantorel_PemmetFileAlias::snapshot() const
{
    std::lock_guard lock(mutex_);
    return state_;
}
