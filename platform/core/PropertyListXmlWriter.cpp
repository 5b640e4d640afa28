#include "platform/core/PropertyListXmlWriter.h"

#include "platform/core/Date.h"
#include "platform/core/RealText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr char head[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n";
constexpr char tail[] = "</plist>\n";
constexpr int widestDataLine = 76;
constexpr int deepestDataIndent = 8;

// Civil date of days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(qint64 days, qint64* year, int* month, int* day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    *month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

// The ASCII characters XML text holds as they are: neither spelled as
// entities (&, <, >, and CR, which a reader would take for a line feed) nor
// control characters (tab and line feed are plain too).
constexpr std::array<bool, 0x80> plainAscii = [] {
    std::array<bool, 0x80> table{};
    for (int c = 0x20; c < 0x80; ++c)
        table[std::size_t(c)] = c != '&' && c != '<' && c != '>';
    table['\t'] = table['\n'] = true;
    return table;
}();

#if defined(__SSE2__)
// A byte mask of the units (two bits each) in `units` that are plain ASCII
// text. U+0020 to U+007F are the units that, moved up by 0x7FE0, fall below
// 0x8060 as signed numbers: one addition and one comparison.
inline int plainUnits(__m128i units)
{
    const __m128i printable = _mm_cmplt_epi16(_mm_add_epi16(units, _mm_set1_epi16(0x7FE0)),
                                              _mm_set1_epi16(static_cast<short>(0x8060)));
    const __m128i entity = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('&')),
                                                     _mm_cmpeq_epi16(units, _mm_set1_epi16('<'))),
                                        _mm_cmpeq_epi16(units, _mm_set1_epi16('>')));
    return _mm_movemask_epi8(_mm_andnot_si128(entity, printable));
}

// The sixteen units at `first` and `second` (eight each) as bytes, those
// beyond 0xFF saturated to 0xFF, and those from 0x8000 on to 0.
inline __m128i packedUnits(const char16_t* first, const char16_t* second)
{
    return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)));
}

// A mask of the bytes of packedUnits() that stand for plain ASCII text:
// from 0x20 to 0x7F as signed bytes (a saturated unit is 0xFF or 0, neither
// of them), less the three entities.
inline int plainBytes(__m128i bytes)
{
    const __m128i printable = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x1F));
    const __m128i entity = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')),
                                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('<'))),
                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('>')));
    return _mm_movemask_epi8(_mm_andnot_si128(entity, printable));
}
#endif

// Copies the plain ASCII units from `c` on to `p` eight at a time, as far
// as eight plain units follow one another, then four more when they are
// plain; both are moved past what was copied.
inline void copyPlainBlocks(const char16_t*& c, const char16_t* end, char*& p)
{
#if defined(__SSE2__)
    while (end - c >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        if (plainUnits(units) != 0xFFFF)
            return;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(units, units));
        c += 8;
        p += 8;
    }
    if (end - c >= 4) {
        const __m128i units = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
        if ((plainUnits(units) & 0xFF) == 0xFF) {
            const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(units, units));
            std::memcpy(p, &packed, 4);
            c += 4;
            p += 4;
        }
    }
#else
    (void)c;
    (void)end;
    (void)p;
#endif
}

// One unit that is not plain ASCII text, at `c` (moved past it, and past the
// low half of a surrogate pair), written to `p` as an entity or as UTF-8.
// Answers the character XML cannot carry, or -1.
inline int encodeUnit(const char16_t*& c, const char16_t* end, char*& p)
{
    const char16_t unit = *c++;
    if (unit < 0x80) {
        switch (unit) {
        case u'&': p = std::copy_n("&amp;", 5, p); return -1;
        case u'<': p = std::copy_n("&lt;", 4, p); return -1;
        case u'>': p = std::copy_n("&gt;", 4, p); return -1;
        case u'\r': p = std::copy_n("&#13;", 5, p); return -1;
        default: return unit; // the control characters, U+0000 among them
        }
    }
    char32_t code = unit;
    if (QChar::isSurrogate(unit)) {
        if (!QChar::isHighSurrogate(unit) || c == end || !QChar::isLowSurrogate(*c))
            return unit;
        code = QChar::surrogateToUcs4(unit, *c++);
    } else if (unit >= 0xFFFE) {
        return unit;
    }
    if (code < 0x800) {
        *p++ = static_cast<char>(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (code >> 12));
        *p++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (code >> 18));
        *p++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    *p++ = static_cast<char>(0x80 | (code & 0x3F));
    return -1;
}

constexpr char digitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

// Two digits of `value` (below 100) at `p`.
char* twoDigits(char* p, qint64 value)
{
    *p++ = static_cast<char>('0' + value / 10);
    *p++ = static_cast<char>('0' + value % 10);
    return p;
}

} // namespace

PropertyListXmlWriter::PropertyListXmlWriter()
{
    out_.resize(4096);
    at_ = base_ = out_.data();
    limit_ = at_ + out_.size();
    pieceBytes_ = std::numeric_limits<qsizetype>::max();
    put(head);
}

PropertyListXmlWriter::PropertyListXmlWriter(ChunkSink sink) : PropertyListXmlWriter()
{
    sink_ = std::move(sink);
    pieceBytes_ = chunkBytes;
}

QByteArray PropertyListXmlWriter::finish()
{
    put(tail);
    out_.resize(used());
    at_ = limit_ = base_ = nullptr;
    return std::move(out_);
}

bool PropertyListXmlWriter::finishChunks()
{
    put(tail);
    passOn();
    return !sinkRefused_;
}

// Doubles the buffer when full, so that text of any size costs few copies.
void PropertyListXmlWriter::grow(qsizetype bytes)
{
    const qsizetype length = used();
    out_.resize(std::max(length + bytes, 2 * out_.size()));
    base_ = out_.data();
    at_ = base_ + length;
    limit_ = base_ + out_.size();
}

// Once the sink refused a piece, later ones are dropped: the walk still ends,
// but the text is known to be incomplete.
void PropertyListXmlWriter::passOn()
{
    const qsizetype capacity = out_.size();
    out_.resize(used());
    if (!sinkRefused_ && !out_.isEmpty() && !sink_(out_))
        sinkRefused_ = true;
    out_.resize(capacity); // keeps the buffer's room for the next piece
    at_ = base_ = out_.data();
    limit_ = at_ + out_.size();
}

void PropertyListXmlWriter::integer(qint64 value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    element("<integer>", text, result.ptr - text, "</integer>\n");
}

void PropertyListXmlWriter::real(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Beyond the integer path: "never" and the like, which recur.
    if (bits == lastRealBits_ && lastRealLength_ > 0) {
        element("<real>", lastRealText_, lastRealLength_, "</real>\n");
        return;
    }
    if (std::isnan(value)) {
        element("<real>", "nan", 3, "</real>\n");
    } else if (std::isinf(value)) {
        if (value > 0)
            element("<real>", "+infinity", 9, "</real>\n");
        else
            element("<real>", "-infinity", 9, "</real>\n");
    } else if (value == 0.0) {
        if (std::signbit(value))
            element("<real>", "-0.0", 4, "</real>\n");
        else
            element("<real>", "0.0", 3, "</real>\n");
    } else {
        char text[RealText::capacity];
        if (const int length = RealText::writeExactly(value, text); length > 0) {
            element("<real>", text, length, "</real>\n");
            return;
        }
        lastRealLength_ = RealText::write(value, lastRealText_);
        lastRealBits_ = bits;
        element("<real>", lastRealText_, lastRealLength_, "</real>\n");
    }
}

// int32 seconds from 2001 span the years 1933 to 2069: always four digits.
void PropertyListXmlWriter::date(qint32 secondsSinceReferenceDate)
{
    const qint64 unixSeconds = static_cast<qint64>(secondsSinceReferenceDate) + static_cast<qint64>(Date::unixEpochOffset);
    const qint64 days = unixSeconds >= 0 ? unixSeconds / 86400 : (unixSeconds - 86399) / 86400;
    const qint64 secondOfDay = unixSeconds - days * 86400;
    // The dates of one list mostly fall on a few days: the day's text is
    // worked out when it changes.
    if (days != lastDay_) {
        qint64 year = 0;
        int month = 0, day = 0;
        civilFromDays(days, &year, &month, &day);
        char* q = twoDigits(twoDigits(lastDayText_, year / 100), year % 100);
        *q++ = '-';
        q = twoDigits(q, month);
        *q++ = '-';
        q = twoDigits(q, day);
        *q = 'T';
        lastDay_ = days;
    }
    const int hour = int(secondOfDay / 3600);
    const int minuteSeconds = int(secondOfDay - hour * 3600);
    const int minute = minuteSeconds / 60;
    char text[20];
    std::memcpy(text, lastDayText_, sizeof lastDayText_);
    std::memcpy(text + 11, digitPairs + 2 * hour, 2);
    text[13] = ':';
    std::memcpy(text + 14, digitPairs + 2 * minute, 2);
    text[16] = ':';
    std::memcpy(text + 17, digitPairs + 2 * (minuteSeconds - minute * 60), 2);
    text[19] = 'Z';
    element("<date>", text, sizeof text, "</date>\n");
}

void PropertyListXmlWriter::data(const QByteArray& value)
{
    indent(depth_);
    put("<data>\n");
    const QByteArray base64 = value.toBase64();
    const int lineIndent = std::min(depth_, deepestDataIndent);
    const qsizetype width = widestDataLine - 8 * lineIndent;
    for (qsizetype at = 0; at < base64.size(); at += width) {
        indent(lineIndent);
        const qsizetype length = std::min(width, base64.size() - at);
        char* p = std::copy_n(base64.constData() + at, length, room(length + 1));
        *p++ = '\n';
        commit(p);
    }
    indent(depth_);
    put("</data>\n");
}

// XML has no UID; the walker writes its marker dictionary instead.
void PropertyListXmlWriter::uid(quint32 value) { integer(value); }

// UTF-8 with &, <, > and CR escaped (a raw CR would read back as a line
// feed), written at `p` (moved past it), which has room for five bytes a
// UTF-16 unit: none takes more.
int PropertyListXmlWriter::escaped(QStringView text, char*& p)
{
    const char16_t* c = text.utf16();
    const char16_t* const end = c + text.size();
#if defined(__SSE2__)
    // Nearly every name and key is plain ASCII throughout: blocks of
    // sixteen, the last of them laid over the one before, or for a shorter
    // text its first and last eight at once, so that such a text is copied
    // without a unit-by-unit tail.
    if (end - c >= 16) {
        while (end - c > 16) {
            const __m128i bytes = packedUnits(c, c + 8);
            if (plainBytes(bytes) != 0xFFFF)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
            c += 16;
            p += 16;
        }
        if (end - c <= 16) {
            // Everything before `c` went out a byte a unit, so the block
            // ending at `end` lands on the bytes it repeats.
            const __m128i bytes = packedUnits(end - 16, end - 8);
            if (plainBytes(bytes) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p - (c - (end - 16))), bytes);
                p += end - c;
                return -1;
            }
        }
    } else if (end - c >= 8) {
        const __m128i bytes = packedUnits(c, end - 8);
        if (plainBytes(bytes) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), bytes);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + (end - c) - 8), _mm_srli_si128(bytes, 8));
            p += end - c;
            return -1;
        }
    }
#endif
    while (c < end) {
        // Copied in blocks, then a unit at a time up to the next unit that
        // needs more.
        copyPlainBlocks(c, end, p);
        while (c < end && *c < 0x80 && plainAscii[*c])
            *p++ = static_cast<char>(*c++);
        if (c == end)
            break;
        if (const int bad = encodeUnit(c, end, p); bad >= 0)
            return bad;
    }
    return -1;
}

// Called by themselves (not by a walk), the texts are taken as made for the moment.
void PropertyListXmlWriter::string(const QString& value) { checkedText(value, false, false); }

void PropertyListXmlWriter::key(const QString& key) { checkedText(key, true, false); }

int PropertyListXmlWriter::spell(QStringView text, bool isKey, SpelledText* set)
{
    // The indentation, the tags and the text at its longest in one stretch of room.
    char* const start = lineStart(depth_, 5 * text.size() + 20);
    char* p = isKey ? std::copy_n("<key>", 5, start) : std::copy_n("<string>", 8, start);
    if (const int bad = escaped(text, p); bad >= 0) {
        commit(p);
        return bad;
    }
    p = isKey ? std::copy_n("</key>\n", 7, p) : std::copy_n("</string>\n", 10, p);
    commit(p);
    if (!set)
        return -1;
    // Seen once, a text is only noted: names of files each come once, and
    // must neither cost a copy apiece nor push out a key kept.
    const auto address = reinterpret_cast<std::uintptr_t>(text.data());
    if (set[0].seenAddress != address || set[0].seenLength != text.size()) {
        set[0].seenAddress = address;
        set[0].seenLength = text.size();
        return -1;
    }
    // The newer line first; the older one makes room, and its buffer is
    // used again.
    std::swap(set[0].address, set[1].address);
    std::swap(set[0].length, set[1].length);
    std::swap(set[0].line, set[1].line);
    std::swap(set[0].lineLength, set[1].lineLength);
    SpelledText& slot = set[0];
    slot.address = address;
    slot.length = text.size();
    slot.lineLength = p - start;
    if (slot.line.size() < std::max(shortLine, slot.lineLength))
        slot.line.resize(std::max(shortLine, slot.lineLength));
    std::memcpy(slot.line.data(), start, static_cast<std::size_t>(slot.lineLength));
    return -1;
}

} // namespace platform
