#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QByteArrayView>

namespace platform {

// The first page of a PDF document as a picture, through poppler, for a
// preview. Run it in a process of its own (ferloimporter --first-page): a
// damaged document may crash or exhaust the renderer. The document is read
// from memory, so poppler never opens a path of its own.
class PdfPageRenderer {
public:
    // The longest side of the picture in pixels: a preview needs no more,
    // and a page that claims to be miles wide costs no more either.
    static constexpr int maxSide = 1200;

    // The page as a binary PPM ("P6", 8-bit RGB) no larger than `longestSide`
    // on either side; false with a CannotRead error for a document poppler
    // cannot open, one locked by a password, or one without a page.
    static bool renderFirstPage(QByteArrayView pdf, int longestSide, QByteArray* ppm, Error* error);
};

} // namespace platform
