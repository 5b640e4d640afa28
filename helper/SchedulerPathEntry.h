#pragma once

#include "platform/core/Value.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ComVantorel_FerloFolder;
class ComVantorel_PemmetMDQueryStream;

namespace platform {
class FileEventStream;
}

// One monitored path of the scheduler: a watched directory with its event
// stream, or a saved-search file whose results are looked at again on every
// poll. Several folders may share a path. The streams report through the
// callbacks the scheduler sets; destroying the entry stops them.
class FerloSchedulerPathEntry {
public:
    struct Callbacks {
        // A batch of {"path", "date", "shouldDoFullScan"} dictionaries.
        std::function<void(const QString& path, const platform::Array& events)> fileEvents;
        // A batch of {"paths", "date"} dictionaries.
        std::function<void(const QString& path, const platform::Array& events)> savedSearchEvents;
        std::function<void(const QString& from, const QString& to)> moved;
        std::function<void(const QString& path)> deleted;
        std::function<void(const QString& path)> unmounted;
        std::function<void(const QString& reason)> pollingStarted;
    };

    FerloSchedulerPathEntry(QString path, QString mountPoint, Callbacks callbacks);
    ~FerloSchedulerPathEntry();
    FerloSchedulerPathEntry(const FerloSchedulerPathEntry&) = delete;
    FerloSchedulerPathEntry& operator=(const FerloSchedulerPathEntry&) = delete;

    const QString& path() const { return path_; }
    // The mount point of the volume that held the path when it was scheduled.
    const QString& mountPoint() const { return mountPoint_; }
    quint64 directoryDepth() const { return directoryDepth_; }
    void setDirectoryDepth(quint64 depth) { directoryDepth_ = depth; }
    QList<std::shared_ptr<ComVantorel_FerloFolder>>& folders() { return folders_; }
    bool isRunning() const { return isRunning_; }
    // Whether the path must be polled: a saved search, a network volume, or
    // a tree past the watch limit.
    bool needsPolling() const;
    // Looks at a saved search's results again (its stream reports changes).
    void poll();

    // Creates and starts the stream when not running.
    void schedule();
    void unschedule();

    QString description() const;

private:
    QString path_;
    QString mountPoint_;
    Callbacks callbacks_;
    quint64 directoryDepth_ = ~quint64(0);
    bool isRunning_ = false;
    QList<std::shared_ptr<ComVantorel_FerloFolder>> folders_;
    std::unique_ptr<platform::FileEventStream> fileEventStream_;
    std::shared_ptr<ComVantorel_PemmetMDQueryStream> mdQueryStream_;
};
