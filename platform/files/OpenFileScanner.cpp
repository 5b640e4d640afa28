#include "platform/files/OpenFileScanner.h"

#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/NativePath.h"

#include <algorithm>
#include <functional>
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

// Calls `visit` with the attributes of each item that a descriptor of another
// process names, until it answers false; false when /proc cannot be read.
// Descriptors of sockets, pipes and other objects without a path are visited
// too: reading each link first to leave them out doubled the cost of a scan,
// and their devices are the kernel's own, never that of an item in a folder.
bool forEachOpenItem(const std::function<bool(const struct stat&)>& visit, Error* error)
{
    const FileDescriptor proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc.isValid()) {
        fail(error, posixError(errno, QStringLiteral("Could not read the process list")));
        return false;
    }
    const QByteArray self = QByteArray::number(::getpid());
    bool goOn = true;
    return DirectoryEntries::forEach(proc.get(), QStringLiteral("/proc"), [&](const QByteArray& pid) {
        if (!isProcessId(pid) || pid == self)
            return true;
        // A process that ended, or belongs to another user, is passed over.
        const FileDescriptor fds(::openat(proc.get(), (pid + "/fd").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fds.isValid())
            return true;
        DirectoryEntries::forEach(fds.get(), QString(), [&](const QByteArray& fd) {
            struct stat info;
            if (::fstatat(fds.get(), fd.constData(), &info, 0) == 0)
                goOn = visit(info);
            return goOn;
        }, nullptr);
        return goOn;
    }, error);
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
    bool busy = false;
    const bool scanned = forEachOpenItem([&](const struct stat& info) {
        busy = FileIdentity::of(info) == FileIdentity::of(item);
        return !busy;
    }, error);
    if (!scanned)
        return std::nullopt;
    return busy;
}

std::optional<QSet<OpenFileScanner::FileKey>> OpenFileScanner::openFiles(Error* error)
{
    QSet<FileKey> open;
    const bool scanned = forEachOpenItem([&](const struct stat& info) {
        open.insert(FileKey(quint64(info.st_dev), quint64(info.st_ino)));
        return true;
    }, error);
    if (!scanned)
        return std::nullopt;
    return open;
}

} // namespace platform
