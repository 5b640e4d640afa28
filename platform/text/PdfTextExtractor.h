#pragma once

#include "platform/core/Error.h"

#include <QByteArrayView>

namespace platform {

class TextAccumulator;

// The text of every page of a PDF document through poppler, in reading order,
// one page after another separated by a line break. The document is read from
// memory, so poppler never opens a path of its own.
class PdfTextExtractor {
public:
    // Whether the first bytes hold the PDF header: at the start, or within the
    // first kilobyte of data that is not text.
    static bool looksLikePdf(QByteArrayView head);

    // False with a CannotRead error when poppler cannot open the document or it is locked by a password.
    static bool extract(QByteArrayView pdf, TextAccumulator* out, Error* error);
};

} // namespace platform
