#include "platform/core/DictionaryKeyIndex.h"

#include <bit>

namespace platform {

void DictionaryKeyIndex::rebuild(const Entries& entries)
{
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(64, entries.size() * 2));
    slots_.assign(wanted, 0);
    for (std::size_t i = 0; i < entries.size(); ++i)
        place(entries, i);
}

void DictionaryKeyIndex::appended(const Entries& entries)
{
    if (entries.size() * 2 > slots_.size())
        rebuild(entries);
    else
        place(entries, entries.size() - 1);
}

void DictionaryKeyIndex::erasing(const Entries& entries, std::size_t position)
{
    const std::size_t mask = slots_.size() - 1;
    const auto held = static_cast<std::uint32_t>(position + 1);
    std::size_t hole = qHash(entries[position].first) & mask;
    while (slots_[hole] != held)
        hole = (hole + 1) & mask;
    // Linear probing keeps no tombstones: each later entry of the run that
    // would no longer be reached past the hole moves back into it.
    for (std::size_t next = (hole + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
        const std::size_t home = qHash(entries[slots_[next] - 1].first) & mask;
        const bool reachable = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (reachable)
            continue;
        slots_[hole] = slots_[next];
        hole = next;
    }
    slots_[hole] = 0;
    for (std::uint32_t& slot : slots_) {
        if (slot > held)
            --slot;
    }
}

std::size_t DictionaryKeyIndex::find(const Entries& entries, const QString& key) const
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = qHash(key) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = slots_[slot];
        if (held == 0)
            return npos;
        if (entries[held - 1].first == key)
            return held - 1;
    }
}

void DictionaryKeyIndex::place(const Entries& entries, std::size_t position)
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = qHash(entries[position].first) & mask;
    while (slots_[slot] != 0)
        slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(position + 1);
}

} // namespace platform
