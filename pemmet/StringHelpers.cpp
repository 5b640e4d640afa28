#include "pemmet/StringHelpers.h"

#include <QLocale>
#include <QUuid>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

bool pemmetHasCaseInsensitivePrefix(const QString& string, const QString& prefix)
{
    return string.startsWith(prefix, Qt::CaseInsensitive);
}

QString pemmetStringByDeletingPrefix(const QString& string, const QString& prefix)
{
    return !prefix.isEmpty() && string.startsWith(prefix) ? string.mid(prefix.size()) : string;
}

QString pemmetStringByDeletingSuffix(const QString& string, const QString& suffix)
{
    return !suffix.isEmpty() && string.endsWith(suffix) ? string.left(string.size() - suffix.size()) : string;
}

bool pemmetIsWhitespaceOrNewline(QChar c) { return c.isSpace(); }

QStringList pemmetComponentsSeparatedByCharactersInSet(const QString& text, const PemmetCharacterTest& isSeparator,
                                                       const QString& quoteDelimiters)
{
    QStringList parts;
    QString current;
    QChar openQuote;
    bool quoted = false;
    for (const QChar c : text) {
        if (quoted) {
            if (c == openQuote)
                quoted = false;
            else
                current += c;
        } else if (quoteDelimiters.contains(c)) {
            quoted = true;
            openQuote = c;
        } else if (isSeparator(c)) {
            if (!current.isEmpty())
                parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        parts << current;
    return parts;
}

QString PemmetOrdinalStringForNumber(qint64 number, const QString& localeName)
{
    const QString name = localeName.isEmpty() ? QLocale().name() : localeName;
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::RuleBasedNumberFormat>(
        icu::URBNF_ORDINAL, icu::Locale(name.toLatin1().constData()), status);
    if (U_FAILURE(status))
        return QString::number(number);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(number), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString PemmetGenerateUUIDString() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString pemmetStringWithCase(const QString& string, quint64 stringCase)
{
    if (stringCase < 1 || stringCase > 3 || string.isEmpty())
        return string;
    icu::UnicodeString text(reinterpret_cast<const UChar*>(string.utf16()), static_cast<int32_t>(string.size()));
    const icu::Locale& locale = icu::Locale::getDefault();
    if (stringCase == 1) {
        // A word-break iterator is costly to make: one per thread and locale.
        thread_local std::unique_ptr<icu::BreakIterator> words;
        thread_local std::string wordsLocale;
        if (!words || wordsLocale != locale.getName()) {
            UErrorCode status = U_ZERO_ERROR;
            words.reset(icu::BreakIterator::createWordInstance(locale, status));
            if (U_FAILURE(status))
                words.reset();
            wordsLocale = locale.getName();
        }
        text.toTitle(words.get(), locale);
    }
    else if (stringCase == 2)
        text.toLower(locale);
    else
        text.toUpper(locale);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString pemmetStringByEscapingCharacter(const QString& string, QChar character)
{
    QString escaped = string;
    return escaped.replace(character, QString(2, character));
}
