#include "tools/ferloimporter/OutputWriter.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

// Linux writes at most about 2 GiB in one call; smaller pieces keep every call honest.
constexpr qsizetype largestWrite = qsizetype(1) << 30;

} // namespace

bool OutputWriter::writeAll(int fd, QByteArrayView bytes, int* errorNumber)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, std::size_t(qMin(bytes.size() - done, largestWrite)));
        if (written > 0) {
            done += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitUntilWritable(fd, errorNumber))
                return false;
            continue;
        }
        *errorNumber = written < 0 ? errno : EIO;
        return false;
    }
    return true;
}

// Waits without a time limit: the caller that reads the pipe owns the timeout
// and kills this process when it expires. A hang-up or error shows in the next write.
bool OutputWriter::waitUntilWritable(int fd, int* errorNumber)
{
    pollfd descriptor{fd, POLLOUT, 0};
    for (;;) {
        if (::poll(&descriptor, 1, -1) >= 0)
            return true;
        if (errno != EINTR) {
            *errorNumber = errno;
            return false;
        }
    }
}
