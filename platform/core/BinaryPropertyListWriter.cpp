#include "platform/core/BinaryPropertyListWriter.h"

#include <QHashFunctions>

#include <cstring>

namespace platform {

namespace {

constexpr quint8 arrayMarker = 0xA;
constexpr quint8 dictionaryMarker = 0xD;
constexpr std::size_t firstTableSize = 1024;

// The fewest bytes of the widths the format allows (1, 2, 4, 8) that hold `value`.
int widthOf(quint64 value)
{
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFFu)
        return 4;
    return 8;
}

// log2 of a width, as the low nibble of an integer object holds it.
quint8 widthExponent(int width) { return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3; }

char* putBigEndian(char* out, quint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return out + width;
}

void appendBigEndian(QByteArray& out, quint64 value, int width)
{
    char buffer[8];
    putBigEndian(buffer, value, width);
    out.append(buffer, width);
}

// Bytes of a marker byte with `length` in its low nibble or, from 15 on, in
// an integer object after it.
int lengthHeaderSize(quint64 length) { return length < 15 ? 1 : 2 + widthOf(length); }

char* putLengthHeader(char* out, quint8 marker, quint64 length)
{
    if (length < 15) {
        *out = static_cast<char>((marker << 4) | length);
        return out + 1;
    }
    const int width = widthOf(length);
    out[0] = static_cast<char>((marker << 4) | 0xF);
    out[1] = static_cast<char>(0x10 | widthExponent(width));
    return putBigEndian(out + 2, length, width);
}

void appendLengthHeader(QByteArray& out, quint8 marker, quint64 length)
{
    char buffer[10];
    out.append(buffer, putLengthHeader(buffer, marker, length) - buffer);
}

void appendDouble(QByteArray& out, quint8 marker, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    out.append(static_cast<char>(marker));
    appendBigEndian(out, bits, 8);
}

bool isAscii(const QString& s)
{
    const char16_t* c = reinterpret_cast<const char16_t*>(s.constData());
    for (const char16_t* end = c + s.size(); c < end; ++c)
        if (*c > 0x7F)
            return false;
    return true;
}

} // namespace

BinaryPropertyListWriter::BinaryPropertyListWriter() : table_(firstTableSize, 0) {}

void BinaryPropertyListWriter::place(quint64 object, bool isKey)
{
    if (frames_.empty())
        return; // the root, object 0
    Frame& frame = frames_.back();
    references_[isKey ? frame.nextKey++ : frame.nextValue++] = object;
}

void BinaryPropertyListWriter::beginScalar() { scalarStart_ = scalars_.size(); }

void BinaryPropertyListWriter::endScalar(bool isKey)
{
    const char* bytes = scalars_.constData() + scalarStart_;
    const quint64 length = static_cast<quint64>(scalars_.size() - scalarStart_);
    const std::size_t hash = qHashBits(bytes, length);
    std::size_t slot = hash & (table_.size() - 1);
    for (; table_[slot] != 0; slot = (slot + 1) & (table_.size() - 1)) {
        const Object& seen = objects_[table_[slot] - 1];
        if (seen.length == length && std::memcmp(scalars_.constData() + seen.start, bytes, length) == 0) {
            scalars_.truncate(scalarStart_);
            place(table_[slot] - 1, isKey);
            return;
        }
    }
    objects_.push_back(Object{static_cast<quint64>(scalarStart_), length, 0});
    table_[slot] = objects_.size();
    if (++scalarCount_ * 2 > table_.size())
        growTable();
    place(objects_.size() - 1, isKey);
}

void BinaryPropertyListWriter::growTable()
{
    std::vector<quint64> bigger(table_.size() * 2, 0);
    for (quint64 entry : table_) {
        if (entry == 0)
            continue;
        const Object& object = objects_[entry - 1];
        std::size_t slot = qHashBits(scalars_.constData() + object.start, object.length) & (bigger.size() - 1);
        while (bigger[slot] != 0)
            slot = (slot + 1) & (bigger.size() - 1);
        bigger[slot] = entry;
    }
    table_.swap(bigger);
}

void BinaryPropertyListWriter::boolean(bool value)
{
    beginScalar();
    scalars_.append(value ? '\x09' : '\x08');
    endScalar(false);
}

void BinaryPropertyListWriter::integer(qint64 value)
{
    beginScalar();
    // Negative numbers take all eight bytes, as readers sign-extend only those.
    const int width = value < 0 ? 8 : widthOf(static_cast<quint64>(value));
    scalars_.append(static_cast<char>(0x10 | widthExponent(width)));
    appendBigEndian(scalars_, static_cast<quint64>(value), width);
    endScalar(false);
}

void BinaryPropertyListWriter::real(double value)
{
    beginScalar();
    appendDouble(scalars_, 0x23, value);
    endScalar(false);
}

void BinaryPropertyListWriter::date(qint32 secondsSinceReferenceDate)
{
    beginScalar();
    appendDouble(scalars_, 0x33, secondsSinceReferenceDate);
    endScalar(false);
}

void BinaryPropertyListWriter::data(const QByteArray& value)
{
    beginScalar();
    appendLengthHeader(scalars_, 0x4, static_cast<quint64>(value.size()));
    scalars_.append(value);
    endScalar(false);
}

void BinaryPropertyListWriter::uid(quint32 value)
{
    beginScalar();
    const int width = widthOf(value);
    scalars_.append(static_cast<char>(0x80 | (width - 1)));
    appendBigEndian(scalars_, value, width);
    endScalar(false);
}

// ASCII as bytes, anything else as big-endian UTF-16 (the walker has
// refused lone surrogates).
void BinaryPropertyListWriter::encodeString(const QString& value, bool isKey)
{
    beginScalar();
    const quint64 length = static_cast<quint64>(value.size());
    const char16_t* c = reinterpret_cast<const char16_t*>(value.constData());
    if (isAscii(value)) {
        appendLengthHeader(scalars_, 0x5, length);
        const qsizetype at = scalars_.size();
        scalars_.resize(at + value.size());
        char* out = scalars_.data() + at;
        for (qsizetype i = 0; i < value.size(); ++i)
            out[i] = static_cast<char>(c[i]);
    } else {
        appendLengthHeader(scalars_, 0x6, length);
        const qsizetype at = scalars_.size();
        scalars_.resize(at + 2 * value.size());
        char* out = scalars_.data() + at;
        for (qsizetype i = 0; i < value.size(); ++i)
            out = putBigEndian(out, c[i], 2);
    }
    endScalar(isKey);
}

void BinaryPropertyListWriter::string(const QString& value) { encodeString(value, false); }

void BinaryPropertyListWriter::key(const QString& key) { encodeString(key, true); }

void BinaryPropertyListWriter::beginContainer(quint8 marker, qsizetype count)
{
    const quint64 elements = static_cast<quint64>(count);
    const quint64 first = references_.size();
    objects_.push_back(Object{first, elements, marker});
    place(objects_.size() - 1, false);
    const quint64 references = marker == dictionaryMarker ? 2 * elements : elements;
    references_.resize(first + references);
    frames_.push_back(Frame{first, marker == dictionaryMarker ? first + elements : first});
}

void BinaryPropertyListWriter::beginArray(qsizetype count) { beginContainer(arrayMarker, count); }

void BinaryPropertyListWriter::beginDictionary(qsizetype count) { beginContainer(dictionaryMarker, count); }

void BinaryPropertyListWriter::endArray() { frames_.pop_back(); }

void BinaryPropertyListWriter::endDictionary() { frames_.pop_back(); }

QByteArray BinaryPropertyListWriter::finish() const
{
    static constexpr char header[] = "bplist00";
    constexpr qsizetype headerSize = sizeof header - 1;
    constexpr qsizetype trailerSize = 32;
    const quint64 count = objects_.size();
    const int referenceSize = widthOf(count == 0 ? 0 : count - 1);

    // Lay out first: the offsets decide the width of the offset table.
    std::vector<quint64> offsets(count);
    quint64 at = headerSize;
    for (quint64 i = 0; i < count; ++i) {
        const Object& object = objects_[i];
        offsets[i] = at;
        if (object.container == 0) {
            at += object.length;
            continue;
        }
        const quint64 references = object.container == dictionaryMarker ? 2 * object.length : object.length;
        at += static_cast<quint64>(lengthHeaderSize(object.length)) + references * static_cast<quint64>(referenceSize);
    }
    const quint64 tableOffset = at;
    const int offsetSize = widthOf(count == 0 ? 0 : offsets.back());

    QByteArray out(static_cast<qsizetype>(tableOffset + count * static_cast<quint64>(offsetSize)) + trailerSize,
                   Qt::Uninitialized);
    char* p = out.data();
    std::memcpy(p, header, headerSize);
    p += headerSize;
    for (const Object& object : objects_) {
        if (object.container == 0) {
            std::memcpy(p, scalars_.constData() + object.start, object.length);
            p += object.length;
            continue;
        }
        p = putLengthHeader(p, object.container, object.length);
        const quint64 references = object.container == dictionaryMarker ? 2 * object.length : object.length;
        for (quint64 r = object.start; r < object.start + references; ++r)
            p = putBigEndian(p, references_[r], referenceSize);
    }
    for (quint64 offset : offsets)
        p = putBigEndian(p, offset, offsetSize);
    std::memset(p, 0, 6);
    p[6] = static_cast<char>(offsetSize);
    p[7] = static_cast<char>(referenceSize);
    p = putBigEndian(p + 8, count, 8);
    p = putBigEndian(p, 0, 8); // the top object
    putBigEndian(p, tableOffset, 8);
    return out;
}

} // namespace platform
