/*
 * Turns the text of dates, integers, reals and base64 data into values, with std::nullopt as the
 * answer to a bad spelling. For dates and numbers the QString overloads only make bytes of the
 * text and pass a view of them to the string_view overloads, which hold the grammar. Base64 is
 * taken from a QString alone. No state is kept between calls.
 */
#include "platform/core/PropertyListXmlScalars.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace platform::plistxml {

namespace {

// A count of 0 passes, so callers that need at least one digit must check for that themselves.
bool isDigits(std::string_view s, std::size_t from, std::size_t count)
{
    if (from + count > s.size())
        return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from),
                       s.begin() + static_cast<std::ptrdiff_t>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Checks neither bounds nor characters: the caller must have matched the digits first.
int digitsValue(std::string_view s, std::size_t from, std::size_t count)
{
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i)
        value = value * 10 + (s[i] - '0');
    return value;
}

// The text in Latin-1 when it is all ASCII (every spelling of a scalar is),
// or none: a wider character makes the spelling invalid, which no Latin-1
// byte must stand for.
std::optional<QByteArray> asciiOf(const QString& text)
{
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7F; }))
        return std::nullopt;
    return text.toLatin1();
}

// The view owns nothing, so `bytes` must outlive it.
std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before.
    year -= month <= 2 ? 1 : 0;
    // Division truncates towards zero, so 399 is taken off first to round negative years down:
    // year -1 falls in era -1, not 0.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // March is month 0 here, and the formula gives the days before each month: 0 for March, 31 for
    // April, 61 for May.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 and day 135080 of it make 584388
    // + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// The month must be 1 to 12, as it indexes the table.
int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

// Unlike the numbers, a date is not trimmed: surrounding whitespace makes it invalid.
std::optional<Date> parseDate(const QString& text)
{
    const std::optional<QByteArray> ascii = asciiOf(text);
    return ascii ? parseDate(viewOf(*ascii)) : std::nullopt;
}

std::optional<Date> parseDate(std::string_view s)
{
    // The fixed layout checked in one pass: a database holds dates by the hundred thousand.
    constexpr std::string_view layout = "dddd-dd-ddTdd:dd:dd";
    if (s.size() < 20 || s.back() != 'Z')
        return std::nullopt;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const bool fits = layout[i] == 'd' ? s[i] >= '0' && s[i] <= '9' : s[i] == layout[i];
        if (!fits)
            return std::nullopt;
    }
    const int year = digitsValue(s, 0, 4), month = digitsValue(s, 5, 2), day = digitsValue(s, 8, 2);
    const int hour = digitsValue(s, 11, 2), minute = digitsValue(s, 14, 2), second = digitsValue(s, 17, 2);
    // The month is tested before daysInMonth() uses it as an index. A leap second, written as 60,
    // is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return std::nullopt;
    double fraction = 0.0;
    // What lies between the seconds and the Z, point included: ".25" gives 3, of which the last
    // two must be digits.
    const std::size_t fractionLength = s.size() - 20;
    if (fractionLength > 0) {
        if (s[19] != '.' || fractionLength < 2 || !isDigits(s, 20, fractionLength - 1))
            return std::nullopt;
        const std::string digits = "0" + std::string(s.substr(19, fractionLength));
        std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
    } else if (s[19] != 'Z') {
        return std::nullopt;
    }
    const qint64 unixSeconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return Date::fromUnixTime(static_cast<double>(unixSeconds) + fraction);
}

// Decimal integers with an optional sign. Values above the signed 64-bit
// range (other writers' unsigned numbers) read as reals.
std::optional<Value> parseInteger(const QString& text)
{
    // The temporary bytes live until the end of the full expression, so the view holds throughout
    // the call.
    return parseInteger(viewOf(text.trimmed().toLatin1()));
}

std::optional<Value> parseInteger(std::string_view s)
{
    // std::from_chars takes a minus but no plus, so the plus is dropped here. After one, a minus
    // no longer counts as a sign, which refuses "+-5".
    const bool plus = !s.empty() && s.front() == '+';
    if (plus)
        s.remove_prefix(1);
    const std::size_t firstDigit = !plus && !s.empty() && s.front() == '-' ? 1 : 0;
    if (s.size() == firstDigit || !isDigits(s, firstDigit, s.size() - firstDigit))
        return std::nullopt;
    const char* begin = s.data();
    const char* end = begin + s.size();
    qint64 value = 0;
    auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc() && result.ptr == end)
        return Value(value);
    // Reached when the signed range is exceeded: 9223372036854775808 becomes a double, rounded
    // where it needs more than 53 bits. Negative numbers fail here, since an unsigned conversion
    // takes no minus, as does anything above 18446744073709551615.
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
    return parseReal(viewOf(text.trimmed().toLatin1()));
}

std::optional<double> parseReal(std::string_view s)
{
    // A plus before another sign stays, so that std::from_chars refuses "+-1" rather than reading
    // -1.
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+')
        s.remove_prefix(1);
    double value = 0.0;
    const char* end = s.data() + s.size();
    const auto result = std::from_chars(s.data(), end, value);
    // The whole text must be consumed, which refuses "1.5x"; a number out of a double's range,
    // such as "1e999", is refused too.
    if (s.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<QByteArray> parseData(const QString& text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        // Whitespace must go first, because the strict decoding below fails on any character
        // outside the base64 alphabet.
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        // Checked before the narrowing cast, which would turn U+0141 into 'A' and let it pass as
        // base64.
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
