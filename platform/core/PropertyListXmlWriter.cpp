#include "platform/core/PropertyListXmlWriter.h"

#include "platform/core/Date.h"

#include <charconv>
#include <cmath>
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

} // namespace

PropertyListXmlWriter::PropertyListXmlWriter()
{
    out_.reserve(4096);
    out_.append(head, sizeof head - 1);
}

PropertyListXmlWriter::PropertyListXmlWriter(ChunkSink sink) : PropertyListXmlWriter()
{
    sink_ = std::move(sink);
}

QByteArray PropertyListXmlWriter::finish()
{
    out_.append(tail, sizeof tail - 1);
    return std::move(out_);
}

bool PropertyListXmlWriter::finishChunks()
{
    out_.append(tail, sizeof tail - 1);
    passOn();
    return !sinkRefused_;
}

// Once the sink refused a piece, later ones are dropped: the walk still ends,
// but the text is known to be incomplete.
void PropertyListXmlWriter::passOn()
{
    if (!sinkRefused_ && !out_.isEmpty() && !sink_(out_))
        sinkRefused_ = true;
    out_.resize(0); // keeps the buffer's room for the next piece
}

// Every element starts with its indentation, so a piece always ends with a whole line.
void PropertyListXmlWriter::indent(int depth)
{
    if (sink_ && out_.size() >= chunkBytes)
        passOn();
    static constexpr char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr int chunk = sizeof tabs - 1;
    for (; depth > chunk; depth -= chunk)
        out_.append(tabs, chunk);
    out_.append(tabs, depth);
}

void PropertyListXmlWriter::element(const char* tag, const char* text, qsizetype length)
{
    const qsizetype tagLength = static_cast<qsizetype>(std::strlen(tag));
    indent(depth_);
    out_.append('<').append(tag, tagLength).append('>');
    out_.append(text, length);
    out_.append("</", 2).append(tag, tagLength).append(">\n", 2);
}

void PropertyListXmlWriter::boolean(bool value)
{
    indent(depth_);
    out_.append(value ? "<true/>\n" : "<false/>\n");
}

void PropertyListXmlWriter::integer(qint64 value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    element("integer", text, result.ptr - text);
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
    element("real", text, length);
}

void PropertyListXmlWriter::date(qint32 secondsSinceReferenceDate)
{
    const qint64 unixSeconds = static_cast<qint64>(secondsSinceReferenceDate) + static_cast<qint64>(Date::unixEpochOffset);
    const qint64 days = unixSeconds >= 0 ? unixSeconds / 86400 : (unixSeconds - 86399) / 86400;
    const qint64 secondOfDay = unixSeconds - days * 86400;
    qint64 year = 0;
    int month = 0, day = 0;
    civilFromDays(days, &year, &month, &day);
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld:%02lldZ",
                                     static_cast<long long>(year), month, day,
                                     static_cast<long long>(secondOfDay / 3600),
                                     static_cast<long long>(secondOfDay / 60 % 60),
                                     static_cast<long long>(secondOfDay % 60));
    element("date", text, length);
}

void PropertyListXmlWriter::data(const QByteArray& value)
{
    indent(depth_);
    out_.append("<data>\n", 7);
    const QByteArray base64 = value.toBase64();
    const int lineIndent = std::min(depth_, deepestDataIndent);
    const qsizetype width = widestDataLine - 8 * lineIndent;
    for (qsizetype at = 0; at < base64.size(); at += width) {
        indent(lineIndent);
        out_.append(base64.constData() + at, std::min(width, base64.size() - at)).append('\n');
    }
    indent(depth_);
    out_.append("</data>\n", 8);
}

// XML has no UID; the walker writes its marker dictionary instead.
void PropertyListXmlWriter::uid(quint32 value) { integer(value); }

// UTF-8 with &, <, > and CR escaped (a raw CR would read back as a line feed).
void PropertyListXmlWriter::escaped(const QString& text)
{
    const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = c + text.size();
    while (c < end) {
        const char16_t* run = c;
        while (c < end && *c < 0x80 && *c != u'&' && *c != u'<' && *c != u'>' && *c != u'\r')
            ++c;
        if (c > run) {
            const qsizetype at = out_.size();
            out_.resize(at + (c - run));
            char* p = out_.data() + at;
            for (; run < c; ++run)
                *p++ = static_cast<char>(*run);
        }
        if (c == end)
            break;
        switch (*c) {
        case u'&': out_.append("&amp;", 5); break;
        case u'<': out_.append("&lt;", 4); break;
        case u'>': out_.append("&gt;", 4); break;
        case u'\r': out_.append("&#13;", 5); break;
        default: {
            char32_t code = *c;
            if (QChar::isHighSurrogate(*c) && c + 1 < end && QChar::isLowSurrogate(c[1])) {
                code = QChar::surrogateToUcs4(c[0], c[1]);
                ++c;
            }
            char bytes[4];
            int length = 0;
            if (code < 0x800) {
                bytes[length++] = static_cast<char>(0xC0 | (code >> 6));
            } else if (code < 0x10000) {
                bytes[length++] = static_cast<char>(0xE0 | (code >> 12));
                bytes[length++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            } else {
                bytes[length++] = static_cast<char>(0xF0 | (code >> 18));
                bytes[length++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                bytes[length++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            }
            bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
            out_.append(bytes, length);
        }
        }
        ++c;
    }
}

void PropertyListXmlWriter::string(const QString& value)
{
    indent(depth_);
    out_.append("<string>", 8);
    escaped(value);
    out_.append("</string>\n", 10);
}

void PropertyListXmlWriter::key(const QString& key)
{
    indent(depth_);
    out_.append("<key>", 5);
    escaped(key);
    out_.append("</key>\n", 7);
}

void PropertyListXmlWriter::beginContainer(const char* tag, qsizetype count)
{
    indent(depth_);
    out_.append('<').append(tag).append(count == 0 ? "/>\n" : ">\n");
    empty_.push_back(count == 0);
    ++depth_;
}

void PropertyListXmlWriter::endContainer(const char* tag)
{
    --depth_;
    const bool empty = empty_.back();
    empty_.pop_back();
    if (empty)
        return;
    indent(depth_);
    out_.append("</", 2).append(tag).append(">\n", 2);
}

void PropertyListXmlWriter::beginArray(qsizetype count) { beginContainer("array", count); }

void PropertyListXmlWriter::endArray() { endContainer("array"); }

void PropertyListXmlWriter::beginDictionary(qsizetype count) { beginContainer("dict", count); }

void PropertyListXmlWriter::endDictionary() { endContainer("dict"); }

} // namespace platform
