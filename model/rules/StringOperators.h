#pragma once

#include "platform/core/Value.h"

#include <QString>
#include <QStringList>

// The condition operators and helpers on texts (a file's name, its source
// address, a sender, ...). Thread-safe; none of them touches a file.
class ComVantorel_FerloStringOperators {
public:
    ComVantorel_FerloStringOperators() = delete;

    // The domain a text names: the host when the text reads as an address
    // with a host ("https://www.example.com/a" gives www.example.com);
    // otherwise, when it holds "@", what follows the first "@" without one
    // closing ">" ("Ann <ann@mail.example.com>" gives mail.example.com); a
    // null string when it names none.
    static QString ferloDomain(const QString& string);
    // The text holds "@" and reads as no address with a host.
    static bool ferloIsEmail(const QString& string);

    // `argument` occurs in the text, ignoring letter case. A text argument
    // is used as it stands (a wrapped one unwrapped), anything else by its
    // description (the number 12 looks for "12").
    static bool ferloContainsObject(const QString& string, const platform::Value& argument);
    // The text's domain (the whole text when it names none) ends with
    // `domain`, and either is `domain` or has "." just before it: a domain
    // mail.shop.net contains shop.net and net, not hop.net. Letter case
    // plays no part (domain names have none). An empty `domain` matches nothing.
    static bool ferloContainsDomain(const QString& string, const QString& domain);

    // Whether the pattern matches the text as a name (not as a document's
    // content), the text in canonical decomposed form (NFD). See
    // ComVantorel_FerloPatternOperand for what the pattern may be; raises
    // as it does.
    static bool ferloMatchesPattern(const QString& string, const platform::Value& pattern);
    // The pattern matched against the text as it stands, as a document's
    // content when `isContent` says so. A non-zero `occurrence` (which match
    // counts) applies to a pattern made from pattern tokens.
    static bool ferloMatchesPattern(const QString& string, const platform::Value& pattern, bool isContent,
                                    qint64 occurrence);

    // The words of a text that the rule editor offers for completion:
    // words are separated by white space and ","; a run in double quotes is
    // one word (an opening quote without a closing one is passed over); words
    // of one or two characters are left out; order and repeats are kept.
    // `ab "new york" boston` gives "new york", "boston".
    static QStringList ferloCompletionStrings(const QString& string);
    // A character that completion words are made of: a printable character
    // other than the double quote and the comma.
    static bool ferloIsCompletionCharacter(char32_t character);
};
