#include "platform/core/BinaryPropertyListCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr quint64 headerSize = 8;
constexpr quint64 trailerSize = 32;

quint64 bigEndian(const uchar* p, quint64 bytes)
{
    quint64 value = 0;
    for (quint64 i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

class Checker {
public:
    Checker(const QByteArray& data, int maxDepth)
        : d_(reinterpret_cast<const uchar*>(data.constData())), size_(static_cast<quint64>(data.size())),
          maxDepth_(maxDepth)
    {
    }

    bool run()
    {
        if (!readTrailer())
            return false;
        state_.assign(objectCount_, Unseen);
        height_.assign(objectCount_, 0);
        expanded_.assign(objectCount_, 0);
        return visit(top_, 1);
    }

    QString failure;

private:
    enum State : quint8 { Unseen, OnPath, Done };

    bool fail(const QString& message)
    {
        failure = message;
        return false;
    }

    bool readTrailer()
    {
        if (size_ < headerSize + 2 + trailerSize || std::memcmp(d_, "bplist00", headerSize) != 0)
            return fail(QStringLiteral("too short or without the bplist00 header"));
        const uchar* t = d_ + size_ - trailerSize;
        offsetSize_ = t[6];
        refSize_ = t[7];
        objectCount_ = bigEndian(t + 8, 8);
        top_ = bigEndian(t + 16, 8);
        tableOffset_ = bigEndian(t + 24, 8);
        const quint64 tableEnd = size_ - trailerSize;
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return fail(QStringLiteral("invalid offset or reference size in the trailer"));
        if (tableOffset_ <= headerSize || tableOffset_ >= tableEnd || objectCount_ == 0 || top_ >= objectCount_
            || objectCount_ > (tableEnd - tableOffset_) / offsetSize_)
            return fail(QStringLiteral("the offset table lies outside the data"));
        return true;
    }

    bool objectOffset(quint64 index, quint64* offset)
    {
        *offset = bigEndian(d_ + tableOffset_ + index * offsetSize_, offsetSize_);
        if (*offset < headerSize || *offset >= tableOffset_)
            return fail(QStringLiteral("object %1 lies outside the data").arg(index));
        return true;
    }

    // The length field of the object at `offset` (its low nibble, or the
    // integer after it) and where the object's contents start.
    bool lengthField(quint64 offset, quint64* length, quint64* contents)
    {
        quint64 position = offset + 1;
        *length = d_[offset] & 0x0F;
        if (*length == 0x0F) {
            if (position >= tableOffset_ || (d_[position] >> 4) != 0x1 || (d_[position] & 0x0F) > 3)
                return fail(QStringLiteral("invalid length at offset %1").arg(offset));
            const quint64 bytes = quint64(1) << (d_[position] & 0x0F);
            if (position + 1 + bytes > tableOffset_)
                return fail(QStringLiteral("length beyond the data at offset %1").arg(offset));
            *length = bigEndian(d_ + position + 1, bytes);
            position += 1 + bytes;
        }
        *contents = position;
        return true;
    }

    // Where the references of the container at `offset` start and how many
    // there are (keys, then values); `container` false for a scalar.
    bool references(quint64 offset, bool* container, quint64* first, quint64* count)
    {
        const int kind = d_[offset] >> 4;
        *container = kind == 0xA || kind == 0xC || kind == 0xD;
        *count = 0;
        quint64 length = 0;
        if (!*container)
            return true;
        if (!lengthField(offset, &length, first))
            return false;
        const quint64 available = (tableOffset_ - *first) / refSize_;
        if (length > available || (kind == 0xD && length * 2 > available))
            return fail(QStringLiteral("container references beyond the data at offset %1").arg(offset));
        *count = kind == 0xD ? length * 2 : length;
        return true;
    }

    // Keys must be strings without U+0000: libplist aborts on such a key.
    bool checkKey(quint64 index)
    {
        quint64 offset = 0, length = 0, contents = 0;
        if (!objectOffset(index, &offset))
            return false;
        const int kind = d_[offset] >> 4;
        if ((kind != 0x5 && kind != 0x6) || !lengthField(offset, &length, &contents))
            return fail(QStringLiteral("a dictionary key is not a string"));
        const quint64 unit = kind == 0x6 ? 2 : 1;
        if (length > (tableOffset_ - contents) / unit)
            return fail(QStringLiteral("a dictionary key lies beyond the data"));
        for (quint64 i = 0; i < length; ++i) {
            const uchar* c = d_ + contents + i * unit;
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
        if (state_[index] == Done) {
            if (height_[index] > 0 && level + height_[index] - 1 > maxDepth_)
                return fail(QStringLiteral("nested deeper than %1 levels").arg(maxDepth_));
            return true;
        }
        quint64 offset = 0, first = 0, count = 0;
        bool container = false;
        if (!objectOffset(index, &offset) || !references(offset, &container, &first, &count))
            return false;
        if (container && level > maxDepth_)
            return fail(QStringLiteral("nested deeper than %1 levels").arg(maxDepth_));
        const bool isDictionary = container && (d_[offset] >> 4) == 0xD;
        state_[index] = OnPath;
        int childHeight = 0;
        quint64 total = 1;
        for (quint64 i = 0; i < count; ++i) {
            const quint64 child = bigEndian(d_ + first + i * refSize_, refSize_);
            if (child >= objectCount_)
                return fail(QStringLiteral("reference %1 out of range").arg(child));
            if (isDictionary && i < count / 2 && !checkKey(child))
                return false;
            if (!visit(child, level + 1))
                return false;
            childHeight = std::max(childHeight, height_[child]);
            total += expanded_[child];
            if (total > size_)
                return fail(QStringLiteral("shared containers expand beyond the size of the data"));
        }
        state_[index] = Done;
        height_[index] = container ? childHeight + 1 : 0;
        expanded_[index] = total;
        return true;
    }

    const uchar* d_;
    quint64 size_;
    int maxDepth_;
    quint64 offsetSize_ = 0, refSize_ = 0, objectCount_ = 0, top_ = 0, tableOffset_ = 0;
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
                             QStringLiteral("Malformed binary property list: ") + checker.failure});
}

} // namespace platform
