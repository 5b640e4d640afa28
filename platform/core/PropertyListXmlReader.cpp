#include "platform/core/PropertyListXmlReader.h"

#include "platform/core/PropertyList.h"
#include "platform/core/PropertyListMarkers.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace platform {

namespace {

using Token = QXmlStreamReader::TokenType;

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

// "2001-01-01T00:00:00Z", optionally with a fraction of a second before the Z.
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

class Reader {
public:
    explicit Reader(const QByteArray& data) : xml_(data) {}

    Value readDocument()
    {
        if (!expectStart(QStringLiteral("plist")))
            return Value();
        if (nextTag() != Token::StartElement) {
            fail(QStringLiteral("a <plist> element must hold one value"));
            return Value();
        }
        Value root = readValue(1);
        if (root.isNull())
            return Value();
        if (nextTag() != Token::EndElement) {
            fail(QStringLiteral("a <plist> element must hold one value"));
            return Value();
        }
        if (nextTag() != Token::EndDocument) {
            fail(QStringLiteral("unexpected content after the </plist> element"));
            return Value();
        }
        return root;
    }

    Error error() const
    {
        return Error{QStringLiteral("PropertyList"), 2, QStringLiteral("Malformed XML property list: ") + failure_};
    }

private:
    bool fail(const QString& message)
    {
        if (failure_.isEmpty())
            failure_ = QStringLiteral("line %1, column %2: %3")
                           .arg(xml_.lineNumber())
                           .arg(xml_.columnNumber())
                           .arg(xml_.hasError() ? xml_.errorString() : message);
        return false;
    }

    // The next start or end element (or the end of the document), skipping
    // whitespace, comments and processing instructions; anything else fails.
    Token nextTag()
    {
        for (;;) {
            const Token token = xml_.readNext();
            switch (token) {
            case Token::StartElement:
            case Token::EndElement:
            case Token::EndDocument: return token;
            case Token::StartDocument:
            case Token::Comment:
            case Token::ProcessingInstruction: continue;
            case Token::DTD:
                if (!xml_.entityDeclarations().isEmpty()) {
                    fail(QStringLiteral("entity declarations are not accepted"));
                    return Token::Invalid;
                }
                continue;
            case Token::Characters:
                if (xml_.isWhitespace())
                    continue;
                fail(QStringLiteral("unexpected text"));
                return Token::Invalid;
            default: fail(QStringLiteral("unexpected content")); return Token::Invalid;
            }
        }
    }

    bool expectStart(const QString& name)
    {
        if (nextTag() != Token::StartElement || xml_.name() != name)
            return fail(QStringLiteral("expected <%1>").arg(name));
        return true;
    }

    std::optional<QString> readText()
    {
        QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError()) {
            fail(QString());
            return std::nullopt;
        }
        return text;
    }

    enum class Kind { String, Integer, Real, True, False, Date, Data, Array, Dictionary, Unknown };

    static constexpr std::pair<QStringView, Kind> kinds[] = {
        {u"string", Kind::String}, {u"integer", Kind::Integer}, {u"real", Kind::Real},
        {u"true", Kind::True},     {u"false", Kind::False},     {u"date", Kind::Date},
        {u"data", Kind::Data},     {u"array", Kind::Array},     {u"dict", Kind::Dictionary},
    };

    static Kind kindOf(QStringView name)
    {
        for (const auto& [spelling, kind] : kinds)
            if (name == spelling)
                return kind;
        return Kind::Unknown;
    }

    static QStringView spellingOf(Kind kind)
    {
        for (const auto& [spelling, k] : kinds)
            if (k == kind)
                return spelling;
        return {};
    }

    // Reads the element whose start tag was just read; `level` counts the
    // containers it sits in, itself included.
    Value readValue(int level)
    {
        const Kind kind = kindOf(xml_.name());
        if (kind == Kind::Array)
            return readArray(level);
        if (kind == Kind::Dictionary)
            return readDictionary(level);
        if (kind == Kind::Unknown) {
            fail(QStringLiteral("unexpected element <%1>").arg(xml_.name()));
            return Value();
        }
        const std::optional<QString> text = readText();
        if (!text)
            return Value();
        Value value = scalar(kind, *text);
        if (value.isNull())
            fail(QStringLiteral("invalid <%1> element \"%2\"").arg(spellingOf(kind), text->left(40)));
        return value;
    }

    static Value scalar(Kind kind, const QString& text)
    {
        switch (kind) {
        case Kind::String: return text;
        case Kind::Integer: return parseInteger(text).value_or(Value());
        case Kind::Real: {
            const auto real = parseReal(text);
            return real ? Value(*real) : Value();
        }
        case Kind::True:
        case Kind::False: return text.trimmed().isEmpty() ? Value(kind == Kind::True) : Value();
        case Kind::Date: {
            const auto date = parseDate(text.trimmed());
            return date ? Value(*date) : Value();
        }
        case Kind::Data: {
            const auto data = parseData(text);
            return data ? Value(*data) : Value();
        }
        default: return Value();
        }
    }

    Value readArray(int level)
    {
        if (!plistmarkers::mayOpen(false, level)) {
            fail(plistmarkers::tooDeep());
            return Value();
        }
        Array array;
        for (Token token = nextTag(); token != Token::EndElement; token = nextTag()) {
            if (token != Token::StartElement) {
                fail(QStringLiteral("unterminated <array>"));
                return Value();
            }
            Value element = readValue(level + 1);
            if (element.isNull())
                return Value();
            array.append(std::move(element));
        }
        return array;
    }

    Value readDictionary(int level)
    {
        if (!plistmarkers::mayOpen(true, level)) {
            fail(plistmarkers::tooDeep());
            return Value();
        }
        Dictionary dictionary;
        for (Token token = nextTag(); token != Token::EndElement; token = nextTag()) {
            if (token != Token::StartElement || xml_.name() != u"key") {
                fail(QStringLiteral("expected <key> in <dict>"));
                return Value();
            }
            const std::optional<QString> key = readText();
            if (!key)
                return Value();
            if (nextTag() != Token::StartElement) {
                fail(QStringLiteral("key \"%1\" has no value").arg(key->left(40)));
                return Value();
            }
            Value value = readValue(level + 1);
            if (value.isNull())
                return Value();
            dictionary.setValue(*key, std::move(value));
        }
        Value value = plistmarkers::resolve(std::move(dictionary), true, level);
        if (value.isNull())
            fail(plistmarkers::tooDeep());
        return value;
    }

    QXmlStreamReader xml_;
    QString failure_;
};

} // namespace

Value PropertyListXmlReader::read(const QByteArray& data, Error* error)
{
    Reader reader(data);
    Value root = reader.readDocument();
    if (root.isNull())
        fail(error, reader.error());
    return root;
}

} // namespace platform
