#include "platform/files/MountWatcher.h"

#include <QFile>
#include <QPair>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <QtDebug>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

// A mount is the same one while its id and place stay; a moved mount counts
// as gone from the old place and new at the other.
QSet<QPair<int, QString>> mountKeys(const MountTable& table)
{
    QSet<QPair<int, QString>> keys;
    for (const MountEntry& entry : table.entries())
        keys.insert({entry.mountId, entry.mountPoint});
    return keys;
}

} // namespace

MountWatcher::MountWatcher(QString source, QObject* parent) : QObject(parent), source_(std::move(source)) {}

MountWatcher::~MountWatcher()
{
    stop();
}

bool MountWatcher::start(Error* error)
{
    stop();
    std::optional<MountTable> table = MountTable::read(source_, error);
    if (!table)
        return false;
    table_ = std::move(*table);

    fd_ = ::open(QFile::encodeName(source_).constData(), O_RDONLY | O_CLOEXEC);
    struct statfs fs;
    if (fd_ >= 0 && ::fstatfs(fd_, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
        connect(notifier_, &QSocketNotifier::activated, this, &MountWatcher::rescan);
        return true;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    timer_ = new QTimer(this);
    timer_->setInterval(pollInterval_);
    connect(timer_, &QTimer::timeout, this, &MountWatcher::rescan);
    timer_->start();
    return true;
}

void MountWatcher::stop()
{
    delete notifier_;
    notifier_ = nullptr;
    delete timer_;
    timer_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool MountWatcher::isWatching() const
{
    return notifier_ || timer_;
}

void MountWatcher::setPollInterval(int milliseconds)
{
    pollInterval_ = qMax(1, milliseconds);
    if (timer_)
        timer_->setInterval(pollInterval_);
}

void MountWatcher::rescan()
{
    Error error;
    std::optional<MountTable> current = MountTable::read(source_, &error);
    if (!current) {
        qWarning().noquote() << "Could not re-read the mount table:" << error.toString();
        return;
    }
    const MountTable previous = std::exchange(table_, std::move(*current));
    report(previous, table_);
}

void MountWatcher::report(const MountTable& previous, const MountTable& current)
{
    const QSet<QPair<int, QString>> before = mountKeys(previous);
    const QSet<QPair<int, QString>> after = mountKeys(current);
    for (const MountEntry& entry : previous.entries()) {
        if (!after.contains({entry.mountId, entry.mountPoint}))
            emit unmounted(entry.mountPoint);
    }
    for (const MountEntry& entry : current.entries()) {
        if (!before.contains({entry.mountId, entry.mountPoint}))
            emit mounted(entry.mountPoint);
    }
}

} // namespace platform
