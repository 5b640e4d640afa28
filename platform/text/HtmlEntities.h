#pragma once

#include <QStringView>

namespace platform {

// Character references of HTML: the named entities of HTML 4 (the ones real
// documents use) and numeric references with the replacements browsers make.
class HtmlEntities {
public:
    // Reads the reference at the start of `text`, just after the '&'. Answers the
    // number of characters it spans (without the '&') and the code point in
    // `codePoint`, or 0 when `text` starts no reference the '&' should stand for.
    static qsizetype decode(QStringView text, char32_t* codePoint);

private:
    static qsizetype decodeNumeric(QStringView text, char32_t* codePoint);
    static qsizetype decodeNamed(QStringView text, char32_t* codePoint);
};

} // namespace platform
