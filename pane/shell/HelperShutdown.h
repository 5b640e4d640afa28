#pragma once

#include "platform/system/ProcessTable.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

class QTimer;

// Ends the helper and the workers it started, and says once they are all
// gone: nothing of theirs may still write into the folders that an uninstall
// is about to move. The processes are the helper (the owner of the
// scheduler's bus name) and its children at the start; each is asked to end
// (SIGTERM), killed (SIGKILL) when it is still there after `termGraceMs`, and
// given up on after `killGraceMs` more. A process counts as gone when it no
// longer runs code (exited, or a zombie its parent has not collected).
// Nothing blocks the event loop: the wait is a poll on a timer.
class ComVantorel_FerloHelperShutdown : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultTermGraceMs = 8000;
    static constexpr int defaultKillGraceMs = 4000;
    static constexpr int pollIntervalMs = 50;

    explicit ComVantorel_FerloHelperShutdown(QObject* parent = nullptr);

    // Starts ending `helperPid` (0: no helper runs) and its children;
    // finished() follows, also when there was nothing to end.
    void start(pid_t helperPid, int termGraceMs = defaultTermGraceMs, int killGraceMs = defaultKillGraceMs);
    // What was still running when finished(false) came.
    const QList<platform::ProcessTable::Facts>& remaining() const { return remaining_; }

signals:
    // Every process is gone (true), or some outlived the kill (false).
    void finished(bool allGone);

private:
    void poll();
    void signalRemaining(int signal);

    QTimer* timer_ = nullptr;
    QList<platform::ProcessTable::Facts> remaining_;
    QElapsedTimer clock_; // monotonic: a clock change neither hurries nor stalls the wait
    int termGraceMs_ = defaultTermGraceMs;
    int killGraceMs_ = defaultKillGraceMs;
    bool killed_ = false;
};
