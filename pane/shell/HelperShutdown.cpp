/*
 * Signals a fixed list of processes and polls until it empties or time runs out. start() builds
 * the list, sends SIGTERM and starts the timer; poll() drops the processes that have ended and
 * moves from SIGTERM to SIGKILL to giving up by the time clock_ has measured since start().
 */
#include "pane/shell/HelperShutdown.h"

#include "pemmet/Logging.h"

#include <QTimer>

#include <csignal>
#include <unistd.h>

ComVantorel_FerloHelperShutdown::ComVantorel_FerloHelperShutdown(QObject* parent) : QObject(parent)
{
    timer_ = new QTimer(this);
    timer_->setInterval(pollIntervalMs);
    connect(timer_, &QTimer::timeout, this, &ComVantorel_FerloHelperShutdown::poll);
}

void ComVantorel_FerloHelperShutdown::start(pid_t helperPid, int termGraceMs, int killGraceMs)
{
    remaining_.clear();
    killed_ = false;
    termGraceMs_ = termGraceMs;
    killGraceMs_ = killGraceMs;
    // Never ourselves: a program serving the scheduler's interface itself.
    if (helperPid > 0 && helperPid != ::getpid()) {
        if (const auto helper = platform::ProcessTable::facts(helperPid)) {
            // The children first, before the helper's end hands them to another parent.
            remaining_ = platform::ProcessTable::childrenOf(helperPid);
            remaining_.prepend(*helper);
        }
    }
    clock_.start();
    // With an empty list this signals nobody, and the first poll, about 50 ms later, reports
    // finished(true).
    signalRemaining(SIGTERM);
    // Answered from the event loop, as every later answer is.
    timer_->start();
}

void ComVantorel_FerloHelperShutdown::signalRemaining(int signal)
{
    for (const platform::ProcessTable::Facts& process : remaining_) {
        // A failed kill is logged and the process stays listed, so poll() alone decides what has
        // ended.
        if (platform::ProcessTable::isRunning(process) && ::kill(process.pid, signal) != 0)
            PemmetLog(QStringLiteral("Failed to end process %1.").arg(process.pid));
    }
}

void ComVantorel_FerloHelperShutdown::poll()
{
    remaining_.removeIf([](const platform::ProcessTable::Facts& process) {
        return !platform::ProcessTable::isRunning(process);
    });
    const qint64 elapsed = clock_.elapsed();
    // With the default graces, SIGKILL goes out at the first poll from 8000 ms on, and
    // finished(false) comes from 12000 ms on.
    if (remaining_.isEmpty() || elapsed >= termGraceMs_ + killGraceMs_) {
        timer_->stop();
        emit finished(remaining_.isEmpty());
        return;
    }
    if (!killed_ && elapsed >= termGraceMs_) {
        killed_ = true;
        signalRemaining(SIGKILL);
    }
}
