#pragma once

#include "platform/core/Clock.h"

#include <QHash>
#include <QString>

#include <optional>

namespace platform {

// Values kept under a key for a number of seconds of the clock it was given
// (so tests move time instead of waiting). Storing a key again restarts its
// time. An owner shares it among those who should see each other's values;
// it is not locked: one thread uses it.
template <typename T>
class ExpiringCache {
public:
    explicit ExpiringCache(const Clock& clock = Clock::current()) : clock_(&clock) {}

    void store(const QString& key, T value, double seconds)
    {
        entries_.insert(key, {std::move(value), clock_->now().timeIntervalSinceReferenceDate() + seconds});
    }
    // None when the key was never stored or its time is up (then it is forgotten).
    std::optional<T> value(const QString& key)
    {
        const auto found = entries_.find(key);
        if (found == entries_.end())
            return std::nullopt;
        if (clock_->now().timeIntervalSinceReferenceDate() >= found->expiry) {
            entries_.erase(found);
            return std::nullopt;
        }
        return found->value;
    }
    void remove(const QString& key) { entries_.remove(key); }

private:
    struct Entry {
        T value;
        double expiry;
    };
    const Clock* clock_;
    QHash<QString, Entry> entries_;
};

} // namespace platform
