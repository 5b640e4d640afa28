#include "platform/system/RunningProcessGroups.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <poll.h>
#include <sys/wait.h>

namespace platform {

namespace {

static_assert(std::atomic<pid_t>::is_always_lock_free, "the table is read inside a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set inside a signal handler");

// Process-wide: a signal handler can reach nothing else. 0 is a free slot.
std::array<std::atomic<pid_t>, RunningProcessGroups::capacity> groups{};
std::atomic<bool> ending{false};

// How often the groups are looked at while they end.
constexpr int pollStepMs = 10;
// How long groups sent SIGKILL are given to go.
constexpr int afterKillMs = 500;

long long nowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Whether nothing is left of `group`; reaps its leader when that is a child
// of this process, since an unreaped leader still counts as a member.
bool isGone(pid_t group)
{
    int status = 0;
    while (::waitpid(group, &status, WNOHANG) < 0 && errno == EINTR) {
    }
    return ::kill(-group, 0) != 0 && errno == ESRCH;
}

// Waits until every group in `pending` (count entries, 0 once gone) is gone
// or `ms` have passed; answers how many are left.
int waitForGroups(pid_t* pending, int count, int ms)
{
    const long long deadline = nowMs() + ms;
    for (;;) {
        int left = 0;
        for (int i = 0; i < count; ++i) {
            if (pending[i] != 0 && isGone(pending[i]))
                pending[i] = 0;
            left += pending[i] != 0 ? 1 : 0;
        }
        if (left == 0 || nowMs() >= deadline)
            return left;
        ::poll(nullptr, 0, pollStepMs);
    }
}

void signalGroups(const pid_t* pending, int count, int signalNumber)
{
    for (int i = 0; i < count; ++i) {
        if (pending[i] != 0)
            ::kill(-pending[i], signalNumber);
    }
}

} // namespace

bool RunningProcessGroups::enlist(pid_t group)
{
    if (group <= 0)
        return false;
    for (std::atomic<pid_t>& slot : groups) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, group))
            return true;
    }
    return false;
}

void RunningProcessGroups::release(pid_t group)
{
    if (group <= 0)
        return;
    for (std::atomic<pid_t>& slot : groups) {
        pid_t expected = group;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

bool RunningProcessGroups::stopping()
{
    return ending.load();
}

void RunningProcessGroups::endAll(int graceMs)
{
    // Set before the table is read: a child enlisted after this reads it
    // looks at the flag before it may start its program (see ProcessRunner).
    ending.store(true);
    pid_t pending[capacity];
    int count = 0;
    for (const std::atomic<pid_t>& slot : groups) {
        if (const pid_t group = slot.load(); group > 0)
            pending[count++] = group;
    }
    signalGroups(pending, count, SIGTERM);
    signalGroups(pending, count, SIGCONT);
    if (waitForGroups(pending, count, graceMs) == 0)
        return;
    signalGroups(pending, count, SIGKILL);
    waitForGroups(pending, count, afterKillMs);
}

} // namespace platform
