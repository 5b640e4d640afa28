#pragma once

#include "platform/core/Value.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

// The hash index of a large Dictionary's keys: one 4-byte slot per place
// (the entry's position + 1, or 0 for none), open addressing with linear
// probing, at most half full. A file database's two tables of 100,000 keys
// each take 1 MB of index this way; a QHash of key to position took 4 MB.
//
// A slot also keeps 8 bits of its key's hash beside a 24-bit position, so
// that a probe passes the other keys of its run without reading them: in a
// table of a folder's names, which mostly share their length and their
// first and last letters, each key read is two cache misses (the entry,
// then its characters), and a walk of a large folder is bound by them. A
// table of more entries than 24 bits number keeps whole positions and
// reads every key it meets.
//
// The keys are mostly file names, which whoever fills a folder chooses. The
// hash is seeded, by default with a value drawn once per process, so that
// names crafted to share a slot in one process spread in the next, and a
// folder of them cannot make every lookup walk all of its keys.
class DictionaryKeyIndex {
public:
    using Entries = std::vector<Dictionary::Entry>;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Tables up to this many entries keep 8 bits of each key's hash.
    static constexpr std::size_t maxTaggedEntries = (std::size_t(1) << 24) - 1;

    // An empty index hashing with `seed`; `taggedEntries` (at most
    // maxTaggedEntries) lets a test move the size past which slots keep
    // whole positions, and narrow the tagged ones' positions to match.
    explicit DictionaryKeyIndex(std::uint64_t seed = processSeed(), std::size_t taggedEntries = maxTaggedEntries);

    // The seed of this process's indexes (processHashSeed()).
    static std::uint64_t processSeed();
    // The hash of `key` under `seed`; the index takes its low bits.
    static std::size_t hash(QStringView key, std::uint64_t seed);
    // Whether two keys are equal, as QString's == tells. Keys a reader
    // shared, or the program's own literals, are found by their characters'
    // address without reading them; keys of one length that differ mostly
    // differ in their first or last unit, which is read before the rest.
    static bool sameKey(const QString& a, const QString& b)
    {
        const qsizetype size = a.size();
        if (size != b.size())
            return false;
        const QChar* x = a.constData();
        const QChar* y = b.constData();
        if (x == y || size == 0)
            return true;
        return x[0] == y[0] && x[size - 1] == y[size - 1]
               && std::memcmp(x, y, static_cast<std::size_t>(size) * sizeof(QChar)) == 0;
    }

    // Indexes all of `entries` afresh; answers whether a key stands twice
    // among them (a lookup then finds the first), found on the way at the
    // cost of comparing the keys that meet in a slot.
    bool rebuild(const Entries& entries);
    // Indexes the last of `entries`, just appended.
    void appended(const Entries& entries);
    // Forgets the entry at `position`, about to be erased from `entries`:
    // the entries after it move down a place. Cheaper than a rebuild (no key
    // is hashed but the few probed), yet it still visits every slot.
    void erasing(const Entries& entries, std::size_t position);
    // The position of `key` in `entries`, or npos.
    std::size_t find(const Entries& entries, const QString& key) const;

    // Where a lookup ended: the key's position, or npos and the free slot
    // that an append of the key would take.
    struct Probe {
        std::size_t position = npos;
        std::size_t freeSlot = 0;
        std::uint32_t tag = 0; // the key's bits kept beside its position
    };
    // As find(), keeping the free slot, so that a key found absent and then
    // appended is hashed once rather than twice.
    Probe probe(const Entries& entries, const QString& key) const;
    // Indexes the last of `entries`, just appended after `absent` (a probe
    // of its key, with no change in between) found it missing.
    void appendedAt(const Entries& entries, const Probe& absent);
    // How many slots a lookup of `key` visits, the one that ends it included:
    // what a crowded slot costs, for tests of the layout.
    std::size_t probes(const Entries& entries, const QString& key) const;

private:
    std::size_t home(QStringView key) const;
    // The slot's bits that tell a key's hash, when slots keep them (else 0).
    std::uint32_t tagOf(std::size_t hash) const;
    // The entry position + 1 a slot holds.
    std::uint32_t heldOf(std::uint32_t slot) const { return slot & positionMask_; }
    // Slots keep whole positions from now on when `entries` outgrew tags.
    bool outgrewTags(const Entries& entries) const
    {
        return positionMask_ != ~std::uint32_t(0) && entries.size() > taggedEntries_;
    }
    // Answers whether the key at `position` met an equal one on the way.
    bool place(const Entries& entries, std::size_t position);

    std::uint64_t seed_;
    std::size_t taggedEntries_;
    // Of a slot, the bits of the position + 1, as many as taggedEntries_
    // needs; the 8 above them hold the tag.
    int positionBits_;
    std::uint32_t positionMask_;
    std::vector<std::uint32_t> slots_;
};

} // namespace platform
