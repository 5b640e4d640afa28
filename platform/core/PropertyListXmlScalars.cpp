#include "platform/core/PropertyListXmlScalars.h"

#include <algorithm>
#include <charconv>

namespace platform::plistxml {

namespace {

bool isDigits(const QString& s, qsizetype from, qsizetype count)
{
    if (from < 0 || from + count > s.size())
        return false;
    for (qsizetype i = from; i < from + count; ++i)
        if (s[i] < u'0' || s[i] > u'9')
            return false;
    return true;
}

int digitsValue(const QString& s, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i)
        value = value * 10 + (s[i].unicode() - u'0');
    return value;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

std::optional<Date> parseDate(const QString& text)
{
    const QString& s = text;
    if (s.size() < 20 || !isDigits(s, 0, 4) || s[4] != u'-' || !isDigits(s, 5, 2) || s[7] != u'-'
        || !isDigits(s, 8, 2) || s[10] != u'T' || !isDigits(s, 11, 2) || s[13] != u':' || !isDigits(s, 14, 2)
        || s[16] != u':' || !isDigits(s, 17, 2) || !s.endsWith(u'Z'))
        return std::nullopt;
    const int year = digitsValue(s, 0, 4), month = digitsValue(s, 5, 2), day = digitsValue(s, 8, 2);
    const int hour = digitsValue(s, 11, 2), minute = digitsValue(s, 14, 2), second = digitsValue(s, 17, 2);
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return std::nullopt;
    double fraction = 0.0;
    const qsizetype fractionLength = s.size() - 20;
    if (fractionLength > 0) {
        if (s[19] != u'.' || fractionLength < 2 || !isDigits(s, 20, fractionLength - 1))
            return std::nullopt;
        const QByteArray digits = "0" + s.mid(19, fractionLength).toLatin1();
        std::from_chars(digits.constData(), digits.constData() + digits.size(), fraction);
    } else if (s[19] != u'Z') {
        return std::nullopt;
    }
    const qint64 unixSeconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return Date::fromUnixTime(static_cast<double>(unixSeconds) + fraction);
}

// Decimal integers with an optional sign. Values above the signed 64-bit
// range (other writers' unsigned numbers) read as reals.
std::optional<Value> parseInteger(const QString& text)
{
    QByteArray s = text.trimmed().toLatin1();
    const bool plus = s.startsWith('+');
    if (plus)
        s.remove(0, 1);
    const qsizetype firstDigit = !plus && s.startsWith('-') ? 1 : 0;
    if (s.size() == firstDigit
        || !std::all_of(s.cbegin() + firstDigit, s.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const char* begin = s.constData();
    const char* end = begin + s.size();
    qint64 value = 0;
    auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc() && result.ptr == end)
        return Value(value);
    std::uint64_t unsignedValue = 0;
    result = std::from_chars(begin, end, unsignedValue);
    if (result.ec == std::errc() && result.ptr == end)
        return Value(static_cast<double>(unsignedValue));
    return std::nullopt;
}

// Reals as written by libplist and other writers: "%.17g" numbers, "nan",
// "+infinity" and "-infinity" (and "inf").
std::optional<double> parseReal(const QString& text)
{
    QByteArray s = text.trimmed().toLatin1();
    if (s.startsWith('+') && s.size() > 1 && s[1] != '-' && s[1] != '+')
        s.remove(0, 1);
    double value = 0.0;
    const char* end = s.constData() + s.size();
    const auto result = std::from_chars(s.constData(), end, value);
    if (s.isEmpty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<QByteArray> parseData(const QString& text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (c.unicode() > 0x7f)
            return std::nullopt;
        compact.append(static_cast<char>(c.unicode()));
    }
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace platform::plistxml
