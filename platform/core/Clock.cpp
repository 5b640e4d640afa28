#include "platform/core/Clock.h"

#include <chrono>

namespace platform {

std::atomic<const Clock*> Clock::installed_{nullptr};

const Clock& Clock::current()
{
    static const SystemClock systemClock;
    const Clock* clock = installed_.load();
    return clock ? *clock : systemClock;
}

Date SystemClock::now() const
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return Date::fromUnixTime(static_cast<double>(sinceEpoch) / 1e6);
}

} // namespace platform
