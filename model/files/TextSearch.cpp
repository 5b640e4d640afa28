#include "model/files/TextSearch.h"

#include <QRegularExpression>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

QString ComVantorel_FerloTextSearch::folded(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposition = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    const icu::UnicodeString decomposed = decomposition->normalize(source, status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            stripped.append(c);
        i += U16_LENGTH(c);
    }
    stripped.foldCase(U_FOLD_CASE_DEFAULT);
    return QString(reinterpret_cast<const QChar*>(stripped.getBuffer()), stripped.length());
}

bool ComVantorel_FerloTextSearch::containsWordStartingWith(const QString& text, const QString& searched)
{
    const QRegularExpression wordStart(QStringLiteral("\\b") + QRegularExpression::escape(folded(searched)),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return wordStart.match(folded(text)).hasMatch();
}
