#include "platform/files/LockFile.h"

#include "platform/files/NativePath.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace platform {

namespace {

const QByteArray dotExtension = QByteArrayLiteral(".") + LockFile::extension;

int lockWithRetry(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Opens without following a link and without blocking on a FIFO planted at
// the path; anything but a regular file is refused.
FileDescriptor openLockFile(const QByteArray& path, int flags, unsigned mode, const QString& display,
                            Error* error)
{
    FileDescriptor fd(::open(path.constData(), flags | O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode));
    if (!fd.isValid()) {
        if (errno != ENOENT || (flags & O_CREAT))
            fail(error, posixError(errno, QStringLiteral("Could not open the lock file %1").arg(display)));
        return fd;
    }
    struct stat info;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        fail(error, posixError(EINVAL, QStringLiteral("The lock file %1 is not a regular file").arg(display)));
        fd.reset();
    }
    return fd;
}

} // namespace

QString LockFile::lockFilePathFor(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QByteArray native = NativePath::encode(clean);
    struct stat info;
    if (::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return NativePath::decode(NativePath::join(native, dotExtension));
    const QByteArray name = '.' + NativePath::lastComponent(native) + dotExtension;
    return NativePath::decode(NativePath::join(NativePath::parent(native), name));
}

bool LockFile::isLockFileName(const QByteArray& name)
{
    if (name == dotExtension)
        return true;
    return name.startsWith('.') && name.endsWith(dotExtension) && name.size() > 1 + dotExtension.size();
}

bool LockFile::isLockFilePath(const QString& path)
{
    return isLockFileName(NativePath::lastComponent(NativePath::encode(path)));
}

LockFile LockFile::acquire(const QString& lockFilePath, Wait wait, Error* error, unsigned mode)
{
    FileDescriptor fd = openLockFile(NativePath::encode(lockFilePath), O_CREAT, mode, lockFilePath, error);
    if (!fd.isValid())
        return {};
    if (!lockDescriptor(fd.get(), wait)) {
        const int err = errno;
        fail(error, err == EWOULDBLOCK
                        ? posixError(err, QStringLiteral("%1 is locked by another process").arg(lockFilePath))
                        : posixError(err, QStringLiteral("Could not lock %1").arg(lockFilePath)));
        return {};
    }
    return LockFile(std::move(fd));
}

bool LockFile::lockDescriptor(int fd, Wait wait)
{
    return lockWithRetry(fd, LOCK_EX | (wait == Wait::No ? LOCK_NB : 0)) == 0;
}

LockFile LockFile::lockPath(const QString& path, Wait wait, Error* error)
{
    return acquire(lockFilePathFor(path), wait, error);
}

std::optional<bool> LockFile::isHeld(const QString& lockFilePath, Error* error)
{
    Error openError;
    FileDescriptor fd = openLockFile(NativePath::encode(lockFilePath), 0, 0, lockFilePath, &openError);
    if (!fd.isValid()) {
        if (openError.isSet()) {
            fail(error, openError);
            return std::nullopt;
        }
        return false;
    }
    if (lockWithRetry(fd.get(), LOCK_SH | LOCK_NB) == 0)
        return false;
    if (errno == EWOULDBLOCK)
        return true;
    fail(error, posixError(errno, QStringLiteral("Could not test the lock of %1").arg(lockFilePath)));
    return std::nullopt;
}

} // namespace platform
