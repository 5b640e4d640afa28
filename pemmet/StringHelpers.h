#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

using PemmetCharacterTest = std::function<bool(QChar)>;

// True when `string` begins with `prefix`, ignoring case.
bool pemmetHasCaseInsensitivePrefix(const QString& string, const QString& prefix);

// `string` without `prefix` (or `suffix`) when it has it, else unchanged.
QString pemmetStringByDeletingPrefix(const QString& string, const QString& prefix);
QString pemmetStringByDeletingSuffix(const QString& string, const QString& suffix);

// White space and line ends, the usual word separators.
bool pemmetIsWhitespaceOrNewline(QChar c);

// Splits `text` at the characters `isSeparator` accepts, dropping empty
// parts (runs of separators separate once). A character of
// `quoteDelimiters` opens a quoted stretch that runs to the next same
// character; inside it separators are ordinary characters. The delimiters
// themselves are removed, an unclosed quote runs to the end of the text, and
// quoted and unquoted text that touch form one part:
//   a "b c" d    ->  a | b c | d
//   x"y z"       ->  xy z
QStringList pemmetComponentsSeparatedByCharactersInSet(const QString& text, const PemmetCharacterTest& isSeparator,
                                                       const QString& quoteDelimiters = QString());

// The ordinal of `number` in the words of `localeName` (an ICU locale such as
// "en_US"; the process's locale when empty): "1st", "2nd", "23rd" in English.
// Falls back to the plain number when the locale has no ordinal rules.
QString PemmetOrdinalStringForNumber(qint64 number, const QString& localeName = QString());

// A new random UUID in the canonical upper-case form
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
QString PemmetGenerateUUIDString();

// `string` in a case: 0 unchanged, 1 title case (each word's first letter
// upper case, the rest lower case, by ICU's word boundaries), 2 lower case,
// 3 upper case, all by the rules of the process's locale (ICU's default).
// Any other code leaves the string unchanged.
QString pemmetStringWithCase(const QString& string, quint64 stringCase);

// `string` with every `character` written twice (an apostrophe inside a
// quoted literal of a date pattern).
QString pemmetStringByEscapingCharacter(const QString& string, QChar character);
