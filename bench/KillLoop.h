#pragma once

// What the kill-loop benchmarks share: a piece of work run in a child process
// and killed with SIGKILL at a chosen moment, and the time a piece of work takes.

#include <QElapsedTimer>
#include <QtGlobal>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace ferlobench {

// Runs `work` in a child process and kills it after `delayUs` (or lets it end
// when it is quicker); answers whether the kill hit a running process.
template <typename Work>
bool runKilledAfter(qint64 delayUs, Work work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    ::usleep(useconds_t(delayUs));
    ::kill(child, SIGKILL); // a child that ended already keeps its exit status
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

template <typename Work>
qint64 timedUs(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1000;
}

} // namespace ferlobench
