#include "platform/text/PdfTextExtractor.h"

#include "platform/text/CharsetDecoder.h"
#include "platform/text/TextAccumulator.h"
#include "platform/text/TextExtractionError.h"

#include "platform/pdf/PdfLibrary.h"

#include <climits>

namespace platform {

namespace {

constexpr qsizetype headerWindow = 1024;

} // namespace

bool PdfTextExtractor::looksLikePdf(QByteArrayView head)
{
    if (head.startsWith("%PDF-"))
        return true;
    // Readers accept junk before the header, but a text that merely mentions
    // "%PDF-" near its start is still a text.
    return head.first(qMin(head.size(), headerWindow)).indexOf("%PDF-") >= 0 && CharsetDecoder::looksBinary(head);
}

bool PdfTextExtractor::extract(QByteArrayView pdf, TextAccumulator* out, Error* error)
{
    if (pdf.size() > INT_MAX)
        return fail(error, TextExtractionError::cannotRead(QStringLiteral("The PDF document is too large.")));
    Error problem;
    const PdfBackend* backend = PdfLibrary::backend(&problem);
    if (!backend)
        return fail(error, TextExtractionError::cannotRead(problem.description));
    const PdfBackend::Opening opening = backend->readPageTexts(pdf, [out](const QString& text) {
        if (out->isFull())
            return false;
        // Pages are lines apart.
        out->endLine();
        out->append(text);
        return !out->isFull();
    });
    switch (opening) {
    case PdfBackend::Opening::Opened: return true;
    case PdfBackend::Opening::Locked:
        return fail(error, TextExtractionError::cannotRead(QStringLiteral("The PDF document is protected by a password.")));
    default:
        return fail(error,
                    TextExtractionError::cannotRead(QStringLiteral("The PDF document is damaged or not a PDF document.")));
    }
}

} // namespace platform
