#include "platform/files/FileInspection.h"

#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/LockFile.h"
#include "platform/files/NativePath.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr int lockingFlags = FS_IMMUTABLE_FL | FS_APPEND_FL;

bool isUnsupportedIoctl(int err) { return err == ENOTTY || err == ENOTSUP || err == EINVAL || err == ENOSYS; }

// For items we may not open: the same flags as statx reports them.
std::optional<bool> flagsFromStatx(const QByteArray& path, const QString& display, Error* error)
{
    struct statx info;
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, 0, &info) != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not read the flags of %1").arg(display)));
        return std::nullopt;
    }
    return (info.stx_attributes & info.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0;
}

} // namespace

std::optional<bool> FileInspection::isDirectoryEmpty(const QString& path, Error* error)
{
    const FileDescriptor dir = DirectoryEntries::openDirectory(AT_FDCWD, NativePath::encode(path), path, error);
    if (!dir.isValid())
        return std::nullopt;
    bool empty = true;
    const bool read = DirectoryEntries::forEach(dir.get(), path, [&empty](const QByteArray& name) {
        empty = LockFile::isLockFileName(name);
        return empty;
    }, error);
    if (!read)
        return std::nullopt;
    return empty;
}

std::optional<bool> FileInspection::isSameFile(const QString& first, const QString& second, Error* error)
{
    struct stat a, b;
    if (::stat(NativePath::encode(first).constData(), &a) != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not read the attributes of %1").arg(first)));
        return std::nullopt;
    }
    if (::stat(NativePath::encode(second).constData(), &b) != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not read the attributes of %1").arg(second)));
        return std::nullopt;
    }
    return FileIdentity::of(a) == FileIdentity::of(b);
}

std::optional<bool> FileInspection::hasImmutableFlags(const QString& path, Error* error)
{
    const QByteArray native = NativePath::encode(path);
    const FileDescriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!fd.isValid()) {
        if (errno == ELOOP)
            return false;
        if (errno == EACCES || errno == EPERM)
            return flagsFromStatx(native, path, error);
        fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(path)));
        return std::nullopt;
    }
    int flags = 0;
    if (::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) {
        if (isUnsupportedIoctl(errno))
            return false;
        fail(error, posixError(errno, QStringLiteral("Could not read the flags of %1").arg(path)));
        return std::nullopt;
    }
    return (flags & lockingFlags) != 0;
}

std::optional<bool> FileInspection::isLocked(const QString& path, Error* error)
{
    const std::optional<bool> flagged = hasImmutableFlags(path, error);
    if (!flagged || *flagged)
        return flagged;
    return LockFile::isHeld(LockFile::lockFilePathFor(path), error);
}

} // namespace platform
