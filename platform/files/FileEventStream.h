#pragma once

#include "platform/files/FileIdentity.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QSocketNotifier;
struct inotify_event;

namespace platform {

// Changes below one directory, from the kernel's inotify: every directory of
// the tree carries a watch, so a change anywhere in it is reported as the
// path of the changed item (or of the directory whose own attributes changed).
//
// - A directory that appears (made, or moved in) is watched at once, and
//   reported with `fullScan`: items may have landed in it before its watch
//   existed, so its whole subtree must be looked at.
// - A lost event queue (IN_Q_OVERFLOW) is reported as the root with
//   `fullScan`, and the tree's watches are made whole again.
// - When the kernel's watch limit is reached, the directories left unwatched
//   are not followed: the stream says so once (pollingStarted) and answers
//   needsPolling(), so its owner looks at the tree on a timer instead.
// - A root on a network file system (NFS, SMB, AFS, a FUSE mount, ...) gets
//   no watches at all, since other machines' changes send no events:
//   needsPolling() from the start.
// - The root itself is followed: moved (rootMoved), removed (rootDeleted) or
//   its file system unmounted (rootUnmounted); the stream stops after the
//   latter two. A rename within its folder is followed to the new name, told
//   by the folder's own watch (the move's two halves share a cookie) and
//   checked against the root's identity. A move to another folder cannot be
//   told without a descriptor held on the root, and such a descriptor would
//   keep its volume from being unmounted or ejected: the stream reports it
//   with an empty new path and stops, and its owner looks for the folder by
//   its own means. Nothing of the tree is held open between events: inotify
//   watches do not keep a volume busy.
//
// Events are delivered once per read of the queue, as soon as the kernel
// hands them over, with duplicates within the batch dropped. Items whose
// names end with one of ignoredNameSuffixes() (and begin with "."), and
// attribute changes of a directory that touched only ignoredAttributes(),
// are left out: a program's own bookkeeping files and attributes do not
// come back to it as work.
class FileEventStream : public QObject {
    Q_OBJECT

public:
    struct Event {
        QString path;
        bool fullScan = false;
        bool operator==(const Event&) const = default;
    };

    explicit FileEventStream(QString root, QObject* parent = nullptr);
    ~FileEventStream() override;

    QString path() const { return root_; }

    // Watches the tree. False when the root cannot be watched at all (it is
    // missing, not a directory, or the kernel refuses an inotify instance).
    bool start();
    void stop();
    bool isRunning() const { return running_; }

    // Whether the tree must be looked at on a timer (see the class comment).
    bool needsPolling() const { return !pollingReason_.isEmpty(); }
    QString pollingReason() const { return pollingReason_; }

    // A file is reported when it was written and closed, not at each write.
    // With the root's modifications reported, every change of the contents
    // of a file directly in the root is, also one made without an open
    // (truncate(2) by path) or by a writer that keeps the file open. Files
    // further down are still reported once closed: a large file written
    // below the root must not wake the stream at each block. Set before start().
    void setReportsRootModifications(bool on) { reportsRootModifications_ = on; }
    bool reportsRootModifications() const { return reportsRootModifications_; }

    void setIgnoredNameSuffixes(const QStringList& suffixes) { ignoredSuffixes_ = suffixes; }
    QStringList ignoredNameSuffixes() const { return ignoredSuffixes_; }
    void setIgnoredAttributes(const QList<QByteArray>& names) { ignoredAttributes_ = names; }
    QList<QByteArray> ignoredAttributes() const { return ignoredAttributes_; }

    // The most watches this stream places, below the kernel's own limit; -1
    // (the default) means only the kernel's. Lets a test reach the limit
    // without lowering it for the whole machine.
    void setWatchLimit(int limit) { watchLimit_ = limit; }
    int watchCount() const { return int(directoryForWatch_.size()); }

    // Whether the file system holding `path` is one whose changes may come
    // from other machines.
    static bool isNetworkFileSystem(const QString& path);

    // Reads what the kernel has queued now and delivers it; the socket
    // notifier calls it, and a caller that cannot wait for the event loop may.
    void readEvents();

signals:
    void eventsReceived(const QList<platform::FileEventStream::Event>& events);
    void pollingStarted(const QString& reason);
    // `to` is empty when the root left its folder for a place the stream
    // cannot tell; the stream has stopped then.
    void rootMoved(const QString& from, const QString& to);
    void rootDeleted();
    void rootUnmounted();

private:
    struct Batch;

    // Watches `directory` and every directory below it; false when the
    // directory itself could not be watched.
    bool watchTree(const QString& directory);
    bool addWatch(const QString& directory);
    void removeWatchesBelow(const QString& directory);
    void renameWatchesBelow(const QString& from, const QString& to);
    void startPolling(const QString& reason);
    bool isIgnoredName(const QString& name) const;
    // Whether an attribute change of `directory` touched anything that is not ignored.
    bool attributesChanged(const QString& directory);
    QByteArray attributeFingerprint(const QString& directory) const;
    void watchParent();
    // Notes a rename of the root told by its folder's watch.
    void noteParentEvent(const inotify_event& event);
    // The root's new path after IN_MOVE_SELF, when it was renamed within its
    // folder and is still the item started on; empty otherwise.
    QString renamedRoot() const;
    void handleRootGone(Batch& batch, quint32 mask);
    void deliver(Batch& batch);

    QString root_;
    int fd_ = -1;
    std::optional<FileIdentity> rootIdentity_; // of the item the stream started on
    int rootWatch_ = -1;
    int parentWatch_ = -1; // tells of the root's removal and renames
    // A rename of the root seen on its folder's watch: the cookie of its
    // IN_MOVED_FROM and, once its IN_MOVED_TO came, the new name. Kept across
    // reads: the root's IN_MOVE_SELF, queued last, may come in a later one.
    std::optional<quint32> rootMoveCookie_;
    QString rootNewName_;
    QSocketNotifier* notifier_ = nullptr;
    bool running_ = false;
    QString pollingReason_;
    int watchLimit_ = -1;
    bool reportsRootModifications_ = false;
    QHash<int, QString> directoryForWatch_;
    QHash<QString, int> watchForDirectory_;
    QHash<QString, QByteArray> fingerprints_;
    QStringList ignoredSuffixes_;
    QList<QByteArray> ignoredAttributes_;
};

} // namespace platform
