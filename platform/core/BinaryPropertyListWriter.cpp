/*
 * Encodes a property list while a caller walks it: scalars are appended to the output as they
 * arrive, and an equal one met before is reused. Containers are kept as object numbers in
 * references_ until finish(), since the width of a reference depends on the final object count.
 * beginArray() and beginDictionary() reserve places that the following calls fill through the
 * innermost frame, so the announced count must match what is then added. The end calls close that
 * frame, and finish() comes last and once, as it gives up the table and the buffer.
 */
#include "platform/core/BinaryPropertyListWriter.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr quint8 arrayMarker = 0xA;
constexpr quint8 dictionaryMarker = 0xD;
// A power of two, as slots are found by masking with size - 1; growTable() keeps it so by
// doubling.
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

// Length 3 under marker 5 gives the single byte 53; length 300 gives 5F 11 01 2C. It must write
// exactly as many bytes as lengthHeaderSize() counts, since finish() lays out the containers by
// that number.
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
    // Room for the longest header: marker, integer marker and eight length bytes.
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

// A multiply-xor over eight-byte words, the seed and the length mixed in
// first, and a final mix.
quint64 BinaryPropertyListWriter::scalarHash(const char* bytes, quint64 length, std::uint64_t seed)
{
    constexpr quint64 multiplier = 0x9E3779B97F4A7C15ull;
    quint64 hash = length * multiplier ^ seed;
    quint64 at = 0;
    for (; at + 8 <= length; at += 8) {
        quint64 word = 0;
        std::memcpy(&word, bytes + at, 8);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 29;
    }
    // The last 0 to 7 bytes are padded with zeros; the length mixed in at the start sets apart
    // inputs that differ just in trailing zeros.
    quint64 rest = 0;
    std::memcpy(&rest, bytes + at, length - at);
    hash = (hash ^ rest) * multiplier;
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 33);
}

quint64 BinaryPropertyListWriter::referenceCount(const Object& container)
{
    return container.container == dictionaryMarker ? 2 * container.length : container.length;
}

quint64 BinaryPropertyListWriter::encodedSize(const Object& container, int referenceSize)
{
    return static_cast<quint64>(lengthHeaderSize(container.length))
           + referenceCount(container) * static_cast<quint64>(referenceSize);
}

BinaryPropertyListWriter::BinaryPropertyListWriter(std::uint64_t seed)
    : out_("bplist00"), table_(firstTableSize), seed_(seed)
{
}

void BinaryPropertyListWriter::place(quint32 object, bool isKey)
{
    if (frames_.empty())
        return; // the root, object 0
    Frame& frame = frames_.back();
    // Keys and values have separate cursors, so the references come out as keys, then values,
    // however the calls alternate.
    references_[isKey ? frame.nextKey++ : frame.nextValue++] = object;
}

void BinaryPropertyListWriter::beginScalar() { scalarStart_ = out_.size(); }

// Expects the finished encoding of one scalar at the end of out_. The compared bytes include the
// marker, so the integer 1 and the string "1" stay apart, while a key and a string value of the
// same text share one object.
void BinaryPropertyListWriter::endScalar(bool isKey)
{
    const char* bytes = out_.constData() + scalarStart_;
    const quint64 length = static_cast<quint64>(out_.size() - scalarStart_);
    const quint64 hash = scalarHash(bytes, length, seed_);
    const quint32 check = static_cast<quint32>(hash);
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = hash & mask;
    // Linear probing; an object field of 0 marks a free slot, which is why slots store the object
    // number plus one. The search ends because the table is kept at most half full.
    for (; table_[slot].object != 0; slot = (slot + 1) & mask) {
        if (table_[slot].check != check)
            continue;
        const quint32 candidate = table_[slot].object - 1;
        const Object& seen = objects_[candidate];
        // Equal check bits are just a hint; the byte comparison decides, so a hash collision costs
        // time and not correctness.
        if (seen.length == length && std::memcmp(out_.constData() + seen.start, bytes, length) == 0) {
            out_.truncate(scalarStart_);
            place(candidate, isKey);
            return;
        }
    }
    objects_.push_back(Object{static_cast<quint64>(scalarStart_), length, 0});
    table_[slot] = Slot{static_cast<quint32>(objects_.size()), check};
    // With 1024 slots, the 513th distinct scalar doubles the table.
    if (++scalarCount_ * 2 > table_.size())
        growTable();
    place(static_cast<quint32>(objects_.size() - 1), isKey);
}

// The slot's check holds the low bits of the hash, which place it in a
// table of up to 2^32 slots without hashing again.
void BinaryPropertyListWriter::growTable()
{
    std::vector<Slot> bigger(table_.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (const Slot& entry : table_) {
        if (entry.object == 0)
            continue;
        // The entries are known to differ from each other, so a free slot is all that is looked
        // for.
        std::size_t slot = entry.check & mask;
        while (bigger[slot].object != 0)
            slot = (slot + 1) & mask;
        bigger[slot] = entry;
    }
    table_.swap(bigger);
}

void BinaryPropertyListWriter::boolean(bool value)
{
    beginScalar();
    out_.append(value ? '\x09' : '\x08');
    endScalar(false);
}

void BinaryPropertyListWriter::integer(qint64 value)
{
    beginScalar();
    // Negative numbers take all eight bytes, as readers sign-extend only those.
    const int width = value < 0 ? 8 : widthOf(static_cast<quint64>(value));
    // 200 becomes 10 C8, and -1 becomes 13 followed by eight FF bytes.
    out_.append(static_cast<char>(0x10 | widthExponent(width)));
    appendBigEndian(out_, static_cast<quint64>(value), width);
    endScalar(false);
}

void BinaryPropertyListWriter::real(double value)
{
    beginScalar();
    appendDouble(out_, 0x23, value);
    endScalar(false);
}

void BinaryPropertyListWriter::date(qint32 secondsSinceReferenceDate)
{
    beginScalar();
    appendDouble(out_, 0x33, secondsSinceReferenceDate);
    endScalar(false);
}

void BinaryPropertyListWriter::data(const QByteArray& value)
{
    beginScalar();
    appendLengthHeader(out_, 0x4, static_cast<quint64>(value.size()));
    out_.append(value);
    endScalar(false);
}

void BinaryPropertyListWriter::uid(quint32 value)
{
    beginScalar();
    const int width = widthOf(value);
    // The low nibble is the width less one: 300 becomes 81 01 2C.
    out_.append(static_cast<char>(0x80 | (width - 1)));
    appendBigEndian(out_, value, width);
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
        appendLengthHeader(out_, 0x5, length);
        // Kept as an index, not a pointer, because resize() may move the buffer.
        const qsizetype at = out_.size();
        out_.resize(at + value.size());
        char* out = out_.data() + at;
        for (qsizetype i = 0; i < value.size(); ++i)
            out[i] = static_cast<char>(c[i]);
    } else {
        // The length counts UTF-16 units; the contents take twice as many bytes.
        appendLengthHeader(out_, 0x6, length);
        const qsizetype at = out_.size();
        out_.resize(at + 2 * value.size());
        char* out = out_.data() + at;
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
    // For a container, start is an index into references_ rather than an offset in out_; the
    // nonzero marker tells it from a scalar.
    objects_.push_back(Object{first, elements, marker});
    // Placed before its own frame is pushed, so that the reference lands in the parent.
    place(static_cast<quint32>(objects_.size() - 1), false);
    const quint64 references = marker == dictionaryMarker ? 2 * elements : elements;
    references_.resize(first + references);
    // A dictionary of 2 entries whose references start at 10 puts its keys at 10 and 11 and its
    // values at 12 and 13.
    frames_.push_back(Frame{first, marker == dictionaryMarker ? first + elements : first});
}

void BinaryPropertyListWriter::beginArray(qsizetype count) { beginContainer(arrayMarker, count); }

void BinaryPropertyListWriter::beginDictionary(qsizetype count) { beginContainer(dictionaryMarker, count); }

void BinaryPropertyListWriter::endArray() { frames_.pop_back(); }

void BinaryPropertyListWriter::endDictionary() { frames_.pop_back(); }

// Scalars already lie in the list in the order they were first met; the
// containers follow them, then the offset table and the trailer.
QByteArray BinaryPropertyListWriter::finish()
{
    constexpr qsizetype trailerSize = 32;
    // Lookups are over, so the table's memory is released before the output grows.
    std::vector<Slot>().swap(table_);
    const quint64 count = objects_.size();
    // The highest object number decides: 256 objects still need one byte, 257 need two.
    const int referenceSize = widthOf(count == 0 ? 0 : count - 1);

    // Lay out first: the largest offset decides the width of the offset table.
    quint64 at = static_cast<quint64>(out_.size()), largestOffset = 0;
    for (const Object& object : objects_) {
        if (object.container == 0) {
            largestOffset = std::max(largestOffset, object.start);
            continue;
        }
        // Containers lie behind all scalars and one after the other, so the newest offset is the
        // largest; max() above keeps a later scalar from lowering it.
        largestOffset = at;
        at += encodedSize(object, referenceSize);
    }
    const quint64 tableOffset = at;
    const int offsetSize = widthOf(largestOffset);

    const qsizetype containersStart = out_.size();
    out_.resize(static_cast<qsizetype>(tableOffset + count * static_cast<quint64>(offsetSize)) + trailerSize);
    char* p = out_.data() + containersStart;
    char* table = out_.data() + tableOffset;
    // Must visit the objects in the order of the layout pass; p then stops at tableOffset and
    // table at the start of the trailer.
    for (const Object& object : objects_) {
        if (object.container == 0) {
            table = putBigEndian(table, object.start, offsetSize);
            continue;
        }
        table = putBigEndian(table, static_cast<quint64>(p - out_.data()), offsetSize);
        p = putLengthHeader(p, object.container, object.length);
        const quint32* reference = references_.data() + object.start;
        for (const quint32* end = reference + referenceCount(object); reference < end; ++reference)
            p = putBigEndian(p, *reference, referenceSize);
    }
    // The trailer holds six zero bytes, the two widths, then the object count, the top object and
    // the table offset as eight-byte numbers, at the places where readTrailer() looks for them.
    p = table;
    std::memset(p, 0, 6);
    p[6] = static_cast<char>(offsetSize);
    p[7] = static_cast<char>(referenceSize);
    p = putBigEndian(p + 8, count, 8);
    p = putBigEndian(p, 0, 8); // the top object
    putBigEndian(p, tableOffset, 8);
    return std::move(out_);
}

} // namespace platform
