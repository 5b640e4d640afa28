#pragma once

#include "platform/core/Error.h"
#include "platform/core/Object.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace platform {

// An immutable set of unsigned indexes up to maxIndex (the platform's limit:
// archives store indexes as signed 64-bit numbers and keep the largest one
// for "not found"), kept as sorted, disjoint, non-touching ranges, so that
// "every index from 1 to 31" costs one range. It archives as
// the platform's index set: NSRangeCount, then NSLocation and NSLength for a
// single range or NSRangeData (each range as two base-128 varints, low group
// first) for several.
class IndexSet final : public Object {
public:
    using Index = std::uint64_t;
    struct Range {
        Index location = 0;
        Index length = 0; // never 0 inside a set
        Index last() const { return location + length - 1; }
        bool operator==(const Range&) const = default;
    };

    static constexpr Index maxIndex = std::uint64_t{0x7ffffffffffffffe};

    static QString archivedClassName() { return QStringLiteral("NSIndexSet"); }
    // Registers the class (and its mutable spelling as an alias); calling it again does nothing.
    static void registerClass();

    IndexSet() = default;
    // Indexes beyond maxIndex are left out.
    IndexSet(std::initializer_list<Index> indexes);
    explicit IndexSet(const std::vector<Index>& indexes);
    // Indexes location ... location + length - 1; an empty range or one
    // beyond maxIndex gives an empty set.
    static IndexSet withRange(Index location, Index length);

    bool isEmpty() const { return ranges_.empty(); }
    Index count() const;
    bool contains(Index index) const;
    std::optional<Index> firstIndex() const;
    std::optional<Index> lastIndex() const;
    // The smallest index greater than `index`, if any.
    std::optional<Index> indexGreaterThan(Index index) const;
    // The smallest index greater than `index`, else the first index: stepping
    // through the set in a circle. Nothing for the empty set.
    std::optional<Index> indexGreaterThanWrapped(Index index) const;
    // The indexes of this set that lie in [first, last].
    IndexSet intersectedWith(Index first, Index last) const;
    const std::vector<Range>& ranges() const { return ranges_; }
    // Every index in ascending order; only for sets known to be small.
    std::vector<Index> indexes() const;

    // Bit (i - start) set for every index i >= start that fits in 64 bits.
    std::uint64_t maskWithStartIndex(Index start) const;
    // "1-5, 7": runs of adjacent indexes as "first-last", joined with ", "; "" when empty.
    QString indexesDescription() const;

    QString className() const override { return archivedClassName(); }
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    QString description() const override { return QLatin1Char('(') + indexesDescription() + QLatin1Char(')'); }

    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

    bool operator==(const IndexSet& other) const { return ranges_ == other.ranges_; }

private:
    void insertRange(Index location, Index length);
    std::vector<Range> ranges_;
};

} // namespace platform
