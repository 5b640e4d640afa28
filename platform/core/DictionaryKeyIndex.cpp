#include "platform/core/DictionaryKeyIndex.h"

#include <bit>
#include <cstring>

namespace platform {

namespace {

// The keys are file names, file identifiers and the database's own keys,
// not chosen to collide. Qt's hash with no seed is SipHash, several times
// the cost per byte of this multiply-and-mix over the key's UTF-16 units
// eight bytes at a time, which spreads such keys as well; a lookup of a
// name in a table of 100,000 pays for the hash more than for the probe.
std::size_t keyHash(QStringView key)
{
    constexpr std::uint64_t multiplier = 0xFF51AFD7ED558CCDull;
    const char* bytes = reinterpret_cast<const char*>(key.utf16());
    std::size_t left = std::size_t(key.size()) * sizeof(char16_t);
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ left;
    for (; left >= sizeof(std::uint64_t); left -= sizeof(std::uint64_t), bytes += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 32;
    }
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, left);
        hash = (hash ^ word) * multiplier;
    }
    // The probe takes the low bits: every bit of the key reaches them.
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return static_cast<std::size_t>(hash);
}

} // namespace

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
    std::size_t hole = keyHash(entries[position].first) & mask;
    while (slots_[hole] != held)
        hole = (hole + 1) & mask;
    // Linear probing keeps no tombstones: each later entry of the run that
    // would no longer be reached past the hole moves back into it.
    for (std::size_t next = (hole + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
        const std::size_t home = keyHash(entries[slots_[next] - 1].first) & mask;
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
    for (std::size_t slot = keyHash(key) & mask;; slot = (slot + 1) & mask) {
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
    std::size_t slot = keyHash(entries[position].first) & mask;
    while (slots_[slot] != 0)
        slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(position + 1);
}

} // namespace platform
