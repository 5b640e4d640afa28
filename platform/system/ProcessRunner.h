#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace platform {

// Runs a program to its end and collects what it wrote, without an event
// loop: the calling thread waits. The child
// - gets the caller's environment and working directory;
// - leads a process group of its own, so that a timeout kills whatever it
//   started as well;
// - gets standard input from the request (or an empty input), and its
//   output through pipes; every other descriptor of this process is closed
//   to it;
// - may run at a lower CPU priority (nice) and a lower I/O priority;
// - starts its program only once this process lets it: after fork it waits
//   (before exec) until the caller's beforeExec has run, and when this
//   process dies meanwhile or the start is called off, it ends without
//   running any of the program;
// - has its group enlisted in RunningProcessGroups until it is reaped, so
//   that this process, asked to end, can end it first.
//
// When the timeout passes, the whole process group is killed (SIGKILL) and
// the result says it timed out; what was written until then is kept. After
// the program itself has ended, output still buffered in the pipes is
// collected, but a background process it left running is not waited for.
class ProcessRunner {
public:
    enum class ErrorOutput {
        Discard, // standard error goes to /dev/null
        Collect, // into Result::standardError
        Merge,   // into Result::standardOutput, interleaved as written (collected even without collectOutput)
    };

    enum class IoPriority {
        Unchanged,
        BestEffortLow, // best-effort class, lowest level (7)
        Idle,          // only when no other process uses the disk
    };

    struct Request {
        // An absolute path, or a name looked up in PATH.
        QString program;
        QStringList arguments;
        // Written to the child's standard input, which is then closed; none
        // gives an empty input (end of file at once).
        std::optional<QByteArray> standardInput;
        bool collectOutput = true; // false: standard output goes to /dev/null
        ErrorOutput errorOutput = ErrorOutput::Discard;
        // Added to the child's nice value (0: unchanged; 19 is the lowest priority).
        int niceIncrement = 0;
        IoPriority ioPriority = IoPriority::Unchanged;
        // Seconds until the process group is killed; 0 or less waits for ever.
        double timeoutSeconds = 0;
        // Collected output beyond this many bytes per stream is read and
        // dropped (the child is never blocked by a full pipe).
        qsizetype maxOutputBytes = 64 * 1024 * 1024;
        // Called in this process with the child's id after fork, while the
        // child waits to exec the program: what the caller notes of the
        // child (its start time in /proc is fixed from fork on) is noted
        // before the program can do anything. Answering false calls the
        // start off: the child is killed unrun and the result says it was
        // not started (ECANCELED).
        std::function<bool(pid_t pid)> beforeExec;
    };

    struct Result {
        // False when the program could not be started; `error` says why. A
        // started program has an error only when waiting for it went wrong:
        // its status was lost to another reaper (`exited` and `signal` are
        // then both unset), or polling failed and it was killed.
        bool started = false;
        Error error;
        bool timedOut = false;
        // Exactly one of these is set for a started program: it exited with
        // `exitCode`, or it was ended by signal `signal`.
        bool exited = false;
        int exitCode = -1;
        int signal = 0;
        QByteArray standardOutput;
        QByteArray standardError;
        bool outputTruncated = false; // some output passed maxOutputBytes

        // Started, exited by itself with status 0, and not timed out.
        bool succeeded() const { return started && !timedOut && exited && exitCode == 0; }
    };

    static Result run(const Request& request);
};

} // namespace platform
