#include "platform/text/PdfTextExtractor.h"

#include "platform/text/CharsetDecoder.h"
#include "platform/text/TextAccumulator.h"
#include "platform/text/TextExtractionError.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <climits>
#include <memory>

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
    // poppler keeps pointing into the bytes: they outlive the document below.
    std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(pdf.data(), int(pdf.size())));
    if (!document)
        return fail(error, TextExtractionError::cannotRead(QStringLiteral("The PDF document is damaged or not a PDF document.")));
    if (document->is_locked())
        return fail(error, TextExtractionError::cannotRead(QStringLiteral("The PDF document is protected by a password.")));
    const int pages = document->pages();
    for (int index = 0; index < pages && !out->isFull(); ++index) {
        std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page)
            continue;
        const poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
        QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        // poppler ends every page with a form feed; pages here are lines apart.
        while (text.endsWith(QLatin1Char('\f')))
            text.chop(1);
        out->endLine();
        out->append(text);
    }
    return true;
}

} // namespace platform
