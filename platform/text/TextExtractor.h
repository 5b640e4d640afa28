#pragma once

#include "platform/core/Error.h"
#include "platform/text/TextExtractionError.h"
#include "platform/text/TextLimits.h"

#include <QString>

namespace platform {

// The text content of one file, for the text conditions of rules. Knows plain
// text in any charset (byte-order marks, UTF-8, ICU's detection), HTML, PDF
// (poppler), Office Open XML and OpenDocument files, EPUB and RTF. The kind is
// told by the file's first bytes; the name's extension only tells HTML from
// other text. Everything read, unpacked and answered is bounded by TextLimits;
// nothing inside a file is ever used as a path.
class TextExtractor {
public:
    explicit TextExtractor(TextLimits limits = {}) : limits_(limits) {}

    // True with the file's text in `text` (possibly empty: a document without
    // words has an empty text; text beyond the output limit is cut). False with
    // a TextExtractionError: NoText for an empty file, binary data or an archive
    // that is no document; CannotRead for a missing or unreadable file, a folder,
    // a device or pipe (never waited on), a damaged or locked document, or one
    // beyond the limits.
    bool textContentOfFile(const QString& path, QString* text, Error* error) const;

    const TextLimits& limits() const { return limits_; }

private:
    enum class Format { Pdf, Zip, Rtf, Html, PlainText, Binary };

    static Format formatOf(QByteArrayView head, const QString& fileName);
    qint64 readLimit(Format format) const;
    static bool mustBeWhole(Format format) { return format == Format::Pdf || format == Format::Zip; }
    bool extract(Format format, const QByteArray& data, QString* text, Error* error) const;

    TextLimits limits_;
};

} // namespace platform
