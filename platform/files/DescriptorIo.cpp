#include "platform/files/DescriptorIo.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

std::optional<QByteArray> DescriptorIo::readAll(int fd, qsizetype limit, const QString& displayPath, Error* error)
{
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(error, posixError(errno, QStringLiteral("Could not read %1").arg(displayPath)));
            return std::nullopt;
        }
        if (n == 0)
            return data;
        if (data.size() + n > limit) {
            fail(error, posixError(EFBIG, QStringLiteral("Could not read %1").arg(displayPath)));
            return std::nullopt;
        }
        data.append(buffer, n);
    }
}

bool DescriptorIo::writeAll(int fd, const QByteArray& data)
{
    return writeAll(fd, data.constData(), data.size());
}

bool DescriptorIo::writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace platform
