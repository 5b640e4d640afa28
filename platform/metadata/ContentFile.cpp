#include "platform/metadata/ContentFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int openFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

int openWithoutAccessTime(const QByteArray& path)
{
    int fd = ::open(path.constData(), openFlags | O_NOATIME);
    // The kernel refuses O_NOATIME on files of other owners; reading them
    // may then touch their access time, which we cannot help.
    if (fd < 0 && errno == EPERM)
        fd = ::open(path.constData(), openFlags);
    return fd;
}

} // namespace

std::optional<ContentFile> ContentFile::open(const QString& path, Error* error)
{
    FileDescriptor fd(openWithoutAccessTime(QFile::encodeName(path)));
    if (!fd.isValid()) {
        fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(path)));
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not examine %1").arg(path)));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        fail(error, posixError(EINVAL, QStringLiteral("%1 is not a regular file").arg(path)));
        return std::nullopt;
    }
    return ContentFile(std::move(fd), qint64(info.st_size), path);
}

qint64 ContentFile::readAt(qint64 offset, char* buffer, qint64 count) const
{
    qint64 filled = 0;
    while (filled < count) {
        const ssize_t got = ::pread(fd_.get(), buffer + filled, std::size_t(count - filled), off_t(offset + filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        filled += got;
    }
    return filled;
}

std::optional<QByteArray> ContentFile::readAll(qint64 maxBytes, Error* error) const
{
    if (size_ > maxBytes) {
        fail(error, posixError(EFBIG, QStringLiteral("Could not read %1").arg(path_)));
        return std::nullopt;
    }
    // What the file held when opened: a file that grows meanwhile is read as
    // it was, one that shrinks as far as it goes.
    QByteArray bytes(qsizetype(size_), Qt::Uninitialized);
    const qint64 got = readAt(0, bytes.data(), bytes.size());
    if (got < 0) {
        fail(error, posixError(errno, QStringLiteral("Could not read %1").arg(path_)));
        return std::nullopt;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

} // namespace platform
