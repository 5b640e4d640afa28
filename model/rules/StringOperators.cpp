#include "model/rules/StringOperators.h"

#include "model/files/ValueWrapper.h"
#include "model/rules/PatternOperand.h"

#include <QUrl>

using platform::Value;

namespace {

// The host of the text read as an address; empty when it reads as none.
QString hostOf(const QString& string)
{
    const QUrl url(string, QUrl::StrictMode);
    return url.isValid() ? url.host(QUrl::FullyDecoded) : QString();
}

bool isSeparator(QChar c)
{
    return c.isSpace() || c == QLatin1Char(',');
}

} // namespace

QString ComVantorel_FerloStringOperators::ferloDomain(const QString& string)
{
    const QString host = hostOf(string);
    if (!host.isEmpty())
        return host;
    const qsizetype at = string.indexOf(QLatin1Char('@'));
    if (at < 0)
        return QString();
    QString domain = string.mid(at + 1);
    if (domain.endsWith(QLatin1Char('>')))
        domain.chop(1);
    return domain;
}

bool ComVantorel_FerloStringOperators::ferloIsEmail(const QString& string)
{
    return hostOf(string).isEmpty() && string.contains(QLatin1Char('@'));
}

bool ComVantorel_FerloStringOperators::ferloContainsObject(const QString& string, const Value& argument)
{
    const Value plain = ComVantorel_FerloValueWrapper::unwrapped(argument);
    const QString searched = plain.isString() ? plain.toString() : plain.description();
    return string.contains(searched, Qt::CaseInsensitive);
}

bool ComVantorel_FerloStringOperators::ferloContainsDomain(const QString& string, const QString& domain)
{
    if (domain.isEmpty())
        return false;
    QString own = ferloDomain(string);
    if (own.isNull())
        own = string;
    const QString foldedOwn = own.toCaseFolded();
    const QString foldedDomain = domain.toCaseFolded();
    if (!foldedOwn.endsWith(foldedDomain))
        return false;
    const qsizetype before = foldedOwn.size() - foldedDomain.size() - 1;
    return before < 0 || foldedOwn.at(before) == QLatin1Char('.');
}

bool ComVantorel_FerloStringOperators::ferloMatchesPattern(const QString& string, const Value& pattern)
{
    static const QString selector = QStringLiteral("ferloMatchesPattern:");
    return ComVantorel_FerloPatternOperand::patternOf(pattern, selector)
        ->matchesString(string.normalized(QString::NormalizationForm_D), false);
}

bool ComVantorel_FerloStringOperators::ferloMatchesPattern(const QString& string, const Value& pattern,
                                                           bool isContent, qint64 occurrence)
{
    static const QString selector = QStringLiteral("ferloMatchesPattern:isContent:matchOccurrence:");
    return ComVantorel_FerloPatternOperand::patternOf(pattern, selector, occurrence)->matchesString(string, isContent);
}

QStringList ComVantorel_FerloStringOperators::ferloCompletionStrings(const QString& string)
{
    QStringList words;
    const qsizetype length = string.size();
    qsizetype i = 0;
    while (i < length) {
        while (i < length && isSeparator(string.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < length && !isSeparator(string.at(i)) && string.at(i) != QLatin1Char('"'))
            ++i;
        if (i > start)
            words.append(string.mid(start, i - start));
        if (i < length && string.at(i) == QLatin1Char('"')) {
            const qsizetype close = string.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                // No closing quote: read on after the opening one as plain text.
                ++i;
                continue;
            }
            words.append(string.mid(i + 1, close - i - 1));
            i = close + 1;
        }
    }
    QStringList kept;
    for (const QString& word : words) {
        if (word.size() > 2)
            kept.append(word);
    }
    return kept;
}

bool ComVantorel_FerloStringOperators::ferloIsCompletionCharacter(char32_t character)
{
    return character != U'"' && character != U',' && QChar::isPrint(character);
}
