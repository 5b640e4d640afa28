#include "platform/predicates/StringFolding.h"

#include "platform/predicates/ComparisonPredicate.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace platform {

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// NFD; the text unchanged when ICU has no normaliser (it always has one in practice).
icu::UnicodeString decomposed(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !nfd)
        return text;
    icu::UnicodeString result = nfd->normalize(text, status);
    return U_FAILURE(status) ? text : result;
}

icu::UnicodeString withoutMarks(const icu::UnicodeString& text)
{
    icu::UnicodeString result;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            result.append(c);
        i += U16_LENGTH(c);
    }
    return result;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// ASCII has no marks and is its own NFD; its case folding is lower case.
QString foldAscii(const QString& text, bool caseless)
{
    return caseless ? text.toLower() : text;
}

} // namespace

std::optional<Qt::CaseSensitivity> StringFolding::sensitivityInPlace(QStringView left, QStringView right,
                                                                     unsigned options)
{
    const bool caseless = options & ComparisonPredicate::CaseInsensitive;
    const bool markless = options & ComparisonPredicate::DiacriticInsensitive;
    if ((!caseless && !markless) || (options & ComparisonPredicate::Normalized))
        return Qt::CaseSensitive;
    if (!isAscii(left) || !isAscii(right))
        return std::nullopt;
    return caseless ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

QString StringFolding::fold(const QString& text, unsigned options)
{
    const bool caseless = options & ComparisonPredicate::CaseInsensitive;
    const bool markless = options & ComparisonPredicate::DiacriticInsensitive;
    if ((!caseless && !markless) || (options & ComparisonPredicate::Normalized))
        return text;
    if (isAscii(text))
        return foldAscii(text, caseless);
    icu::UnicodeString folded = toIcu(text);
    if (caseless)
        folded.foldCase(U_FOLD_CASE_DEFAULT);
    folded = decomposed(folded);
    if (markless)
        folded = withoutMarks(folded);
    return fromIcu(folded);
}

QString StringFolding::stripMarks(const QString& text)
{
    if (isAscii(text))
        return text;
    return fromIcu(withoutMarks(decomposed(toIcu(text))));
}

} // namespace platform
