#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

namespace platform {

// Where the parts of a binary property list lie: its trailer, offset table
// and each object's marker, length and contents. Every answer is checked to
// lie within the data, so that BinaryPropertyListCheck and
// BinaryPropertyListReader never read outside it.
class BinaryPropertyListLayout {
public:
    static constexpr quint64 headerSize = 8;
    static constexpr quint64 trailerSize = 32;

    explicit BinaryPropertyListLayout(const QByteArray& data)
        : d_(reinterpret_cast<const uchar*>(data.constData())), size_(static_cast<quint64>(data.size()))
    {
    }

    static quint64 bigEndian(const uchar* p, quint64 bytes)
    {
        quint64 value = 0;
        for (quint64 i = 0; i < bytes; ++i)
            value = (value << 8) | p[i];
        return value;
    }

    // Reads the trailer; false with `failure` set when it or the offset table
    // it describes does not fit the data.
    bool readTrailer()
    {
        if (size_ < headerSize + 2 + trailerSize || std::memcmp(d_, "bplist00", headerSize) != 0)
            return fail(QStringLiteral("too short or without the bplist00 header"));
        const uchar* t = d_ + size_ - trailerSize;
        offsetSize = t[6];
        refSize = t[7];
        objectCount = bigEndian(t + 8, 8);
        top = bigEndian(t + 16, 8);
        tableOffset = bigEndian(t + 24, 8);
        const quint64 tableEnd = size_ - trailerSize;
        if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
            return fail(QStringLiteral("invalid offset or reference size in the trailer"));
        if (tableOffset <= headerSize || tableOffset >= tableEnd || objectCount == 0 || top >= objectCount
            || objectCount > (tableEnd - tableOffset) / offsetSize)
            return fail(QStringLiteral("the offset table lies outside the data"));
        return true;
    }

    bool objectOffset(quint64 index, quint64* offset)
    {
        *offset = bigEndian(d_ + tableOffset + index * offsetSize, offsetSize);
        if (*offset < headerSize || *offset >= tableOffset)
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
            if (position >= tableOffset || (d_[position] >> 4) != 0x1 || (d_[position] & 0x0F) > 3)
                return fail(QStringLiteral("invalid length at offset %1").arg(offset));
            const quint64 bytes = quint64(1) << (d_[position] & 0x0F);
            if (position + 1 + bytes > tableOffset)
                return fail(QStringLiteral("length beyond the data at offset %1").arg(offset));
            *length = bigEndian(d_ + position + 1, bytes);
            position += 1 + bytes;
        }
        *contents = position;
        return true;
    }

    // Whether `count` items of `unit` bytes from `contents` end within the objects.
    bool fits(quint64 contents, quint64 count, quint64 unit) const
    {
        return contents <= tableOffset && count <= (tableOffset - contents) / unit;
    }

    // The reference at `position` in a container's list.
    quint64 reference(quint64 position) const { return bigEndian(d_ + position, refSize); }

    const uchar* at(quint64 offset) const { return d_ + offset; }
    quint64 size() const { return size_; }

    bool fail(const QString& message)
    {
        failure = message;
        return false;
    }

    quint64 offsetSize = 0, refSize = 0, objectCount = 0, top = 0, tableOffset = 0;
    QString failure;

private:
    const uchar* d_;
    quint64 size_;
};

} // namespace platform
