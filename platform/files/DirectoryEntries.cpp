#include "platform/files/DirectoryEntries.h"

#include "platform/files/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// Calls `visit` with each entry name (not "." or "..") and the inode number
// its entry gives, as the kernel gives them, until `visit` answers false.
template <typename Visit>
bool readNames(int dirFd, const QString& displayPath, Error* error, const Visit& visit)
{
    // A fresh open file of the same folder, so that the caller's descriptor
    // keeps its own position and stays open after closedir().
    const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!dir) {
        const int err = errno;
        if (own >= 0)
            ::close(own);
        return fail(error, posixError(err, QStringLiteral("Could not read the folder %1").arg(displayPath)));
    }
    int err = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            err = errno;
            break;
        }
        const std::string_view name(entry->d_name);
        if (name != "." && name != ".." && !visit(name, quint64(entry->d_ino)))
            break;
    }
    ::closedir(dir);
    if (err != 0)
        return fail(error, posixError(err, QStringLiteral("Could not read the folder %1").arg(displayPath)));
    return true;
}

} // namespace

std::optional<QList<QByteArray>> DirectoryEntries::list(int dirFd, const QString& displayPath, Error* error)
{
    QList<QByteArray> names;
    const bool listed = forEach(dirFd, displayPath, [&names](const QByteArray& name) {
        names.append(name);
        return true;
    }, error);
    if (!listed)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<DirectoryNameList> DirectoryEntries::listPacked(int dirFd, const QString& displayPath, Error* error)
{
    // The names go straight from the kernel's records into the packed list:
    // no array of their own on the way.
    DirectoryNameList names;
    const bool listed = readNames(dirFd, displayPath, error, [&names](std::string_view name, quint64) {
        names.append(name);
        return true;
    });
    if (!listed)
        return std::nullopt;
    names.sortAndSqueeze();
    return names;
}

bool DirectoryEntries::forEach(int dirFd, const QString& displayPath,
                               const std::function<bool(const QByteArray&)>& visit, Error* error)
{
    return readNames(dirFd, displayPath, error, [&visit](std::string_view name, quint64) {
        return visit(QByteArray(name.data(), qsizetype(name.size())));
    });
}

bool DirectoryEntries::forEachWithInode(int dirFd, const QString& displayPath, const InodeVisit& visit, Error* error)
{
    return readNames(dirFd, displayPath, error, [&visit](std::string_view name, quint64 inode) {
        return visit(QByteArray(name.data(), qsizetype(name.size())), inode);
    });
}

FileDescriptor DirectoryEntries::openDirectory(int dirFd, const QByteArray& name, const QString& displayPath,
                                               Error* error)
{
    FileDescriptor fd(::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isValid())
        fail(error, posixError(errno, QStringLiteral("Could not open the folder %1").arg(displayPath)));
    return fd;
}

bool DirectoryEntries::statEntry(int dirFd, const QByteArray& name, struct stat* info, const QString& displayPath,
                                 Error* error)
{
    if (::fstatat(dirFd, name.constData(), info, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    return fail(error, posixError(errno, QStringLiteral("Could not read the attributes of %1").arg(displayPath)));
}

bool DirectoryEntries::statxEntry(int dirFd, const QByteArray& name, struct statx* info, const QString& displayPath,
                                  Error* error)
{
    return statxEntry(dirFd, name.constData(), info, displayPath, error);
}

bool DirectoryEntries::statxEntry(int dirFd, const char* name, struct statx* info, const QString& displayPath,
                                  Error* error)
{
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, info)
        == 0)
        return true;
    return fail(error, posixError(errno, QStringLiteral("Could not read the attributes of %1").arg(displayPath)));
}

struct stat DirectoryEntries::statOf(const struct statx& info)
{
    struct stat plain {};
    plain.st_dev = makedev(info.stx_dev_major, info.stx_dev_minor);
    plain.st_ino = info.stx_ino;
    plain.st_mode = info.stx_mode;
    plain.st_nlink = info.stx_nlink;
    plain.st_uid = info.stx_uid;
    plain.st_gid = info.stx_gid;
    plain.st_rdev = makedev(info.stx_rdev_major, info.stx_rdev_minor);
    plain.st_size = static_cast<off_t>(info.stx_size);
    plain.st_blksize = static_cast<blksize_t>(info.stx_blksize);
    plain.st_blocks = static_cast<blkcnt_t>(info.stx_blocks);
    plain.st_atim = {info.stx_atime.tv_sec, info.stx_atime.tv_nsec};
    plain.st_mtim = {info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec};
    plain.st_ctim = {info.stx_ctime.tv_sec, info.stx_ctime.tv_nsec};
    return plain;
}

bool DirectoryEntries::forEachChild(int dirFd, const QByteArray& name, const QString& displayPath,
                                    const ChildVisit& visit, Error* error)
{
    const FileDescriptor folder = openDirectory(dirFd, name, displayPath, error);
    if (!folder.isValid())
        return false;
    const std::optional<QList<QByteArray>> names = list(folder.get(), displayPath, error);
    if (!names)
        return false;
    for (const QByteArray& child : *names) {
        if (!visit(folder.get(), child, displayPath + QLatin1Char('/') + NativePath::decode(child)))
            return false;
    }
    return true;
}

} // namespace platform
