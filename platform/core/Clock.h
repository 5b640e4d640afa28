#pragma once

#include "platform/core/Date.h"

#include <atomic>

namespace platform {

// Where all code reads "now". The process uses the system clock unless a test
// installs another one with ScopedClock, so no test needs to sleep.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;

    // The clock in effect for the process.
    static const Clock& current();
    static Date currentDate() { return current().now(); }

private:
    friend class ScopedClock;
    static std::atomic<const Clock*> installed_;
};

class SystemClock final : public Clock {
public:
    Date now() const override;
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = Date(0.0)) : now_(start.timeIntervalSinceReferenceDate()) {}
    Date now() const override { return Date(now_.load()); }
    void setNow(Date date) { now_.store(date.timeIntervalSinceReferenceDate()); }
    void advance(double seconds) { now_.store(now_.load() + seconds); }

private:
    std::atomic<double> now_;
};

// Installs `clock` as the process clock for the lifetime of this object and
// restores the previous one afterwards.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock) : previous_(Clock::installed_.exchange(&clock)) {}
    ~ScopedClock() { Clock::installed_.store(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* previous_;
};

} // namespace platform
