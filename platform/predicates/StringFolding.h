#pragma once

#include <QString>

#include <optional>

namespace platform {

// The case and diacritic folding of the predicate options, with ICU.
//
// Folding decomposes the text (NFD) so that precomposed and decomposed
// spellings agree; case-insensitive folding then applies full Unicode case
// folding (so "straße" and "STRASSE" both fold to "strasse", and "İ" to
// "i" + a combining dot); diacritic-insensitive folding removes every
// non-spacing mark (so "café" and "cafe" agree, while "ø" stays "ø": it has
// no mark to remove). Folded texts are compared by UTF-16 code unit, so the
// order of folded strings is not a locale's collation order.
class StringFolding {
public:
    // `options` are ComparisonPredicate option bits; without case or
    // diacritic bits, or with the normalized bit, the text is answered as it stands.
    static QString fold(const QString& text, unsigned options);
    // Only the marks removed (after NFD), no case folding; for regular
    // expression patterns, whose case is handled by the matcher.
    static QString stripMarks(const QString& text);
    // How Qt's own comparison of `left` and `right` agrees with comparing
    // their folded forms, so that neither need be made: case-sensitively
    // when the options fold nothing, and for ASCII texts (which have no
    // marks and fold to lower case) as the case bit says. None when the
    // texts must be folded.
    static std::optional<Qt::CaseSensitivity> sensitivityInPlace(QStringView left, QStringView right,
                                                                 unsigned options);
};

} // namespace platform
