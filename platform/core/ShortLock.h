#pragma once

#include <atomic>
#include <thread>

namespace platform {

// A lock for critical sections of a few instructions (a reference copied or
// swapped), taken far more often than it is contended: taking and leaving it
// is one atomic instruction each, where a mutex costs two library calls. A
// thread that finds it taken yields until it is free, so nothing slow (an
// allocation's release, a system call) may happen while it is held.
// Works with std::lock_guard and std::scoped_lock.
class ShortLock {
public:
    void lock() noexcept
    {
        while (taken_.test_and_set(std::memory_order_acquire)) {
            while (taken_.test(std::memory_order_relaxed))
                std::this_thread::yield();
        }
    }
    void unlock() noexcept { taken_.clear(std::memory_order_release); }

private:
    std::atomic_flag taken_;
};

} // namespace platform
