#include "platform/core/PropertyListXmlReader.h"

#include "platform/core/PropertyList.h"
#include "platform/core/PropertyListMarkers.h"
#include "platform/core/PropertyListXmlFastReader.h"
#include "platform/core/PropertyListXmlScalars.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace platform {

namespace {

using Token = QXmlStreamReader::TokenType;
using namespace plistxml;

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
    if (std::optional<Value> common = PropertyListXmlFastReader::read(data))
        return std::move(*common);
    Reader reader(data);
    Value root = reader.readDocument();
    if (root.isNull())
        fail(error, reader.error());
    return root;
}

} // namespace platform
