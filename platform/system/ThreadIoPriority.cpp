#include "platform/system/ThreadIoPriority.h"

#include <QString>

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// From linux/ioprio.h, which glibc does not wrap.
constexpr int whoProcess = 1; // with id 0: the calling thread
constexpr int classShift = 13;
constexpr int classBestEffort = 2;
constexpr int lowestBestEffortLevel = 7;
constexpr int lowValue = (classBestEffort << classShift) | lowestBestEffortLevel;
constexpr int normalValue = 0; // class "none": follow the nice value

} // namespace

bool ThreadIoPriority::set(Level level, Error* error)
{
    const int value = level == Level::Low ? lowValue : normalValue;
    if (::syscall(SYS_ioprio_set, whoProcess, 0, value) != 0)
        return fail(error, posixError(errno, QStringLiteral("Cannot change the disk priority of this thread")));
    return true;
}

std::optional<ThreadIoPriority::Level> ThreadIoPriority::current(Error* error)
{
    const long value = ::syscall(SYS_ioprio_get, whoProcess, 0);
    if (value < 0) {
        fail(error, posixError(errno, QStringLiteral("Cannot read the disk priority of this thread")));
        return std::nullopt;
    }
    return value == lowValue ? Level::Low : Level::Normal;
}

} // namespace platform
