#include "platform/text/PdfPageRenderer.h"

#include "platform/text/TextExtractionError.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace platform {

namespace {

bool fail(Error* error, const QString& description)
{
    if (error)
        *error = TextExtractionError::cannotRead(description);
    return false;
}

// poppler answers 32-bit pixels (0xAARRGGBB in native order) or 24-bit RGB.
QByteArray toPpm(const poppler::image& image)
{
    const int width = image.width();
    const int height = image.height();
    QByteArray ppm = "P6\n" + QByteArray::number(width) + ' ' + QByteArray::number(height) + "\n255\n";
    const qsizetype header = ppm.size();
    ppm.resize(header + qsizetype(width) * height * 3);
    char* out = ppm.data() + header;
    const bool rgb24 = image.format() == poppler::image::format_rgb24;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(image.const_data()) + qsizetype(y) * image.bytes_per_row();
        for (int x = 0; x < width; ++x) {
            if (rgb24) {
                const unsigned char* pixel = row + x * 3;
                *out++ = char(pixel[0]);
                *out++ = char(pixel[1]);
                *out++ = char(pixel[2]);
            } else {
                const quint32 pixel = reinterpret_cast<const quint32*>(row)[x];
                *out++ = char((pixel >> 16) & 0xff);
                *out++ = char((pixel >> 8) & 0xff);
                *out++ = char(pixel & 0xff);
            }
        }
    }
    return ppm;
}

} // namespace

bool PdfPageRenderer::renderFirstPage(QByteArrayView pdf, int longestSide, QByteArray* ppm, Error* error)
{
    if (pdf.size() > INT_MAX)
        return fail(error, QStringLiteral("The PDF document is too large."));
    // poppler keeps pointing into the bytes: they outlive the document below.
    std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(pdf.data(), int(pdf.size())));
    if (!document)
        return fail(error, QStringLiteral("The PDF document is damaged or not a PDF document."));
    if (document->is_locked())
        return fail(error, QStringLiteral("The PDF document is protected by a password."));
    std::unique_ptr<poppler::page> page(document->pages() > 0 ? document->create_page(0) : nullptr);
    if (!page)
        return fail(error, QStringLiteral("The PDF document has no page."));
    const poppler::rectf box = page->page_rect();
    const double points = std::max({box.width(), box.height(), 1.0});
    const double side = std::clamp(longestSide, 16, maxSide);
    // 72 points an inch: this resolution makes the longest side `side` pixels.
    const double dpi = std::clamp(72.0 * side / points, 1.0, 600.0);
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    if (!image.is_valid() || image.width() <= 0 || image.height() <= 0 || image.width() > 4 * maxSide
        || image.height() > 4 * maxSide)
        return fail(error, QStringLiteral("The PDF document's first page could not be drawn."));
    *ppm = toPpm(image);
    return true;
}

} // namespace platform
