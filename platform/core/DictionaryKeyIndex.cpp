#include "platform/core/DictionaryKeyIndex.h"

#include "platform/core/ProcessHashSeed.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

DictionaryKeyIndex::DictionaryKeyIndex(std::uint64_t seed, std::size_t taggedEntries)
    : seed_(seed), taggedEntries_(std::min(taggedEntries, maxTaggedEntries)),
      positionBits_(std::bit_width(taggedEntries_)), positionMask_((std::uint32_t(1) << positionBits_) - 1)
{
}

std::uint64_t DictionaryKeyIndex::processSeed()
{
    return processHashSeed();
}

// Qt's seeded hash costs several times as much per byte as this
// multiply-and-mix over the key's UTF-16 units eight bytes at a time, and a
// lookup of a name in a table of 100,000 pays for the hash more than for
// the probe. The seed sets the starting state, so which keys meet in a slot
// depends on every multiplication after it, and it is mixed in again at the
// end so that even a key of no bytes lands by the seed.
std::size_t DictionaryKeyIndex::hash(QStringView key, std::uint64_t seed)
{
    constexpr std::uint64_t multiplier = 0xFF51AFD7ED558CCDull;
    const char* bytes = reinterpret_cast<const char*>(key.utf16());
    std::size_t left = std::size_t(key.size()) * sizeof(char16_t);
    std::uint64_t state = (0x9E3779B97F4A7C15ull ^ seed ^ left) * multiplier;
    state ^= state >> 32;
    for (; left >= sizeof(std::uint64_t); left -= sizeof(std::uint64_t), bytes += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        state = (state ^ word) * multiplier;
        state ^= state >> 32;
    }
    if (left > 0) {
        // The last one to three units, in the low bytes of a word (where a
        // copy of their bytes puts them on a little-endian machine), read by
        // loads of a fixed size: a copy of a varying size loops over bytes.
        std::uint64_t word = 0;
        int shift = 0;
        if (left & sizeof(std::uint32_t)) {
            std::uint32_t four;
            std::memcpy(&four, bytes, sizeof four);
            word = four;
            bytes += sizeof four;
            shift = 32;
        }
        if (left & sizeof(char16_t)) {
            std::uint16_t two;
            std::memcpy(&two, bytes, sizeof two);
            word |= std::uint64_t(two) << shift;
        }
        state = (state ^ word) * multiplier;
    }
    // The probe takes the low bits: every bit of the key reaches them.
    state ^= (state >> 33) + seed;
    state *= 0xC4CEB9FE1A85EC53ull;
    state ^= state >> 33;
    return static_cast<std::size_t>(state);
}

std::size_t DictionaryKeyIndex::home(QStringView key) const
{
    return hash(key, seed_) & (slots_.size() - 1);
}

// The hash's top bits: the slot comes from its low ones, so the two tell
// keys apart independently.
std::uint32_t DictionaryKeyIndex::tagOf(std::size_t hash) const
{
    return static_cast<std::uint32_t>(hash >> (8 * sizeof(std::size_t) - 8)) << positionBits_ & ~positionMask_;
}

bool DictionaryKeyIndex::rebuild(const Entries& entries)
{
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(64, entries.size() * 2));
    slots_.assign(wanted, 0);
    if (entries.size() > taggedEntries_)
        positionMask_ = ~std::uint32_t(0);
    bool repeated = false;
    for (std::size_t i = 0; i < entries.size(); ++i)
        repeated = place(entries, i) || repeated;
    return repeated;
}

void DictionaryKeyIndex::appended(const Entries& entries)
{
    if (entries.size() * 2 > slots_.size() || outgrewTags(entries))
        rebuild(entries);
    else
        place(entries, entries.size() - 1);
}

void DictionaryKeyIndex::erasing(const Entries& entries, std::size_t position)
{
    const std::size_t mask = slots_.size() - 1;
    const auto held = static_cast<std::uint32_t>(position + 1);
    std::size_t hole = home(entries[position].first);
    while (heldOf(slots_[hole]) != held)
        hole = (hole + 1) & mask;
    // Linear probing keeps no tombstones: each later entry of the run that
    // would no longer be reached past the hole moves back into it.
    for (std::size_t next = (hole + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
        const std::size_t start = home(entries[heldOf(slots_[next]) - 1].first);
        const bool reachable = hole <= next ? (start > hole && start <= next) : (start > hole || start <= next);
        if (reachable)
            continue;
        slots_[hole] = slots_[next];
        hole = next;
    }
    slots_[hole] = 0;
    // A later position is at least 2: taking one off never reaches the tag.
    for (std::uint32_t& slot : slots_) {
        if (heldOf(slot) > held)
            --slot;
    }
}

std::size_t DictionaryKeyIndex::find(const Entries& entries, const QString& key) const
{
    return probe(entries, key).position;
}

DictionaryKeyIndex::Probe DictionaryKeyIndex::probe(const Entries& entries, const QString& key) const
{
    const std::size_t mask = slots_.size() - 1;
    const std::size_t hashed = hash(key, seed_);
    const std::uint32_t tag = tagOf(hashed);
    for (std::size_t slot = hashed & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = slots_[slot];
        if (held == 0)
            return {npos, slot, tag};
        if ((held & ~positionMask_) == tag && sameKey(entries[heldOf(held) - 1].first, key))
            return {heldOf(held) - 1, slot, tag};
    }
}

void DictionaryKeyIndex::appendedAt(const Entries& entries, const Probe& absent)
{
    // Growing rehashes every key anyway; otherwise the slot the probe ended
    // at is still free, since nothing was placed since.
    if (entries.size() * 2 > slots_.size() || outgrewTags(entries))
        rebuild(entries);
    else
        slots_[absent.freeSlot] = absent.tag | static_cast<std::uint32_t>(entries.size());
}

std::size_t DictionaryKeyIndex::probes(const Entries& entries, const QString& key) const
{
    const std::size_t mask = slots_.size() - 1;
    const Probe found = probe(entries, key);
    std::size_t visited = 1;
    for (std::size_t slot = home(key); slot != found.freeSlot; slot = (slot + 1) & mask)
        ++visited;
    return visited;
}

bool DictionaryKeyIndex::place(const Entries& entries, std::size_t position)
{
    const std::size_t mask = slots_.size() - 1;
    const QString& key = entries[position].first;
    const std::size_t hashed = hash(key, seed_);
    const std::uint32_t tag = tagOf(hashed);
    bool repeated = false;
    std::size_t slot = hashed & mask;
    while (slots_[slot] != 0) {
        const std::uint32_t held = slots_[slot];
        repeated = repeated || ((held & ~positionMask_) == tag && sameKey(entries[heldOf(held) - 1].first, key));
        slot = (slot + 1) & mask;
    }
    slots_[slot] = tag | static_cast<std::uint32_t>(position + 1);
    return repeated;
}

} // namespace platform
