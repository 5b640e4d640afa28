#pragma once

#include <sys/types.h>

namespace platform {

// The process groups of the children this process runs and waits for (each
// child ProcessRunner starts leads a group of its own), kept where a signal
// handler can reach them: a program asked to end (SIGTERM at a logout or a
// "Stop") ends them before it exits, so that no script it started runs on
// without it and acts on files nobody watches any more.
//
// The table has a fixed number of slots of lock-free atomics, written by the
// threads that start and reap children and read by endAll inside a signal
// handler; nothing here allocates or locks. A group that finds no free slot
// (more than `capacity` children at once) is not ended by endAll.
class RunningProcessGroups {
public:
    static constexpr int capacity = 64;

    RunningProcessGroups() = delete;

    // Notes the group `group` (the id of the child that leads it) as one
    // this process runs; false when the table is full.
    static bool enlist(pid_t group);
    // Forgets `group`: its leader has ended and been reaped.
    static void release(pid_t group);
    // Whether endAll has begun: a child that has not started its program yet
    // must not start it now.
    static bool stopping();
    // Ends every group enlisted: SIGTERM (and SIGCONT, so that a stopped
    // one sees it) to each, then, for those that have not ended within
    // `graceMs`, SIGKILL. Reaps the leaders that are this process's
    // children; returns once the groups are gone or a short while after the
    // SIGKILL. Async-signal-safe; meant for the end of the process.
    static void endAll(int graceMs);
};

} // namespace platform
