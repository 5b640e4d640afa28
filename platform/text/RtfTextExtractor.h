#pragma once

#include <QByteArrayView>

namespace platform {

class TextAccumulator;

// The text of an RTF document: control words dropped, the destinations that
// hold no body text (font and colour tables, style sheets, document info,
// pictures, embedded objects, field instructions, ...) skipped, \uN and \'hh
// characters decoded, bytes read in the document's ANSI code page. Groups are
// kept on a bounded stack, so a document nested too deep ends early instead of
// exhausting memory.
class RtfTextExtractor {
public:
    static bool looksLikeRtf(QByteArrayView head) { return head.startsWith("{\\rtf"); }

    static void extract(QByteArrayView rtf, TextAccumulator* out);
};

} // namespace platform
