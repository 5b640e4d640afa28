#include "platform/core/PropertyListXmlWriter.h"

#include "platform/core/Date.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

// The ASCII characters XML text spells as entities.
constexpr std::array<bool, 0x80> needsEscape = [] {
    std::array<bool, 0x80> table{};
    for (const char c : {'&', '<', '>', '\r'})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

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
    put(head);
}

PropertyListXmlWriter::PropertyListXmlWriter(ChunkSink sink) : PropertyListXmlWriter()
{
    sink_ = std::move(sink);
}

QByteArray PropertyListXmlWriter::finish()
{
    put(tail);
    out_.resize(used_);
    used_ = 0;
    return std::move(out_);
}

bool PropertyListXmlWriter::finishChunks()
{
    put(tail);
    passOn();
    return !sinkRefused_;
}

// Doubles the buffer when full, so that text of any size costs few copies.
char* PropertyListXmlWriter::room(qsizetype bytes)
{
    if (used_ + bytes > out_.size())
        out_.resize(std::max(used_ + bytes, 2 * out_.size()));
    return out_.data() + used_;
}

void PropertyListXmlWriter::put(const char* text, qsizetype length)
{
    char* at = room(length);
    std::memcpy(at, text, static_cast<std::size_t>(length));
    commit(at + length);
}

// Once the sink refused a piece, later ones are dropped: the walk still ends,
// but the text is known to be incomplete.
void PropertyListXmlWriter::passOn()
{
    const qsizetype room = out_.size();
    out_.resize(used_);
    if (!sinkRefused_ && used_ > 0 && !sink_(out_))
        sinkRefused_ = true;
    out_.resize(room); // keeps the buffer's room for the next piece
    used_ = 0;
}

// Every element starts with its indentation, so a piece always ends with a whole line.
void PropertyListXmlWriter::indent(int depth)
{
    if (sink_ && used_ >= chunkBytes)
        passOn();
    char* at = room(depth);
    std::memset(at, '\t', static_cast<std::size_t>(depth));
    commit(at + depth);
}

void PropertyListXmlWriter::element(const char* open, qsizetype openLength, const char* text, qsizetype length,
                                    const char* close, qsizetype closeLength)
{
    indent(depth_);
    char* at = room(openLength + length + closeLength);
    at = std::copy_n(open, openLength, at);
    at = std::copy_n(text, length, at);
    commit(std::copy_n(close, closeLength, at));
}

void PropertyListXmlWriter::boolean(bool value)
{
    indent(depth_);
    if (value)
        put("<true/>\n");
    else
        put("<false/>\n");
}

void PropertyListXmlWriter::integer(qint64 value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    element("<integer>", 9, text, result.ptr - text, "</integer>\n", 11);
}

void PropertyListXmlWriter::real(double value)
{
    char text[32];
    qsizetype length = 0;
    if (std::isnan(value)) {
        length = std::snprintf(text, sizeof text, "nan");
    } else if (std::isinf(value)) {
        length = std::snprintf(text, sizeof text, value > 0 ? "+infinity" : "-infinity");
    } else if (value == 0.0) {
        length = std::snprintf(text, sizeof text, std::signbit(value) ? "-0.0" : "0.0");
    } else {
        // "%.17g" without the process locale's decimal separator.
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
        length = result.ptr - text;
    }
    element("<real>", 6, text, length, "</real>\n", 8);
}

// int32 seconds from 2001 span the years 1933 to 2069: always four digits.
void PropertyListXmlWriter::date(qint32 secondsSinceReferenceDate)
{
    const qint64 unixSeconds = static_cast<qint64>(secondsSinceReferenceDate) + static_cast<qint64>(Date::unixEpochOffset);
    const qint64 days = unixSeconds >= 0 ? unixSeconds / 86400 : (unixSeconds - 86399) / 86400;
    const qint64 secondOfDay = unixSeconds - days * 86400;
    qint64 year = 0;
    int month = 0, day = 0;
    civilFromDays(days, &year, &month, &day);
    char text[20];
    char* p = twoDigits(twoDigits(text, year / 100), year % 100);
    *p++ = '-';
    p = twoDigits(p, month);
    *p++ = '-';
    p = twoDigits(p, day);
    *p++ = 'T';
    p = twoDigits(p, secondOfDay / 3600);
    *p++ = ':';
    p = twoDigits(p, secondOfDay / 60 % 60);
    *p++ = ':';
    p = twoDigits(p, secondOfDay % 60);
    *p++ = 'Z';
    element("<date>", 6, text, p - text, "</date>\n", 8);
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
// feed), written in place: no UTF-16 unit takes more than five bytes.
void PropertyListXmlWriter::escaped(const QString& text)
{
    const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = c + text.size();
    char* p = room(5 * text.size());
    while (c < end) {
        // Most names are plain ASCII: copied a unit at a time, without a branch per character kind.
        while (c < end && *c < 0x80 && !needsEscape[*c])
            *p++ = static_cast<char>(*c++);
        if (c == end)
            break;
        const char16_t unit = *c++;
        if (unit < 0x80) {
            switch (unit) {
            case u'&': p = std::copy_n("&amp;", 5, p); break;
            case u'<': p = std::copy_n("&lt;", 4, p); break;
            case u'>': p = std::copy_n("&gt;", 4, p); break;
            case u'\r': p = std::copy_n("&#13;", 5, p); break;
            default: *p++ = static_cast<char>(unit);
            }
            continue;
        }
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit) && c < end && QChar::isLowSurrogate(*c))
            code = QChar::surrogateToUcs4(unit, *c++);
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
    }
    commit(p);
}

void PropertyListXmlWriter::string(const QString& value)
{
    indent(depth_);
    put("<string>");
    escaped(value);
    put("</string>\n");
}

void PropertyListXmlWriter::key(const QString& key)
{
    indent(depth_);
    const auto address = reinterpret_cast<std::uintptr_t>(key.constData());
    SpelledKey& slot = spelledKeys_[(address >> 4 ^ address >> 10) % spelledKeySlots];
    if (slot.key.size() == key.size() && !slot.line.isEmpty()
        && std::memcmp(slot.key.constData(), key.constData(), sizeof(QChar) * std::size_t(key.size())) == 0) {
        put(slot.line.constData(), slot.line.size());
        return;
    }
    const qsizetype start = used_;
    put("<key>");
    escaped(key);
    put("</key>\n");
    // The slot's buffer is reused: names of files (the keys of a folder's
    // table) each come once, and must not cost an allocation apiece.
    slot.key = key;
    slot.line.resize(used_ - start);
    std::memcpy(slot.line.data(), out_.constData() + start, std::size_t(used_ - start));
}

void PropertyListXmlWriter::beginContainer(const char* open, qsizetype openLength, qsizetype count)
{
    indent(depth_);
    // "<array>\n" written as "<array/>\n" when empty.
    char* p = std::copy_n(open, openLength - 2, room(openLength + 1));
    p = count == 0 ? std::copy_n("/>\n", 3, p) : std::copy_n(">\n", 2, p);
    commit(p);
    empty_.push_back(count == 0);
    ++depth_;
}

void PropertyListXmlWriter::endContainer(const char* close, qsizetype closeLength)
{
    --depth_;
    const bool empty = empty_.back();
    empty_.pop_back();
    if (empty)
        return;
    indent(depth_);
    put(close, closeLength);
}

void PropertyListXmlWriter::beginArray(qsizetype count) { beginContainer("<array>\n", 8, count); }

void PropertyListXmlWriter::endArray() { endContainer("</array>\n", 9); }

void PropertyListXmlWriter::beginDictionary(qsizetype count) { beginContainer("<dict>\n", 7, count); }

void PropertyListXmlWriter::endDictionary() { endContainer("</dict>\n", 8); }

} // namespace platform
