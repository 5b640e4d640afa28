#pragma once

#include "platform/core/Error.h"

#include <optional>

namespace platform {

// The disk I/O priority of the calling thread (Linux keeps it per thread;
// threads the thread starts afterwards inherit it). Low is the best-effort
// class at its lowest level: the thread's reads and writes wait behind
// everyone else's but are never starved, as the idle class could be by a
// busy disk. Normal hands the choice back to the kernel, which then derives
// the priority from the thread's nice value. Schedulers without priorities
// (none, mq-deadline) accept the setting and ignore it.
class ThreadIoPriority {
public:
    enum class Level { Normal, Low };

    static bool set(Level level, Error* error);

    // Low when the calling thread has exactly Low's priority, else Normal.
    static std::optional<Level> current(Error* error);
};

} // namespace platform
