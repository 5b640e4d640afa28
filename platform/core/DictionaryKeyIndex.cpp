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
