#include "platform/files/OpenFileScanner.h"

#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool isProcessId(const QByteArray& name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a descriptor table holds the item. Descriptors of sockets, pipes and
// other objects without a path cannot be it and are not looked at.
bool holds(int fdDir, const struct stat& item)
{
    bool found = false;
    DirectoryEntries::forEach(fdDir, QString(), [&](const QByteArray& fd) {
        char link[2];
        if (::readlinkat(fdDir, fd.constData(), link, sizeof link) <= 0 || link[0] != '/')
            return true;
        struct stat info;
        found = ::fstatat(fdDir, fd.constData(), &info, 0) == 0 && info.st_dev == item.st_dev
            && info.st_ino == item.st_ino;
        return !found;
    }, nullptr);
    return found;
}

} // namespace

std::optional<bool> OpenFileScanner::isBusy(const QString& path, Error* error)
{
    struct stat item;
    if (::lstat(NativePath::encode(path).constData(), &item) != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not read the attributes of %1").arg(path)));
        return std::nullopt;
    }
    if (S_ISLNK(item.st_mode))
        return false;
    const FileDescriptor proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc.isValid()) {
        fail(error, posixError(errno, QStringLiteral("Could not read the process list")));
        return std::nullopt;
    }
    const QByteArray self = QByteArray::number(::getpid());
    bool busy = false;
    const bool scanned = DirectoryEntries::forEach(proc.get(), QStringLiteral("/proc"), [&](const QByteArray& pid) {
        if (!isProcessId(pid) || pid == self)
            return true;
        // A process that ended, or belongs to another user, is passed over.
        const FileDescriptor fds(::openat(proc.get(), (pid + "/fd").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        busy = fds.isValid() && holds(fds.get(), item);
        return !busy;
    }, error);
    if (!scanned)
        return std::nullopt;
    return busy;
}

} // namespace platform
