#pragma once

#include "platform/core/Error.h"
#include "platform/files/OpenFileScanner.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

#include <sys/stat.h>

namespace platform {

// The items other processes have open, as OpenFileScanner sees them, kept
// between questions: a scan reads every descriptor of every process, which
// with a few hundred processes costs tens of milliseconds, too much to pay
// for each of thousands of items about to be moved.
//
// A question about an item by path (isOpenNow) must answer as a scan made
// then would. The index watches the item's directory (inotify) from before
// its scan onwards; an item opened, made or moved in there since the scan
// shows up as an event naming it, and only then is the scan made again.
// What the watch cannot see (an open through a hard link in another
// directory) is caught by a scan at most `freshness` old. A directory that
// cannot be watched (no inotify, or maxWatches reached) gets a scan for
// every question, as before the index existed.
//
// One thread.
class OpenFileIndex {
public:
    using Clock = std::chrono::steady_clock;
    using FileKey = OpenFileScanner::FileKey;
    static constexpr int maxWatches = 256;

    explicit OpenFileIndex(Clock::duration freshness = std::chrono::milliseconds(500));
    ~OpenFileIndex();
    OpenFileIndex(const OpenFileIndex&) = delete;
    OpenFileIndex& operator=(const OpenFileIndex&) = delete;

    // Whether another process has `key` open, from a scan at most `maxAge`
    // old (made now when older); none when /proc cannot be read.
    std::optional<bool> contains(const FileKey& key, Clock::duration maxAge, Error* error);
    // Whether another process has the item at `path` open at this moment
    // (a link never is); none when the item or /proc cannot be read.
    std::optional<bool> isOpenNow(const QString& path, Error* error);
    // The same for the item whose attributes (link not followed, STATX_TYPE
    // and STATX_INO) the caller has just read from `path`, and reads no
    // more: a caller that needs them for more than this test stats once.
    std::optional<bool> isOpenNow(const QString& path, const struct statx& item, Error* error);

    // Watches `directory` from now on. Done before a scan, it lets questions
    // by path about the directory's items (isOpenNow) be answered from that
    // scan; a directory first watched after the scan costs one more.
    void watchDirectory(const QString& directory);

    // How many scans were made: what the index saves shows here.
    int scanCount() const { return scanCount_; }

private:
    bool refresh(Error* error);
    // Reads the queued events into openedSince_; false when events were lost.
    bool drainEvents();
    // Whether `directory` is watched since before the last scan; *watch
    // receives its watch (-1 when it cannot be watched).
    bool watchedSinceScan(const QByteArray& directory, int* watch);
    // Forgets a watch the kernel has dropped, under every spelling.
    void forgetWatch(int watch);
    // The native spelling of `directory`, kept for the next question: a walk
    // asks about one folder's items in a row.
    const QByteArray& nativeDirectory(QStringView directory);
    // Whether an event named `name` in the directory of `watch` since the scan.
    bool namedSinceScan(int watch, QStringView name) const;

    Clock::duration freshness_;
    std::optional<QSet<FileKey>> open_;
    Clock::time_point scannedAt_;
    int scanCount_ = 0;
    int inotify_ = -1;
    QHash<QByteArray, int> watchOfDirectory_;
    // Watches placed after the last scan: their directories' earlier opens are unknown.
    QSet<int> newWatches_;
    // The items named by events since the last scan, each as a hash of its
    // watch and name: a directory spelled two ways has one watch, and two
    // names that hash alike only cost a scan.
    QSet<std::size_t> openedSince_;
    QString lastDirectory_;
    QByteArray lastNativeDirectory_;
    // The watch of lastNativeDirectory_, -1 until known.
    int lastWatch_ = -1;
};

} // namespace platform
