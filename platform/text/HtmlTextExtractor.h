#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace platform {

class TextAccumulator;

// The visible text of an HTML or XHTML document, read the way a reader sees it:
// tags, comments, scripts, styles and templates dropped, character references
// decoded, white space collapsed outside <pre>, block elements on lines of their
// own. A single forward scan with no recursion, so no document can make it deep.
class HtmlTextExtractor {
public:
    // Whether the first bytes of a file read as an HTML document (a doctype or an
    // <html> element at the start, possibly after an XML declaration).
    static bool looksLikeHtml(QByteArrayView head);

    // The charset the document declares near its start (a meta tag or the XML
    // declaration), with the substitutions browsers make; empty when none.
    static QByteArray declaredCharset(QByteArrayView head);

    // Decodes the bytes of a document (byte-order mark, declared charset, UTF-8,
    // detection) and appends its text.
    static void extract(QByteArrayView bytes, TextAccumulator* out);

    // Appends the text of an already decoded document.
    static void extractText(QStringView html, TextAccumulator* out);
};

} // namespace platform
