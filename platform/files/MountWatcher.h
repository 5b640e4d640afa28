#pragma once

#include "platform/core/Error.h"
#include "platform/files/MountTable.h"

#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

namespace platform {

// Reports volumes as they are mounted and unmounted, by watching the mount table.
// The kernel flags every change of /proc/self/mountinfo with POLLPRI, so on the
// real table the watcher wakes only when something changed; any other source
// (a file of a test, a file system without that signal) is re-read every
// pollInterval() milliseconds instead.
class MountWatcher : public QObject {
    Q_OBJECT

public:
    explicit MountWatcher(QString source = MountTable::defaultSource(), QObject* parent = nullptr);
    ~MountWatcher() override;

    // Reads the table as it is now (reporting nothing for it) and starts watching.
    bool start(Error* error);
    void stop();
    bool isWatching() const;

    // The table as last read.
    const MountTable& table() const { return table_; }

    int pollInterval() const { return pollInterval_; }
    void setPollInterval(int milliseconds);

public slots:
    // Reads the table again and reports the difference: mounts that left
    // (unmounted) first, then mounts that came (mounted). A mount moved to
    // another place reports both. An unreadable table keeps the last one.
    void rescan();

signals:
    void mounted(const QString& mountPoint);
    void unmounted(const QString& mountPoint);

private:
    void report(const MountTable& previous, const MountTable& current);

    QString source_;
    MountTable table_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_ = nullptr;
    int pollInterval_ = 2000;
};

} // namespace platform
