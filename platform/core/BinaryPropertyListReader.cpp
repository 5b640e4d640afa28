/*
 * Decodes the objects reachable from the top by recursive descent: a marker byte selects the
 * method that builds the value, and containers call back for their elements. A null Value means
 * failure and is passed up, while the message stays in the layout object for read() to hand out.
 * Reference ranges, cycles and sharing are not tested here, so the data must have passed
 * BinaryPropertyListCheck first. Scalar contents are bounds-checked before they are read.
 */
#include "platform/core/BinaryPropertyListReader.h"

#include "platform/core/BinaryPropertyListLayout.h"
#include "platform/core/PropertyListMarkers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace platform {

namespace {

double doubleOfBits(quint64 bits)
{
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A lone surrogate has no character to stand for and no list could hold
// it again; it reads as U+FFFD, as undecodable text does elsewhere.
void replaceLoneSurrogates(char16_t* text, quint64 length)
{
    for (quint64 i = 0; i < length; ++i) {
        // A proper pair is stepped over whole. In D800 D83D DE00 the first unit is followed by
        // another high surrogate and becomes FFFD, while the two after it stay as a pair.
        if (QChar::isHighSurrogate(text[i]) && i + 1 < length && QChar::isLowSurrogate(text[i + 1]))
            ++i;
        else if (QChar::isSurrogate(text[i]))
            text[i] = 0xFFFD;
    }
}

class Decoder {
public:
    explicit Decoder(const QByteArray& data) : list_(data) {}

    Value run()
    {
        if (!list_.readTrailer())
            return Value();
        return object(list_.top, 0);
    }

    const QString& failure() const { return list_.failure; }

private:
    Value fail(const QString& message)
    {
        list_.fail(message);
        return Value();
    }

    Value unknown(quint64 offset)
    {
        return fail(QStringLiteral("an object of an unknown kind at offset %1").arg(offset));
    }

    // `level` counts the containers around the object; a container opens the next.
    Value object(quint64 index, int level)
    {
        quint64 offset = 0;
        if (!list_.objectOffset(index, &offset))
            return Value();
        const uchar marker = *list_.at(offset);
        switch (marker >> 4) {
        case 0x0:
            // 08 is false and 09 is true; the other markers of this group, such as null (00), fail
            // the read.
            if (marker == 0x08 || marker == 0x09)
                return marker == 0x09;
            return unknown(offset);
        case 0x1: return integer(offset, marker & 0x0F);
        case 0x2: return real(offset, marker & 0x0F);
        case 0x3: return marker == 0x33 ? date(offset) : unknown(offset);
        case 0x4: return data(offset);
        case 0x5:
        case 0x6: {
            QString text;
            return string(offset, &text) ? Value(std::move(text)) : Value();
        }
        // The low nibble holds the width less one, so marker 81 is followed by two bytes.
        case 0x8: return uid(offset, (marker & 0x0F) + 1);
        case 0xA:
        case 0xC: return array(offset, level + 1); // a set reads as an array
        case 0xD: return dictionary(offset, level + 1);
        default: return unknown(offset);
        }
    }

    // The `bytes` bytes after the marker at `offset`, checked to lie within the objects.
    const uchar* fixed(quint64 offset, quint64 bytes)
    {
        // The limit is the start of the offset table, not the end of the data, so a scalar cannot
        // run into the table.
        if (!list_.fits(offset + 1, bytes, 1)) {
            fail(QStringLiteral("an object beyond the data at offset %1").arg(offset));
            return nullptr;
        }
        return list_.at(offset + 1);
    }

    Value integer(quint64 offset, int exponent)
    {
        if (exponent > 4)
            return unknown(offset);
        const quint64 width = quint64(1) << exponent;
        const uchar* p = fixed(offset, width);
        if (!p)
            return Value();
        // The upper eight bytes are ignored. A low half of 2^63 or more does not fit qint64 and
        // becomes a double, which may lose its last digits.
        if (width == 16) {
            const quint64 low = BinaryPropertyListLayout::bigEndian(p + 8, 8);
            if (low <= static_cast<quint64>(std::numeric_limits<qint64>::max()))
                return static_cast<qint64>(low);
            return static_cast<double>(low);
        }
        // Narrow widths are zero-extended and eight bytes are taken as signed: a single FF reads
        // as 255, eight of them as -1.
        return static_cast<qint64>(BinaryPropertyListLayout::bigEndian(p, width));
    }

    Value real(quint64 offset, int exponent)
    {
        if (exponent != 2 && exponent != 3)
            return unknown(offset);
        const quint64 width = quint64(1) << exponent;
        const uchar* p = fixed(offset, width);
        if (!p)
            return Value();
        const quint64 bits = BinaryPropertyListLayout::bigEndian(p, width);
        if (width == 8)
            return doubleOfBits(bits);
        float single = 0.0f;
        // The bits are narrowed as a number first, so that the copy takes the right four bytes
        // whatever the byte order of the machine.
        const quint32 singleBits = static_cast<quint32>(bits);
        std::memcpy(&single, &singleBits, sizeof single);
        return static_cast<double>(single);
    }

    // Exact, but a whole second within the 32-bit range drops a fraction
    // below a microsecond, as dates always have read here.
    Value date(quint64 offset)
    {
        const uchar* p = fixed(offset, 8);
        if (!p)
            return Value();
        const double seconds = doubleOfBits(BinaryPropertyListLayout::bigEndian(p, 8));
        const double whole = std::trunc(seconds);
        // The range is tested before the cast, which is undefined for a double outside qint32; NaN
        // and infinities fail the comparisons and go on as doubles. For 5.0000001 the scaled
        // fraction is 0.1, so it reads as 5; for 5.00001 it is 10, so the fraction stays.
        if (whole > std::numeric_limits<qint32>::min() && whole < std::numeric_limits<qint32>::max()
            && std::fabs((seconds - whole) * 1000000) < 1)
            return Date(static_cast<qint32>(whole)); // -0.0 reads as 0
        return Date(seconds);
    }

    // The length and contents of a variable-length object of `unit`-byte items.
    bool span(quint64 offset, quint64 unit, quint64* length, const uchar** contents)
    {
        quint64 start = 0;
        if (!list_.lengthField(offset, length, &start))
            return false;
        // lengthField() has checked the bytes of the length itself, this checks the contents. The
        // length counts items, so 4 with a unit of 2 needs 8 bytes.
        if (!list_.fits(start, *length, unit))
            return list_.fail(QStringLiteral("an object beyond the data at offset %1").arg(offset));
        *contents = list_.at(start);
        return true;
    }

    Value data(quint64 offset)
    {
        quint64 length = 0;
        const uchar* p = nullptr;
        if (!span(offset, 1, &length, &p))
            return Value();
        return QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(length));
    }

    // ASCII strings are taken as UTF-8, as other readers do; others are big-endian UTF-16.
    bool string(quint64 offset, QString* text)
    {
        const bool wide = (*list_.at(offset) >> 4) == 0x6;
        quint64 length = 0;
        const uchar* p = nullptr;
        if (!span(offset, wide ? 2 : 1, &length, &p))
            return false;
        if (!wide) {
            *text = QString::fromUtf8(reinterpret_cast<const char*>(p), static_cast<qsizetype>(length));
            return true;
        }
        *text = QString(static_cast<qsizetype>(length), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text->data());
        // The length counts UTF-16 units and the loop writes all of them, so nothing of the
        // uninitialized buffer is left.
        for (quint64 i = 0; i < length; ++i)
            out[i] = static_cast<char16_t>((p[2 * i] << 8) | p[2 * i + 1]);
        replaceLoneSurrogates(out, length);
        return true;
    }

    Value uid(quint64 offset, quint64 width)
    {
        if (width > 8)
            return unknown(offset);
        const uchar* p = fixed(offset, width);
        if (!p)
            return Value();
        return Uid{BinaryPropertyListLayout::bigEndian(p, width)};
    }

    // The references of the container at `offset`: how many, and where they start.
    bool references(quint64 offset, quint64* count, quint64* first)
    {
        return list_.lengthField(offset, count, first);
    }

    Value array(quint64 offset, int level)
    {
        // Asked before the elements are read, so the recursion stops here when the depth is
        // refused.
        if (!plistmarkers::mayOpen(false, level))
            return fail(plistmarkers::tooDeep());
        quint64 count = 0, first = 0;
        if (!references(offset, &count, &first))
            return Value();
        std::vector<Value> elements;
        // The count comes from the data; the earlier check has shown that this many references fit
        // in it, which keeps the reservation bounded.
        elements.reserve(static_cast<std::size_t>(count));
        for (quint64 i = 0; i < count; ++i) {
            Value element = object(list_.reference(first + i * list_.refSize), level);
            if (element.isNull())
                return Value();
            elements.push_back(std::move(element));
        }
        return Array(std::move(elements));
    }

    // Each key object is decoded once; its entries share the string.
    bool key(quint64 index, QString* text)
    {
        // Looked up by object number, not by text: when many dictionaries refer to the same key
        // object, its string is converted the first time and shared afterwards.
        const auto known = keys_.find(index);
        if (known != keys_.end()) {
            *text = known->second;
            return true;
        }
        quint64 offset = 0;
        if (!list_.objectOffset(index, &offset) || !string(offset, text))
            return false;
        keys_.emplace(index, *text);
        return true;
    }

    Value dictionary(quint64 offset, int level)
    {
        if (!plistmarkers::mayOpen(true, level))
            return fail(plistmarkers::tooDeep());
        quint64 count = 0, first = 0;
        if (!references(offset, &count, &first))
            return Value();
        Dictionary dictionary;
        dictionary.reserve(static_cast<qsizetype>(count));
        // All keys come before all values: with count 3, entry 1 takes its key from reference 1
        // and its value from reference 4.
        for (quint64 i = 0; i < count; ++i) {
            QString name;
            if (!key(list_.reference(first + i * list_.refSize), &name))
                return Value();
            Value element = object(list_.reference(first + (count + i) * list_.refSize), level);
            if (element.isNull())
                return Value();
            dictionary.setValue(name, std::move(element));
        }
        // The answer of resolve() takes the place of the finished dictionary; a null answer is
        // reported as nesting too deep.
        Value value = plistmarkers::resolve(std::move(dictionary), false, level);
        if (value.isNull())
            return fail(plistmarkers::tooDeep());
        return value;
    }

    BinaryPropertyListLayout list_;
    std::unordered_map<quint64, QString> keys_;
};

} // namespace

Value BinaryPropertyListReader::read(const QByteArray& data, QString* failure)
{
    Decoder decoder(data);
    Value root = decoder.run();
    // The caller's string is left untouched on success. The fallback text covers a null root for
    // which no message was recorded.
    if (root.isNull() && failure)
        *failure = decoder.failure().isEmpty() ? QStringLiteral("an unreadable object") : decoder.failure();
    return root;
}

} // namespace platform
