#include "platform/files/OpenFileIndex.h"

#include "platform/core/AsciiText.h"
#include "platform/files/NativePath.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/inotify.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr uint32_t watchedEvents = IN_OPEN | IN_CLOSE | IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

// What openedSince_ keeps of an event: its watch and the name it carries.
std::size_t eventKey(int watch, QByteArrayView name)
{
    return qHash(name, std::size_t(unsigned(watch)) * 0x9E3779B97F4A7C15ULL);
}

} // namespace

OpenFileIndex::OpenFileIndex(Clock::duration freshness)
    : freshness_(freshness), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

OpenFileIndex::~OpenFileIndex()
{
    if (inotify_ >= 0)
        ::close(inotify_);
}

bool OpenFileIndex::refresh(Error* error)
{
    // Events read before the scan begins are covered by it; those that come
    // during it may or may not be, so they stay queued for the next question.
    drainEvents();
    openedSince_.clear();
    newWatches_.clear();
    scannedAt_ = Clock::now();
    ++scanCount_;
    open_ = OpenFileScanner::openFiles(error);
    return open_.has_value();
}

std::optional<bool> OpenFileIndex::contains(const FileKey& key, Clock::duration maxAge, Error* error)
{
    const Clock::time_point now = Clock::now();
    if ((!open_ || now - scannedAt_ > maxAge || now < scannedAt_) && !refresh(error))
        return std::nullopt;
    return open_->contains(key);
}

bool OpenFileIndex::drainEvents()
{
    if (inotify_ < 0)
        return false;
    alignas(struct inotify_event) char buffer[16 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
    constexpr ssize_t largestEvent = sizeof(struct inotify_event) + NAME_MAX + 1;
    bool whole = true;
    for (;;) {
        const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
        if (length <= 0)
            return whole && (length == 0 || errno == EAGAIN || errno == EINTR);
        // A read takes every queued event that fits: with room for one more
        // left over, the queue was empty, and another read would only say so.
        const bool drained = ssize_t(sizeof buffer) - length >= largestEvent;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                whole = false;
                continue;
            }
            if (event->mask & IN_IGNORED) {
                forgetWatch(event->wd);
                continue;
            }
            if (event->len > 0)
                openedSince_.insert(
                    eventKey(event->wd, QByteArrayView(event->name, qsizetype(::strnlen(event->name, event->len)))));
        }
        if (drained)
            return whole;
    }
}

void OpenFileIndex::forgetWatch(int watch)
{
    for (auto it = watchOfDirectory_.begin(); it != watchOfDirectory_.end();)
        it = it.value() == watch ? watchOfDirectory_.erase(it) : std::next(it);
    newWatches_.remove(watch);
    if (lastWatch_ == watch)
        lastWatch_ = -1;
}

bool OpenFileIndex::watchedSinceScan(const QByteArray& directory, int* watch)
{
    *watch = -1;
    if (inotify_ < 0)
        return false;
    if (const auto known = watchOfDirectory_.constFind(directory); known != watchOfDirectory_.cend()) {
        *watch = *known;
        return !newWatches_.contains(*known);
    }
    if (watchOfDirectory_.size() >= maxWatches)
        return false;
    const int added = ::inotify_add_watch(inotify_, directory.isEmpty() ? "/" : directory.constData(), watchedEvents);
    if (added < 0)
        return false;
    // A directory watched under another spelling keeps its watch, which
    // counts as new here: its opens since the scan may have been missed.
    watchOfDirectory_.insert(directory, added);
    newWatches_.insert(added);
    *watch = added;
    return false;
}

void OpenFileIndex::watchDirectory(const QString& directory)
{
    QByteArray native = NativePath::encode(directory);
    // Spelled as isOpenNow finds it before an item's name.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    int watch = -1;
    watchedSinceScan(native == "/" ? QByteArray() : native, &watch);
}

std::optional<bool> OpenFileIndex::isOpenNow(const QString& path, Error* error)
{
    struct statx item {};
    if (::statx(AT_FDCWD, NativePath::encode(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &item)
        != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not read the attributes of %1").arg(path)));
        return std::nullopt;
    }
    return isOpenNow(path, item, error);
}

const QByteArray& OpenFileIndex::nativeDirectory(QStringView directory)
{
    if (directory != lastDirectory_ || lastDirectory_.isNull()) {
        lastDirectory_ = directory.toString();
        lastNativeDirectory_ = NativePath::encode(lastDirectory_);
        lastWatch_ = -1;
    }
    return lastNativeDirectory_;
}

bool OpenFileIndex::namedSinceScan(int watch, QStringView name) const
{
    if (openedSince_.isEmpty() || watch < 0)
        return false;
    // A name is at most NAME_MAX bytes; an ASCII one is spelled here
    // without the general conversion.
    char ascii[NAME_MAX + 1];
    if (name.size() <= NAME_MAX && AsciiText::narrowLeading(name.data(), name.size(), ascii) == name.size())
        return openedSince_.contains(eventKey(watch, QByteArrayView(ascii, name.size())));
    return openedSince_.contains(eventKey(watch, QByteArrayView(NativePath::encode(name.toString()))));
}

std::optional<bool> OpenFileIndex::isOpenNow(const QString& path, const struct statx& item, Error* error)
{
    if (S_ISLNK(item.stx_mode))
        return false;
    // A "/" is one byte in the native spelling and in no other character's,
    // so the directory and the name are spelled apart.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QByteArray& directory = nativeDirectory(slash < 0 ? QStringView(u".") : QStringView(path).left(slash));
    // The watch of the folder asked about last is kept until the kernel drops it.
    const bool watched =
        lastWatch_ >= 0 ? !newWatches_.contains(lastWatch_) : watchedSinceScan(directory, &lastWatch_);
    // Taken before the events are read: a watch the kernel drops among them
    // still names what it saw.
    const int watch = lastWatch_;
    const bool eventsWhole = drainEvents();
    const bool opened = namedSinceScan(watch, QStringView(path).mid(slash + 1));
    const Clock::time_point now = Clock::now();
    const bool stale = !open_ || !watched || !eventsWhole || opened || now - scannedAt_ > freshness_ || now < scannedAt_;
    if (stale && !refresh(error))
        return std::nullopt;
    // The key of the kernel's dev_t, as the scan's fstat spells it.
    const quint64 device = makedev(item.stx_dev_major, item.stx_dev_minor);
    return open_->contains(FileKey(device, quint64(item.stx_ino)));
}

} // namespace platform
