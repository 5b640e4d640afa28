#include "platform/files/SafeRename.h"

#include "platform/files/NativePath.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

Error renameError(int err, const QByteArray& source, const QByteArray& target)
{
    const QString from = NativePath::decode(source);
    const QString to = NativePath::decode(target);
    if (err == EEXIST)
        return Error{QStringLiteral("NSPOSIXErrorDomain"), err,
                     QStringLiteral("Could not move %1: an item named %2 already exists").arg(from, to)};
    return posixError(err, QStringLiteral("Could not move %1 to %2").arg(from, to));
}

bool renameAfterCheck(const QByteArray& source, const QByteArray& target, Error* error)
{
    struct stat info;
    if (::lstat(target.constData(), &info) == 0)
        return fail(error, renameError(EEXIST, source, target));
    if (errno != ENOENT)
        return fail(error, renameError(errno, source, target));
    if (::rename(source.constData(), target.constData()) != 0)
        return fail(error, renameError(errno, source, target));
    return true;
}

bool renameByHardLink(const QByteArray& source, const QByteArray& target, Error* error, bool* unsupported)
{
    *unsupported = false;
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) != 0) {
        const int err = errno;
        if (err == EPERM || err == ENOTSUP || err == EMLINK) {
            *unsupported = true;
            return false;
        }
        return fail(error, renameError(err, source, target));
    }
    if (::unlink(source.constData()) != 0) {
        const int err = errno;
        ::unlink(target.constData());
        return fail(error, renameError(err, source, target));
    }
    return true;
}

} // namespace

bool SafeRename::rename(const QString& source, const QString& target, Error* error)
{
    return nativeRename(NativePath::encode(source), NativePath::encode(target), error);
}

bool SafeRename::nativeRename(const QByteArray& source, const QByteArray& target, Error* error)
{
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int err = errno;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP)
        return nativeRenameWithoutKernelSupport(source, target, error);
    return fail(error, renameError(err, source, target));
}

bool SafeRename::nativeRenameWithoutKernelSupport(const QByteArray& source, const QByteArray& target,
                                                  Error* error)
{
    struct stat info;
    if (::lstat(source.constData(), &info) != 0)
        return fail(error, renameError(errno, source, target));
    if (!S_ISDIR(info.st_mode)) {
        bool unsupported = false;
        if (renameByHardLink(source, target, error, &unsupported))
            return true;
        if (!unsupported)
            return false;
    }
    return renameAfterCheck(source, target, error);
}

bool SafeRename::isTargetExisting(const Error& error)
{
    return error.domain == QLatin1StringView("NSPOSIXErrorDomain") && error.code == EEXIST;
}

bool SafeRename::isCrossDevice(const Error& error)
{
    return error.domain == QLatin1StringView("NSPOSIXErrorDomain") && error.code == EXDEV;
}

} // namespace platform
