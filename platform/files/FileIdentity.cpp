#include "platform/files/FileIdentity.h"

#include "platform/files/NativePath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

FileIdentity FileIdentity::of(const struct stat& info)
{
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino), {}};
}

FileIdentity FileIdentity::of(const struct statx& info)
{
    FileIdentity identity{quint64(makedev(info.stx_dev_major, info.stx_dev_minor)), quint64(info.stx_ino), {}};
    if (info.stx_mask & STATX_BTIME)
        identity.birth = qint64(info.stx_btime.tv_sec) * 1000000000LL + info.stx_btime.tv_nsec;
    return identity;
}

std::optional<FileIdentity> FileIdentity::ofItem(const struct statx& info)
{
    if (!(info.stx_mask & STATX_INO))
        return std::nullopt;
    return of(info);
}

bool FileIdentity::sameItem(const struct statx& now, const struct statx& before)
{
    const std::optional<FileIdentity> identity = ofItem(now);
    return identity && identity == ofItem(before);
}

std::optional<FileIdentity> FileIdentity::ofPath(const QString& path, Links links, Error* error)
{
    return ofNativePath(NativePath::encode(path), links, error);
}

std::optional<FileIdentity> FileIdentity::ofNativePath(const QByteArray& path, Links links, Error* error)
{
    struct statx info {};
    const int flags = AT_NO_AUTOMOUNT | (links == Links::noFollow ? AT_SYMLINK_NOFOLLOW : 0);
    // The birth time too: an identity read by path is compared with those
    // the walk reads with it, and one without would equal any item given
    // the inode since.
    if (::statx(AT_FDCWD, path.constData(), flags, STATX_INO | STATX_BTIME, &info) != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not read the attributes of %1")
                                          .arg(NativePath::decode(path))));
        return std::nullopt;
    }
    return of(info);
}

} // namespace platform
