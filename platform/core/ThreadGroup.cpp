/*
 * Runs work on threads that the group keeps and later joins. start() launches a thread, lists it
 * under mutex_ and joins those whose finished flag is set; joinAll() empties the list in rounds
 * until it finds nothing there. Joining happens outside the lock, so threads of the group can call
 * start() meanwhile.
 */
#include "platform/core/ThreadGroup.h"

#include <algorithm>

namespace platform {

std::thread::id ThreadGroup::start(std::function<void()> work)
{
    std::vector<Member> ended;
    auto finished = std::make_shared<std::atomic_bool>(false);
    std::thread thread([work = std::move(work), finished] {
        work();
        // Set after the work returns, so start() joins no thread still busy with it, its own
        // caller included.
        finished->store(true);
    });
    const std::thread::id id = thread.get_id();
    {
        const std::lock_guard lock(mutex_);
        const auto done = std::stable_partition(members_.begin(), members_.end(),
                                                [](const Member& member) { return !member.finished->load(); });
        std::move(done, members_.end(), std::back_inserter(ended));
        members_.erase(done, members_.end());
        members_.push_back({std::move(thread), std::move(finished)});
    }
    // Past its last step already, or about to be: joining returns at once.
    for (Member& member : ended)
        member.thread.join();
    return id;
}

void ThreadGroup::joinAll()
{
    for (;;) {
        std::vector<Member> running;
        {
            const std::lock_guard lock(mutex_);
            running.swap(members_);
        }
        if (running.empty())
            return;
        // Outside the lock: a thread being joined may still start another.
        for (Member& member : running)
            member.thread.join();
    }
}

std::size_t ThreadGroup::size() const
{
    const std::lock_guard lock(mutex_);
    return members_.size();
}

} // namespace platform
