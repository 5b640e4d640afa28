#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Threads that their owner joins before it goes, instead of leaving them
// detached: a detached thread may still be writing through its last steps
// (a queued call, a lock it takes) while the objects it reaches, or the
// application itself, are being destroyed. Work started by a thread of the
// group (a size walk started while rows are gathered) may join the group at
// any time; joinAll() waits for that too. Threads that finished are joined
// as new ones start, so a long-lived group does not pile them up.
//
// The group only waits: telling the work to stop early is the owner's job
// (a cancellation flag the work checks), done before joinAll().
class ThreadGroup {
public:
    ThreadGroup() = default;
    ~ThreadGroup() { joinAll(); }
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Runs `work` on a new thread of the group; answers that thread's id.
    std::thread::id start(std::function<void()> work);
    // Waits until every thread of the group, and any they started, has ended.
    // Never called from a thread of the group.
    void joinAll();
    // Threads started and not joined yet.
    std::size_t size() const;

private:
    struct Member {
        std::thread thread;
        std::shared_ptr<std::atomic_bool> finished;
    };

    mutable std::mutex mutex_;
    std::vector<Member> members_;
};

} // namespace platform
