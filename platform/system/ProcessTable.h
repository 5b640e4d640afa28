#pragma once

#include <QList>

#include <optional>
#include <sys/types.h>

namespace platform {

// What /proc says of the processes of this machine, read afresh on every
// call. A process is known by its identifier and its start time (clock ticks
// since boot), since an identifier is reused once its process is gone.
class ProcessTable {
public:
    struct Facts {
        pid_t pid = 0;
        pid_t parent = 0;
        unsigned long long startTicks = 0;
        // Ended but not yet collected by its parent: it runs no more code.
        bool zombie = false;
        // The process group it is in.
        pid_t group = 0;
    };

    ProcessTable() = delete;

    // None when the process does not exist (or /proc cannot tell).
    static std::optional<Facts> facts(pid_t pid);
    // The processes whose parent is `pid` now.
    static QList<Facts> childrenOf(pid_t pid);
    // The processes of the process group `group` that still run code.
    static QList<Facts> runningInGroup(pid_t group);
    // Whether the process `process` names (the same start) still runs code.
    static bool isRunning(const Facts& process);
    // How long the process has run, in seconds; none when /proc cannot tell.
    static std::optional<double> secondsRunning(const Facts& process);
    // Ends the process `process` names (the same start) with SIGKILL, and the
    // process group it leads with it (a script's children); whether it did.
    static bool end(const Facts& process);
};

} // namespace platform
