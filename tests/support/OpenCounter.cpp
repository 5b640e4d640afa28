/*
 * Counts opens by draining the inotify events queued for the file's folder, so the total moves
 * forward only when count() runs.
 */
#include "tests/support/OpenCounter.h"

#include <QFile>
#include <QFileInfo>

#include <sys/inotify.h>
#include <unistd.h>

namespace ferlotest {

OpenCounter::OpenCounter(const QString& path)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(QFile::encodeName(QFileInfo(path).fileName()))
{
    if (fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(QFileInfo(path).path()).constData(), IN_OPEN) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

OpenCounter::~OpenCounter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int OpenCounter::count()
{
    alignas(inotify_event) char buffer[8192];
    // The descriptor is non-blocking: once the queue is empty, read fails instead of waiting,
    // which ends the loop.
    for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Null bytes may pad the name up to len, so it is compared only up to the first one.
            if ((event->mask & IN_OPEN) && event->len > 0 && name_ == QByteArray(event->name))
                ++opened_;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    return opened_;
}

} // namespace ferlotest
