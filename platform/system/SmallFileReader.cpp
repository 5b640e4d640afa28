#include "platform/system/SmallFileReader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

class ScopedFd {
public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool SmallFileReader::read(const QString& path, qint64 maxBytes, QByteArray* contents, Error* error)
{
    const QByteArray native = QFile::encodeName(path);
    ScopedFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(path)));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return fail(error, posixError(errno, QStringLiteral("Could not read the status of %1").arg(path)));
    if (!S_ISREG(info.st_mode))
        return fail(error, posixError(S_ISDIR(info.st_mode) ? EISDIR : EINVAL,
                                      QStringLiteral("%1 is not a regular file").arg(path)));
    if (info.st_size > maxBytes)
        return fail(error, posixError(EFBIG, QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes)));

    // Sized by what fstat saw, growing in steps in case the file grows meanwhile;
    // one byte past the limit is enough to tell that it is too large.
    QByteArray data;
    data.resize(qsizetype(std::min<qint64>(info.st_size, maxBytes) + 1));
    qint64 filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (filled > maxBytes)
                break;
            data.resize(qsizetype(std::min<qint64>(filled + 65536, maxBytes + 1)));
        }
        const ssize_t got = ::read(fd.get(), data.data() + filled, std::size_t(data.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(error, posixError(errno, QStringLiteral("Could not read %1").arg(path)));
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxBytes)
        return fail(error, posixError(EFBIG, QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes)));
    data.truncate(qsizetype(filled));
    if (contents)
        *contents = std::move(data);
    return true;
}

} // namespace platform
