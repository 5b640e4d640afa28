#pragma once

#include "platform/core/FileStamp.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace platform {
class FileEventStream;
}

// Tells when a shared rules file was changed by someone else and is whole
// enough to be read.
//
// Sync tools replace a file by renaming a new one over it, so a shared file
// is watched through its folder (a platform::FileEventStream on the parent),
// never through the file itself. Any change of the file starts its settle:
// renamed over, written and closed, and also modified without a close (a
// writer that keeps it open, truncate(2) by path). A change is reported
// (sharedFileChanged) only once the file settled: its identity, size and
// modification time stayed the same for the settle interval. A file whose
// header digest does not match its archive (still being written in place)
// is left for the next change. A change to a content this
// process wrote or read itself (see `isKnownDigest`, by default
// ComVantorel_FerloRuleSet::isKnownSharedFileDigest) is no news and is not
// reported.
//
// One stream per folder serves every watched file in it. Watching a path
// again keeps its stream; unwatching the last file of a folder ends it. A
// folder whose stream gets no events (a network or FUSE file system, or the
// kernel's watch limit reached) is polled every settle interval instead.
class ComVantorel_FerloSharedRulesWatcher : public QObject {
    Q_OBJECT
public:
    using KnownDigest = std::function<bool(const QString& path, const QByteArray& digest)>;
    static constexpr int defaultSettleIntervalMs = 3000;

    explicit ComVantorel_FerloSharedRulesWatcher(QObject* parent = nullptr);
    ~ComVantorel_FerloSharedRulesWatcher() override;

    // Starts watching `path` ("" is ignored); false when its folder cannot be watched.
    bool watchPath(const QString& path);
    void unwatchPath(const QString& path);
    bool isWatching(const QString& path) const { return watched_.contains(path); }
    QStringList watchedPaths() const { return watched_.keys(); }

    // How long a file must stay unchanged before it is read.
    void setSettleInterval(int ms) { settleIntervalMs_ = ms; }
    int settleInterval() const { return settleIntervalMs_; }
    void setKnownDigest(KnownDigest known) { isKnownDigest_ = std::move(known); }

    // Takes in what the kernel queued for the watched folders now, without
    // waiting for the event loop (tests, and a caller about to check).
    void readQueuedEvents();
    // Notes every watched file that is not as it was last seen (the poll
    // timer's action while a folder needs polling).
    void pollChanges();
    bool isPolling() const;
    // Files changed and waiting to settle.
    QStringList pendingPaths() const { return pending_.keys(); }
    // The settle timer's action: reports every pending file that stayed
    // unchanged since it was last looked at, looks again at the others.
    void checkPending();

signals:
    void sharedFileChanged(const QString& path);

private:
    // What tells one state of a file from the next.
    using FileState = platform::FileStamp;
    static FileState stateOf(const QString& path);

    void noteChange(const QString& path);
    void updatePolling();
    void folderEvents(const QString& folder, const QList<QString>& paths, bool wholeFolder);
    // Whether a settled file is news: readable whole and not a known content.
    bool isForeignChange(const QString& path) const;

    int settleIntervalMs_ = defaultSettleIntervalMs;
    KnownDigest isKnownDigest_;
    QHash<QString, QString> watched_;                         // file -> its folder
    QHash<QString, platform::FileEventStream*> streams_;      // folder -> stream
    QHash<QString, FileState> pending_;
    QHash<QString, FileState> lastSeen_;
    QTimer* settleTimer_ = nullptr;
    QTimer* pollTimer_ = nullptr;
};
