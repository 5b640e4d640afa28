#pragma once

#include "platform/core/Value.h"

#include <cstdint>
#include <vector>

namespace platform {

// The hash index of a large Dictionary's keys: one 4-byte slot per place
// (the entry's position + 1, or 0 for none), open addressing with linear
// probing, at most half full. A file database's two tables of 100,000 keys
// each take 1 MB of index this way; a QHash of key to position took 4 MB.
class DictionaryKeyIndex {
public:
    using Entries = std::vector<Dictionary::Entry>;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Indexes all of `entries` afresh.
    void rebuild(const Entries& entries);
    // Indexes the last of `entries`, just appended.
    void appended(const Entries& entries);
    // Forgets the entry at `position`, about to be erased from `entries`:
    // the entries after it move down a place. Cheaper than a rebuild (no key
    // is hashed but the few probed), yet it still visits every slot.
    void erasing(const Entries& entries, std::size_t position);
    // The position of `key` in `entries`, or npos.
    std::size_t find(const Entries& entries, const QString& key) const;

private:
    void place(const Entries& entries, std::size_t position);

    std::vector<std::uint32_t> slots_;
};

} // namespace platform
