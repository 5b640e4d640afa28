#include "platform/text/PdfPageRenderer.h"

#include "platform/text/TextExtractionError.h"

#include "platform/pdf/PdfLibrary.h"

#include <algorithm>
#include <climits>

namespace platform {

namespace {

bool fail(Error* error, const QString& description)
{
    if (error)
        *error = TextExtractionError::cannotRead(description);
    return false;
}

} // namespace

bool PdfPageRenderer::renderFirstPage(QByteArrayView pdf, int longestSide, QByteArray* ppm, Error* error)
{
    if (pdf.size() > INT_MAX)
        return fail(error, QStringLiteral("The PDF document is too large."));
    Error problem;
    const PdfBackend* backend = PdfLibrary::backend(&problem);
    if (!backend)
        return fail(error, problem.description);
    switch (backend->renderFirstPage(pdf, std::clamp(longestSide, 16, maxSide), 4 * maxSide, ppm)) {
    case PdfBackend::Opening::Opened: return true;
    case PdfBackend::Opening::Damaged: return fail(error, QStringLiteral("The PDF document is damaged or not a PDF document."));
    case PdfBackend::Opening::Locked: return fail(error, QStringLiteral("The PDF document is protected by a password."));
    case PdfBackend::Opening::NoPage: return fail(error, QStringLiteral("The PDF document has no page."));
    case PdfBackend::Opening::NotDrawn: break;
    }
    return fail(error, QStringLiteral("The PDF document's first page could not be drawn."));
}

} // namespace platform
