#pragma once

#include "platform/core/Error.h"
#include "platform/text/TextLimits.h"

#include <QByteArrayView>

namespace platform {

class TextAccumulator;

// The text of the zip-based documents people keep: Office Open XML (.docx,
// .xlsx, .pptx), OpenDocument (.odt, .ods, .odp) and EPUB. The kind is told by
// the entries the archive holds, not by the file name. Only the parts that hold
// the text are unpacked, into memory and within the limits of ZipArchiveReader.
class ZipDocumentTextExtractor {
public:
    // False with NoText for a zip archive that is none of these documents, and
    // with CannotRead for a damaged one or one beyond the limits.
    static bool extract(QByteArrayView zip, const TextLimits& limits, TextAccumulator* out, Error* error);
};

} // namespace platform
