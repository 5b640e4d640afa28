/*
 * Walks the object graph of a binary property list depth first from its top object and stops at
 * the first fault. Three arrays indexed by object number remember what a finished object was found
 * to be, so a shared object is walked once and later references to it are answered from the
 * arrays. The trailer has to be read first, as it supplies the object count, the reference width
 * and the table bounds the walk relies on. The fault's text stays in the layout object, from which
 * check() builds its error.
 */
#include "platform/core/BinaryPropertyListCheck.h"

#include "platform/core/BinaryPropertyListLayout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

class Checker {
public:
    Checker(const QByteArray& data, int maxDepth) : list_(data), maxDepth_(maxDepth) {}

    bool run()
    {
        if (!list_.readTrailer())
            return false;
        // readTrailer() has limited objectCount to what the offset table can hold, so these arrays
        // stay in proportion to the data whatever the trailer claims.
        state_.assign(list_.objectCount, Unseen);
        height_.assign(list_.objectCount, 0);
        expanded_.assign(list_.objectCount, 0);
        return visit(list_.top, 1);
    }

    const QString& failure() const { return list_.failure; }

private:
    enum State : quint8 { Unseen, OnPath, Done };

    bool fail(const QString& message) { return list_.fail(message); }

    // Where the references of the container at `offset` start and how many
    // there are (keys, then values); `container` false for a scalar.
    bool references(quint64 offset, bool* container, quint64* first, quint64* count)
    {
        const int kind = *list_.at(offset) >> 4;
        *container = kind == 0xA || kind == 0xC || kind == 0xD;
        *count = 0;
        quint64 length = 0;
        if (!*container)
            return true;
        if (!list_.lengthField(offset, &length, first))
            return false;
        // lengthField() leaves first at or before tableOffset, so the subtraction cannot wrap. The
        // plain length is compared first because doubling a huge one could overflow and pass. With
        // 10 references available, a dictionary of 5 entries fits and one of 6 does not.
        const quint64 available = (list_.tableOffset - *first) / list_.refSize;
        if (length > available || (kind == 0xD && length * 2 > available))
            return fail(QStringLiteral("container references beyond the data at offset %1").arg(offset));
        *count = kind == 0xD ? length * 2 : length;
        return true;
    }

    // Keys must be strings without U+0000 (see the header).
    bool checkKey(quint64 index)
    {
        quint64 offset = 0, length = 0, contents = 0;
        if (!list_.objectOffset(index, &offset))
            return false;
        const int kind = *list_.at(offset) >> 4;
        if ((kind != 0x5 && kind != 0x6) || !list_.lengthField(offset, &length, &contents))
            return fail(QStringLiteral("a dictionary key is not a string"));
        const quint64 unit = kind == 0x6 ? 2 : 1;
        if (!list_.fits(contents, length, unit))
            return fail(QStringLiteral("a dictionary key lies beyond the data"));
        for (quint64 i = 0; i < length; ++i) {
            const uchar* c = list_.at(contents + i * unit);
            if (c[0] == 0 && (unit == 1 || c[1] == 0))
                return fail(QStringLiteral("a dictionary key holds U+0000"));
        }
        return true;
    }

    // `level` is the nesting level the object would have as a container.
    bool visit(quint64 index, int level)
    {
        if (state_[index] == OnPath)
            return fail(QStringLiteral("a container holds itself"));
        // height_ counts the container levels from this object down, itself included. One of
        // height 3 met again at level 5 reaches level 7 (5 + 3 - 1), so a limit of 6 rejects it
        // even if its first place was shallow enough.
        if (state_[index] == Done) {
            if (height_[index] > 0 && level + height_[index] - 1 > maxDepth_)
                return fail(QStringLiteral("nested deeper than %1 levels").arg(maxDepth_));
            return true;
        }
        quint64 offset = 0, first = 0, count = 0;
        bool container = false;
        if (!list_.objectOffset(index, &offset) || !references(offset, &container, &first, &count))
            return false;
        if (container && level > maxDepth_)
            return fail(QStringLiteral("nested deeper than %1 levels").arg(maxDepth_));
        const bool isDictionary = container && (*list_.at(offset) >> 4) == 0xD;
        // Must be set before the children are visited: a reference back to this index then meets
        // OnPath instead of recursing without end.
        state_[index] = OnPath;
        int childHeight = 0;
        quint64 total = 1;
        for (quint64 i = 0; i < count; ++i) {
            const quint64 child = list_.reference(first + i * list_.refSize);
            if (child >= list_.objectCount)
                return fail(QStringLiteral("reference %1 out of range").arg(child));
            // Keys fill the first half of the references, so with count 6 the indexes 0 to 2 are
            // keys.
            if (isDictionary && i < count / 2 && !checkKey(child))
                return false;
            if (!visit(child, level + 1))
                return false;
            childHeight = std::max(childHeight, height_[child]);
            total += expanded_[child];
            // Tested after each child, so total is caught before it could wrap. A container
            // referring twice to one scalar expands to 3 values, a container holding that one
            // twice to 7, the next to 15.
            if (total > list_.size())
                return fail(QStringLiteral("shared containers expand beyond the size of the data"));
        }
        state_[index] = Done;
        height_[index] = container ? childHeight + 1 : 0;
        expanded_[index] = total;
        return true;
    }

    BinaryPropertyListLayout list_;
    int maxDepth_;
    std::vector<State> state_;
    std::vector<int> height_;
    std::vector<quint64> expanded_;
};

} // namespace

bool BinaryPropertyListCheck::check(const QByteArray& data, int maxDepth, Error* error)
{
    Checker checker(data, maxDepth);
    if (checker.run())
        return true;
    return fail(error, Error{QStringLiteral("PropertyList"), 2,
                             QStringLiteral("Malformed binary property list: ") + checker.failure()});
}

} // namespace platform
