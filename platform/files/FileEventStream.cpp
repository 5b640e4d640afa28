#include "platform/files/FileEventStream.h"

#include "platform/files/ExtendedAttributes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

namespace platform {

namespace {

constexpr quint32 watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
                              | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// Reads per readEvents call: enough to drain a full queue, bounded so that a
// flood cannot hold the event loop for ever.
constexpr int maxReadsPerCall = 256;

// File-system magic numbers whose changes may come from elsewhere.
constexpr std::array<unsigned long, 9> networkMagics = {
    0x6969,     // NFS
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x517B,     // SMB
    0x5346414F, // AFS
    0x65735546, // FUSE (sshfs, rclone, ...)
    0x564C,     // NCP
    0x73757245, // Coda
    0x01021997, // 9P (v9fs)
};

QString joined(const QString& directory, const QString& name)
{
    return directory == QLatin1String("/") ? QLatin1Char('/') + name : directory + QLatin1Char('/') + name;
}

bool isInside(const QString& path, const QString& directory)
{
    return path == directory || (path.startsWith(directory) && path.at(directory.size()) == QLatin1Char('/'));
}

QStringList subdirectories(const QString& directory)
{
    QStringList found;
    DIR* dir = ::opendir(QFile::encodeName(directory).constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        const QString path = joined(directory, QFile::decodeName(name));
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isDirectory = ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (isDirectory)
            found.append(path);
    }
    ::closedir(dir);
    return found;
}

// The identity of the directory at `path`; none when nothing, or something
// else, is there.
std::optional<FileIdentity> directoryIdentity(const QString& path, FileIdentity::Links links)
{
    struct statx info {};
    const int flags = AT_NO_AUTOMOUNT | (links == FileIdentity::Links::noFollow ? AT_SYMLINK_NOFOLLOW : 0);
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), flags, STATX_TYPE | STATX_INO | STATX_BTIME, &info)
            != 0
        || !(info.stx_mask & STATX_TYPE) || !S_ISDIR(info.stx_mode))
        return std::nullopt;
    return FileIdentity::ofItem(info);
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

} // namespace

struct FileEventStream::Batch {
    QList<Event> events;
    QHash<QString, qsizetype> indexOfPath;
    QHash<quint32, QString> movedAwayDirectories; // cookie -> old path
    bool overflowed = false;
    quint32 rootGone = 0; // IN_MOVE_SELF, IN_DELETE_SELF or IN_UNMOUNT of the root

    void add(const QString& path, bool fullScan)
    {
        const auto found = indexOfPath.constFind(path);
        if (found != indexOfPath.constEnd()) {
            events[*found].fullScan = events[*found].fullScan || fullScan;
            return;
        }
        indexOfPath.insert(path, events.size());
        events.append(Event{path, fullScan});
    }
};

FileEventStream::FileEventStream(QString root, QObject* parent) : QObject(parent), root_(std::move(root))
{
    while (root_.size() > 1 && root_.endsWith(QLatin1Char('/')))
        root_.chop(1);
}

FileEventStream::~FileEventStream()
{
    stop();
}

bool FileEventStream::isNetworkFileSystem(const QString& path)
{
    struct statfs info {};
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    const auto type = static_cast<unsigned long>(info.f_type);
    return std::find(networkMagics.begin(), networkMagics.end(), type) != networkMagics.end();
}

bool FileEventStream::start()
{
    if (running_)
        return true;
    // A polled root may be a link to a directory; a watched one may not,
    // and its watch refuses it.
    rootIdentity_ = directoryIdentity(root_, FileIdentity::Links::follow);
    if (!rootIdentity_)
        return false;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        stop();
        return false;
    }
    running_ = true;
    if (isNetworkFileSystem(root_)) {
        startPolling(QStringLiteral("%1 is on a network file system, whose changes send no events.").arg(root_));
        return true;
    }
    if (!watchTree(root_)) {
        if (pollingReason_.isEmpty()) {
            stop();
            return false;
        }
        return true; // the limit was reached at once: polled
    }
    rootWatch_ = watchForDirectory_.value(root_, -1);
    watchParent();
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FileEventStream::readEvents);
    return true;
}

void FileEventStream::stop()
{
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = rootWatch_ = parentWatch_ = -1;
    rootIdentity_.reset();
    rootMoveCookie_.reset();
    rootNewName_.clear();
    directoryForWatch_.clear();
    watchForDirectory_.clear();
    fingerprints_.clear();
    running_ = false;
}

bool FileEventStream::watchTree(const QString& directory)
{
    if (!addWatch(directory))
        return false;
    std::vector<QString> pending{directory};
    while (!pending.empty()) {
        const QString next = pending.back();
        pending.pop_back();
        for (const QString& child : subdirectories(next)) {
            // The kernel answers the same watch for the same directory: a
            // bind mount of a folder above shows up as a known watch, and is
            // not entered again.
            if (watchForDirectory_.contains(child) || addWatch(child))
                pending.push_back(child);
        }
    }
    return true;
}

bool FileEventStream::addWatch(const QString& directory)
{
    if (watchLimit_ >= 0 && directoryForWatch_.size() >= watchLimit_) {
        startPolling(QStringLiteral("The watch limit was reached at %1: the folder is polled.").arg(directory));
        return false;
    }
    const bool modifications = reportsRootModifications_ && directory == root_;
    const int watch = ::inotify_add_watch(fd_, QFile::encodeName(directory).constData(),
                                          watchMask | (modifications ? quint32(IN_MODIFY) : 0u));
    if (watch < 0) {
        if (errno == ENOSPC)
            startPolling(QStringLiteral("The kernel's inotify watch limit (fs.inotify.max_user_watches) was reached at "
                                        "%1: the folder is polled.")
                             .arg(directory));
        return false;
    }
    const QString known = directoryForWatch_.value(watch);
    if (!known.isEmpty() && known != directory && watchForDirectory_.value(known) == watch)
        return false; // the same directory seen again through a bind mount
    directoryForWatch_.insert(watch, directory);
    watchForDirectory_.insert(directory, watch);
    fingerprints_.insert(directory, attributeFingerprint(directory));
    return true;
}

void FileEventStream::removeWatchesBelow(const QString& directory)
{
    const QStringList paths = watchForDirectory_.keys();
    for (const QString& path : paths) {
        if (!isInside(path, directory))
            continue;
        const int watch = watchForDirectory_.take(path);
        directoryForWatch_.remove(watch);
        fingerprints_.remove(path);
        ::inotify_rm_watch(fd_, watch);
    }
}

void FileEventStream::renameWatchesBelow(const QString& from, const QString& to)
{
    const QStringList paths = watchForDirectory_.keys();
    for (const QString& path : paths) {
        if (!isInside(path, from))
            continue;
        const QString renamed = to + path.mid(from.size());
        const int watch = watchForDirectory_.take(path);
        watchForDirectory_.insert(renamed, watch);
        directoryForWatch_.insert(watch, renamed);
        fingerprints_.insert(renamed, fingerprints_.take(path));
    }
}

void FileEventStream::startPolling(const QString& reason)
{
    if (!pollingReason_.isEmpty())
        return;
    pollingReason_ = reason;
    emit pollingStarted(reason);
}

bool FileEventStream::isIgnoredName(const QString& name) const
{
    if (!name.startsWith(QLatin1Char('.')))
        return false;
    return std::any_of(ignoredSuffixes_.begin(), ignoredSuffixes_.end(),
                       [&name](const QString& suffix) { return name.endsWith(suffix); });
}

QByteArray FileEventStream::attributeFingerprint(const QString& directory) const
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(directory);
    if (::lstat(native.constData(), &info) != 0)
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const std::array<quint64, 3> owner = {quint64(info.st_mode), quint64(info.st_uid), quint64(info.st_gid)};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(owner.data()), sizeof owner));
    Error error;
    const std::optional<QList<QByteArray>> names =
        ExtendedAttributes::nativeNames(native, &error, ExtendedAttributes::Symlinks::DoNotFollow);
    if (!names)
        return hash.result();
    QList<QByteArray> sorted = *names;
    std::sort(sorted.begin(), sorted.end());
    for (const QByteArray& name : sorted) {
        if (ignoredAttributes_.contains(name))
            continue;
        hash.addData(name);
        hash.addData(QByteArrayView("\0", 1));
        const std::optional<QByteArray> value = ExtendedAttributes::nativeValue(
            native, name, &error, ExtendedAttributes::Symlinks::DoNotFollow);
        hash.addData(value.value_or(QByteArray()));
        hash.addData(QByteArrayView("\0", 1));
    }
    return hash.result();
}

bool FileEventStream::attributesChanged(const QString& directory)
{
    const QByteArray now = attributeFingerprint(directory);
    const auto found = fingerprints_.find(directory);
    if (found == fingerprints_.end())
        return true;
    if (*found == now)
        return false;
    *found = now;
    return true;
}

void FileEventStream::watchParent()
{
    if (parentWatch_ >= 0)
        ::inotify_rm_watch(fd_, parentWatch_);
    parentWatch_ = root_ == QLatin1String("/")
                       ? -1
                       : ::inotify_add_watch(fd_, QFile::encodeName(parentOf(root_)).constData(),
                                             IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR);
}

void FileEventStream::noteParentEvent(const inotify_event& event)
{
    if (!event.len || !(event.mask & IN_ISDIR))
        return;
    const QString name = QFile::decodeName(event.name);
    if ((event.mask & IN_MOVED_FROM) && name == root_.section(QLatin1Char('/'), -1)) {
        rootMoveCookie_ = event.cookie;
        rootNewName_.clear();
    } else if ((event.mask & IN_MOVED_TO) && rootMoveCookie_ == event.cookie) {
        rootNewName_ = name;
    }
}

QString FileEventStream::renamedRoot() const
{
    if (rootNewName_.isEmpty())
        return QString();
    const QString now = joined(parentOf(root_), rootNewName_);
    // Moved on again, or replaced, since: the name no longer leads to the root.
    return rootIdentity_ && directoryIdentity(now, FileIdentity::Links::noFollow) == rootIdentity_ ? now : QString();
}

void FileEventStream::readEvents()
{
    if (fd_ < 0)
        return;
    Batch batch;
    alignas(inotify_event) char buffer[64 * 1024];
    for (int round = 0; round < maxReadsPerCall; ++round) {
        const ssize_t length = ::read(fd_, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                batch.overflowed = true;
                batch.add(root_, true);
                continue;
            }
            // The root's own removal event waits until nothing holds its
            // inode (a program with a descriptor of it): the parent's tells
            // at once. The parent's moves tell where a renamed root went.
            if (event->wd == parentWatch_) {
                if ((event->mask & IN_DELETE) && event->len
                    && QFile::decodeName(event->name) == root_.section(QLatin1Char('/'), -1))
                    batch.rootGone |= IN_DELETE_SELF;
                noteParentEvent(*event);
                continue;
            }
            const auto directory = directoryForWatch_.constFind(event->wd);
            if (directory == directoryForWatch_.constEnd())
                continue;
            const QString base = *directory;
            if (event->mask & IN_IGNORED) {
                if (event->wd != rootWatch_) {
                    watchForDirectory_.remove(base);
                    directoryForWatch_.remove(event->wd);
                    fingerprints_.remove(base);
                }
                continue;
            }
            if (event->wd == rootWatch_ && (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT))) {
                batch.rootGone |= event->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT);
                continue;
            }
            if (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF))
                continue; // the parent's own event tells of it
            if (event->mask & IN_UNMOUNT) {
                removeWatchesBelow(base);
                batch.add(base, true);
                continue;
            }
            const QString name = event->len ? QFile::decodeName(event->name) : QString();
            if (!name.isEmpty() && isIgnoredName(name))
                continue;
            const QString path = name.isEmpty() ? base : joined(base, name);
            const bool isDirectory = (event->mask & IN_ISDIR) || name.isEmpty();
            if (isDirectory && (event->mask & IN_MOVED_FROM)) {
                batch.movedAwayDirectories.insert(event->cookie, path);
                batch.add(path, false);
            } else if (isDirectory && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                const QString from = batch.movedAwayDirectories.take(event->cookie);
                if ((event->mask & IN_MOVED_TO) && !from.isEmpty())
                    renameWatchesBelow(from, path);
                else
                    watchTree(path);
                batch.add(path, true);
            } else if (isDirectory && (event->mask & IN_DELETE)) {
                removeWatchesBelow(path);
                batch.add(path, false);
            } else if (isDirectory && (event->mask & IN_ATTRIB)) {
                if (attributesChanged(path))
                    batch.add(path, false);
            } else {
                batch.add(path, false);
            }
        }
    }
    for (const QString& gone : std::as_const(batch.movedAwayDirectories))
        removeWatchesBelow(gone);
    if (batch.overflowed)
        watchTree(root_); // directories made while events were lost get their watches
    deliver(batch);
}

void FileEventStream::deliver(Batch& batch)
{
    if (!batch.events.isEmpty())
        emit eventsReceived(batch.events);
    if (batch.rootGone)
        handleRootGone(batch, batch.rootGone);
}

void FileEventStream::handleRootGone(Batch&, quint32 mask)
{
    if (mask & IN_UNMOUNT) {
        stop();
        emit rootUnmounted();
        return;
    }
    if ((mask & IN_MOVE_SELF) && !(mask & IN_DELETE_SELF)) {
        const QString from = root_;
        const QString now = renamedRoot();
        rootMoveCookie_.reset();
        rootNewName_.clear();
        if (now.isEmpty()) {
            stop();
            emit rootMoved(from, QString());
            return;
        }
        renameWatchesBelow(from, now);
        root_ = now;
        watchParent();
        emit rootMoved(from, now);
        return;
    }
    stop();
    emit rootDeleted();
}

} // namespace platform
