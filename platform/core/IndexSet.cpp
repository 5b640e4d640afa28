#include "platform/core/IndexSet.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <mutex>

namespace platform {

namespace {

using Index = IndexSet::Index;

const QString rangeCountKey = QStringLiteral("NSRangeCount");
const QString locationKey = QStringLiteral("NSLocation");
const QString lengthKey = QStringLiteral("NSLength");
const QString rangeDataKey = QStringLiteral("NSRangeData");

void appendVarint(QByteArray* data, Index value)
{
    do {
        const char group = static_cast<char>(value & 0x7f);
        value >>= 7;
        data->append(value ? static_cast<char>(group | 0x80) : group);
    } while (value);
}

// Reads one varint at *pos; false when the data ends inside it or it overflows 64 bits.
bool readVarint(const QByteArray& data, qsizetype* pos, Index* value)
{
    Index result = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (*pos >= data.size())
            return false;
        const auto byte = static_cast<unsigned char>(data[(*pos)++]);
        const Index group = byte & 0x7f;
        if (shift == 63 && group > 1)
            return false;
        result |= group << shift;
        if (!(byte & 0x80)) {
            *value = result;
            return true;
        }
    }
    return false;
}

Error corrupt(const QString& why)
{
    return Error{QString::fromLatin1(keyedarchive::errorDomain), keyedarchive::errorCodeCorrupt,
        QStringLiteral("Index set archive is damaged: ") + why};
}

} // namespace

void IndexSet::registerClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ClassRegistry::add<IndexSet>();
        ClassRegistry::registerAlias(QStringLiteral("NSMutableIndexSet"), archivedClassName());
    });
}

IndexSet::IndexSet(std::initializer_list<Index> indexes)
    : IndexSet(std::vector<Index>(indexes))
{
}

IndexSet::IndexSet(const std::vector<Index>& indexes)
{
    for (Index i : indexes)
        if (i <= maxIndex)
            insertRange(i, 1);
}

IndexSet IndexSet::withRange(Index location, Index length)
{
    IndexSet set;
    if (length > 0 && location <= maxIndex && length - 1 <= maxIndex - location)
        set.insertRange(location, length);
    return set;
}

// Merges [location, location + length) into the sorted ranges, joining any it
// overlaps or touches. Callers guarantee length > 0 and no overflow.
void IndexSet::insertRange(Index location, Index length)
{
    Index first = location;
    Index last = location + length - 1;
    auto it = std::lower_bound(ranges_.begin(), ranges_.end(), first,
        [](const Range& r, Index value) { return value > 0 && r.last() < value - 1; });
    auto end = it;
    // Join every range that overlaps [first, last] or begins right after it.
    while (end != ranges_.end() && (end->location <= last || end->location - 1 == last)) {
        first = std::min(first, end->location);
        last = std::max(last, end->last());
        ++end;
    }
    it = ranges_.erase(it, end);
    ranges_.insert(it, Range{first, last - first + 1});
}

IndexSet::Index IndexSet::count() const
{
    Index total = 0;
    for (const Range& r : ranges_)
        total = total > maxIndex - r.length ? maxIndex : total + r.length;
    return total;
}

bool IndexSet::contains(Index index) const
{
    auto it = std::lower_bound(
        ranges_.begin(), ranges_.end(), index, [](const Range& r, Index value) { return r.last() < value; });
    return it != ranges_.end() && it->location <= index;
}

std::optional<IndexSet::Index> IndexSet::firstIndex() const
{
    if (ranges_.empty())
        return std::nullopt;
    return ranges_.front().location;
}

std::optional<IndexSet::Index> IndexSet::lastIndex() const
{
    if (ranges_.empty())
        return std::nullopt;
    return ranges_.back().last();
}

std::optional<IndexSet::Index> IndexSet::indexGreaterThan(Index index) const
{
    if (index == maxIndex)
        return std::nullopt;
    auto it = std::lower_bound(
        ranges_.begin(), ranges_.end(), index + 1, [](const Range& r, Index value) { return r.last() < value; });
    if (it == ranges_.end())
        return std::nullopt;
    return std::max(it->location, index + 1);
}

std::optional<IndexSet::Index> IndexSet::indexGreaterThanWrapped(Index index) const
{
    if (std::optional<Index> next = indexGreaterThan(index))
        return next;
    return firstIndex();
}

IndexSet IndexSet::intersectedWith(Index first, Index last) const
{
    IndexSet result;
    for (const Range& r : ranges_) {
        const Index from = std::max(first, r.location);
        const Index to = std::min(last, r.last());
        if (from <= to)
            result.ranges_.push_back(Range{from, to - from + 1});
    }
    return result;
}

std::vector<IndexSet::Index> IndexSet::indexes() const
{
    std::vector<Index> result;
    for (const Range& r : ranges_)
        for (Index i = r.location;; ++i) {
            result.push_back(i);
            if (i == r.last())
                break;
        }
    return result;
}

std::uint64_t IndexSet::maskWithStartIndex(Index start) const
{
    std::uint64_t mask = 0;
    for (const Range& r : ranges_) {
        const Index from = std::max(r.location, start);
        for (Index i = from; i <= r.last() && i - start < 64; ++i)
            mask |= std::uint64_t{1} << (i - start);
    }
    return mask;
}

QString IndexSet::indexesDescription() const
{
    QStringList parts;
    for (const Range& r : ranges_)
        parts << (r.length == 1 ? QString::number(r.location)
                                : QString::number(r.location) + QLatin1Char('-') + QString::number(r.last()));
    return parts.join(QStringLiteral(", "));
}

bool IndexSet::isEqual(const Object& other) const
{
    const auto* set = dynamic_cast<const IndexSet*>(&other);
    return set && *set == *this;
}

std::size_t IndexSet::hash() const
{
    std::size_t h = ranges_.size();
    for (const Range& r : ranges_)
        h = h * 31 + std::hash<Index>{}(r.location) * 17 + std::hash<Index>{}(r.length);
    return h;
}

void IndexSet::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeInteger(rangeCountKey, static_cast<qint64>(ranges_.size()));
    if (ranges_.size() == 1) {
        coder.encodeInteger(locationKey, static_cast<qint64>(ranges_.front().location));
        coder.encodeInteger(lengthKey, static_cast<qint64>(ranges_.front().length));
    } else if (ranges_.size() > 1) {
        QByteArray data;
        for (const Range& r : ranges_) {
            appendVarint(&data, r.location);
            appendVarint(&data, r.length);
        }
        coder.encodeObject(rangeDataKey, Value(data));
    }
}

bool IndexSet::initWithCoder(KeyedUnarchiver& coder)
{
    ranges_.clear();
    const qint64 rangeCount = coder.decodeInteger(rangeCountKey);
    if (rangeCount < 0) {
        coder.failWithError(corrupt(QStringLiteral("negative range count")));
        return false;
    }
    if (rangeCount == 0)
        return true;
    std::vector<Range> read;
    if (rangeCount == 1) {
        const qint64 location = coder.decodeInteger(locationKey);
        const qint64 length = coder.decodeInteger(lengthKey);
        if (location < 0 || length < 0) {
            coder.failWithError(corrupt(QStringLiteral("negative location or length")));
            return false;
        }
        read.push_back(Range{static_cast<Index>(location), static_cast<Index>(length)});
    } else {
        const QByteArray data = coder.decodeObject(rangeDataKey).toData();
        // Each range takes at least two bytes, which bounds the count by the data we hold.
        if (rangeCount > data.size() / 2) {
            coder.failWithError(corrupt(QStringLiteral("range data shorter than its range count")));
            return false;
        }
        qsizetype pos = 0;
        for (qint64 i = 0; i < rangeCount; ++i) {
            Range r;
            if (!readVarint(data, &pos, &r.location) || !readVarint(data, &pos, &r.length)) {
                coder.failWithError(corrupt(QStringLiteral("unreadable range data")));
                return false;
            }
            read.push_back(r);
        }
    }
    for (const Range& r : read) {
        if (r.length == 0)
            continue;
        if (r.location > maxIndex || r.length - 1 > maxIndex - r.location) {
            coder.failWithError(corrupt(QStringLiteral("range beyond the largest index")));
            return false;
        }
        insertRange(r.location, r.length);
    }
    return true;
}

} // namespace platform
