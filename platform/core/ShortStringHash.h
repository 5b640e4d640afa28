#pragma once

#include <QString>

#include <cstddef>

namespace platform {

// A hash for the short, fixed keys of lookup tables (attribute names, keys
// of a condition) asked for once or several times per file: FNV-1a over the
// UTF-16 units, a fraction of the cost of QHash's seeded hash for such
// keys. The tables are built by the program, not from outside input, so a
// hash that can be flooded does no harm. For std::unordered_map.
struct ShortStringHash {
    std::size_t operator()(const QString& key) const noexcept
    {
        std::size_t hash = 14695981039346656037ull;
        for (const QChar unit : key)
            hash = (hash ^ unit.unicode()) * 1099511628211ull;
        return hash;
    }
};

} // namespace platform
