#include "pemmet/FirefoxPreferences.h"

#include <QStringDecoder>

#include <limits>
#include <optional>

using platform::Value;

namespace {

bool isIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One pass over the text; every method either consumes what it reads or
// fails, and a failed statement is skipped past its ";", so the reader always
// moves on and ends at the end of the text.
class Reader {
public:
    explicit Reader(const QByteArray& text) : text_(text) {}

    bool atEnd() { skipSpaceAndComments(); return pos_ >= text_.size(); }

    // One statement; none when it cannot be read (the reader then stands
    // after the statement's ";").
    std::optional<std::pair<QString, Value>> statement()
    {
        std::optional<std::pair<QString, Value>> answer = readStatement();
        if (!answer)
            skipPastSemicolon();
        return answer;
    }

private:
    std::optional<std::pair<QString, Value>> readStatement()
    {
        const QByteArray keyword = identifier();
        if (keyword != "user_pref" && keyword != "pref" && keyword != "sticky_pref")
            return std::nullopt;
        QString name;
        Value value;
        if (!expect('(') || !string(&name) || !expect(',') || !readValue(&value))
            return std::nullopt;
        // pref("name", value, locked, sticky): attributes change nothing we read.
        while (peek() == ',') {
            ++pos_;
            if (identifier().isEmpty())
                return std::nullopt;
        }
        if (!expect(')') || !expect(';'))
            return std::nullopt;
        return std::make_pair(name, value);
    }

    char peek()
    {
        skipSpaceAndComments();
        return pos_ < text_.size() ? text_.at(pos_) : '\0';
    }

    bool expect(char c)
    {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }

    QByteArray identifier()
    {
        if (!isIdentifierStart(peek()))
            return {};
        const qsizetype start = pos_;
        while (pos_ < text_.size() && (isIdentifierStart(text_.at(pos_)) || isDigit(text_.at(pos_))))
            ++pos_;
        return text_.mid(start, pos_ - start);
    }

    bool readValue(Value* value)
    {
        const char c = peek();
        if (c == '"' || c == '\'') {
            QString text;
            if (!string(&text))
                return false;
            *value = Value(text);
            return true;
        }
        if (c == '-' || c == '+' || isDigit(c))
            return integer(value);
        const QByteArray word = identifier();
        if (word == "true" || word == "false") {
            *value = Value(word == "true");
            return true;
        }
        return false;
    }

    // Firefox keeps integer preferences in 32 bits; a larger number is an error there too.
    bool integer(Value* value)
    {
        bool negative = false;
        if (text_.at(pos_) == '-' || text_.at(pos_) == '+')
            negative = text_.at(pos_++) == '-';
        if (pos_ >= text_.size() || !isDigit(text_.at(pos_)))
            return false;
        qint64 number = 0;
        while (pos_ < text_.size() && isDigit(text_.at(pos_))) {
            number = number * 10 + (text_.at(pos_++) - '0');
            if (number > qint64(std::numeric_limits<qint32>::max()) + 1)
                return false;
        }
        if (negative)
            number = -number;
        if (number > std::numeric_limits<qint32>::max())
            return false;
        *value = Value(number);
        return true;
    }

    bool string(QString* out)
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        ++pos_;
        out->clear();
        qsizetype runStart = pos_;
        while (pos_ < text_.size()) {
            const char c = text_.at(pos_);
            if (c == quote || c == '\\') {
                if (!appendUtf8(text_.mid(runStart, pos_ - runStart), out))
                    return false;
                ++pos_;
                if (c == quote)
                    return true;
                if (!escape(out))
                    return false;
                runStart = pos_;
            } else if (c == '\0') {
                return false;
            } else {
                ++pos_;
            }
        }
        return false; // unterminated
    }

    static bool appendUtf8(const QByteArray& bytes, QString* out)
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(bytes);
        if (decoder.hasError())
            return false;
        out->append(text);
        return true;
    }

    // After a backslash: appends the escaped character.
    bool escape(QString* out)
    {
        if (pos_ >= text_.size())
            return false;
        const char c = text_.at(pos_++);
        switch (c) {
        case '"': case '\'': case '\\': case '/': out->append(QLatin1Char(c)); return true;
        case 'b': out->append(QLatin1Char('\b')); return true;
        case 'f': out->append(QLatin1Char('\f')); return true;
        case 'n': out->append(QLatin1Char('\n')); return true;
        case 'r': out->append(QLatin1Char('\r')); return true;
        case 't': out->append(QLatin1Char('\t')); return true;
        case 'v': out->append(QLatin1Char('\v')); return true;
        case 'x': {
            const int code = hexNumber(2);
            if (code <= 0)
                return false;
            out->append(QChar(code));
            return true;
        }
        case 'u': return unicodeEscape(out);
        default: return false;
        }
    }

    bool unicodeEscape(QString* out)
    {
        const int unit = hexNumber(4);
        if (unit <= 0 || QChar::isLowSurrogate(char16_t(unit)))
            return false;
        if (!QChar::isHighSurrogate(char16_t(unit))) {
            out->append(QChar(char16_t(unit)));
            return true;
        }
        if (pos_ + 1 >= text_.size() || text_.at(pos_) != '\\' || text_.at(pos_ + 1) != 'u')
            return false;
        pos_ += 2;
        const int low = hexNumber(4);
        if (low < 0 || !QChar::isLowSurrogate(char16_t(low)))
            return false;
        out->append(QChar(char16_t(unit)));
        out->append(QChar(char16_t(low)));
        return true;
    }

    // `digits` hex digits as a number, or -1.
    int hexNumber(int digits)
    {
        if (pos_ + digits > text_.size())
            return -1;
        int number = 0;
        for (int i = 0; i < digits; ++i) {
            const int digit = hexDigit(text_.at(pos_ + i));
            if (digit < 0)
                return -1;
            number = number * 16 + digit;
        }
        pos_ += digits;
        return number;
    }

    void skipSpaceAndComments()
    {
        while (pos_ < text_.size()) {
            const char c = text_.at(pos_);
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '#' || startsHere("//")) {
                const qsizetype end = text_.indexOf('\n', pos_);
                pos_ = end < 0 ? text_.size() : end + 1;
            } else if (startsHere("/*")) {
                const qsizetype end = text_.indexOf("*/", pos_ + 2);
                pos_ = end < 0 ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    bool startsHere(const char* token) const
    {
        return QByteArrayView(text_).sliced(pos_).startsWith(token);
    }

    void skipPastSemicolon()
    {
        const qsizetype end = text_.indexOf(';', pos_);
        pos_ = end < 0 ? text_.size() : end + 1;
    }

    const QByteArray& text_;
    qsizetype pos_ = 0;
};

} // namespace

ComVantorel_PemmetFirefoxPreferences ComVantorel_PemmetFirefoxPreferences::parse(const QByteArray& text)
{
    ComVantorel_PemmetFirefoxPreferences preferences;
    preferences.merge(text);
    return preferences;
}

void ComVantorel_PemmetFirefoxPreferences::merge(const QByteArray& text)
{
    Reader reader(text);
    while (!reader.atEnd()) {
        if (std::optional<std::pair<QString, Value>> statement = reader.statement())
            values_.insert(statement->first, statement->second);
        else
            ++skipped_;
    }
}
