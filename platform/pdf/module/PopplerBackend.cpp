// The PDF module's backend: every call into poppler that the programs make.

#include "platform/pdf/PdfBackend.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace platform {

namespace {

using Opening = PdfBackend::Opening;
using Document = std::unique_ptr<poppler::document>;

// The size is passed along because a byte_array is a plain vector of bytes, with no closing NUL to
// rely on.
QString text(const poppler::ustring& string)
{
    const poppler::byte_array utf8 = string.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Maps the "no date" marker explicitly, so it stays -1 even where time_t is unsigned or narrower
// than 64 bits.
qint64 seconds(time_t time)
{
    return time == time_t(-1) ? -1 : qint64(time);
}

// Null stands for a document that cannot be opened. poppler takes the length as an int, so larger
// input is refused before the cast could cut it short. The document reads from the caller's bytes
// without owning them and must not outlive them.
Document load(QByteArrayView pdf)
{
    if (pdf.size() > INT_MAX)
        return nullptr;
    return Document(poppler::document::load_from_raw_data(pdf.data(), int(pdf.size())));
}

// A first page that cannot be made leaves the page count set and the size at 0.
void readFirstPage(const poppler::document& document, PdfBackend::Facts* facts)
{
    facts->pages = std::max(0, document.pages());
    if (facts->pages == 0)
        return;
    const std::unique_ptr<poppler::page> first(document.create_page(0));
    if (!first)
        return;
    const poppler::rectf box = first->page_rect(poppler::media_box);
    // Both sides are set or neither, so a reader of the facts does not meet a width without a
    // height.
    if (box.width() > 0 && box.height() > 0) {
        facts->pageWidth = box.width();
        facts->pageHeight = box.height();
    }
}

void readInfo(const poppler::document& document, PdfBackend::Facts* facts)
{
    facts->title = text(document.get_title());
    facts->author = text(document.get_author());
    facts->subject = text(document.get_subject());
    facts->keywords = text(document.get_keywords());
    facts->creator = text(document.get_creator());
    facts->producer = text(document.get_producer());
    facts->created = seconds(document.get_creation_date_t());
    facts->modified = seconds(document.get_modification_date_t());
}

// poppler answers 32-bit pixels (0xAARRGGBB in native order) or 24-bit RGB.
QByteArray toPpm(const poppler::image& image)
{
    const int width = image.width();
    const int height = image.height();
    QByteArray ppm = "P6\n" + QByteArray::number(width) + ' ' + QByteArray::number(height) + "\n255\n";
    const qsizetype header = ppm.size();
    // Three bytes a pixel follow the header; the product is computed in qsizetype, as it could
    // overflow an int.
    ppm.resize(header + qsizetype(width) * height * 3);
    char* out = ppm.data() + header;
    const bool rgb24 = image.format() == poppler::image::format_rgb24;
    for (int y = 0; y < height; ++y) {
        // Rows are found by bytes_per_row, not by width, because poppler may pad the end of a row.
        const auto* row = reinterpret_cast<const unsigned char*>(image.const_data()) + qsizetype(y) * image.bytes_per_row();
        for (int x = 0; x < width; ++x) {
            if (rgb24) {
                const unsigned char* pixel = row + x * 3;
                *out++ = char(pixel[0]);
                *out++ = char(pixel[1]);
                *out++ = char(pixel[2]);
            } else {
                // Read as a whole number, the pixel gives its colours by shifting whatever the
                // byte order: 0xFF102030 writes 10, 20, 30 (hex), and the alpha byte is dropped.
                const quint32 pixel = reinterpret_cast<const quint32*>(row)[x];
                *out++ = char((pixel >> 16) & 0xff);
                *out++ = char((pixel >> 8) & 0xff);
                *out++ = char(pixel & 0xff);
            }
        }
    }
    return ppm;
}

// `ppm` is written only when the answer is Opened.
Opening render(const poppler::document& document, int longestSide, int largestSide, QByteArray* ppm)
{
    std::unique_ptr<poppler::page> page(document.pages() > 0 ? document.create_page(0) : nullptr);
    if (!page)
        return Opening::NoPage;
    // Without an argument page_rect gives the crop box, while readFirstPage reports the media box,
    // so the picture's proportions can differ from the size in Facts.
    const poppler::rectf box = page->page_rect();
    // The floor of 1.0 keeps an empty box from dividing by zero. A page 842 points high with a
    // `longestSide` of 1684 gives 144 dpi. The clamp can miss the wanted size: 14400 points for
    // 100 pixels asks for 0.5 dpi, gets 1 and comes out 200 pixels high, which is why the result
    // is still held against `largestSide`.
    const double points = std::max({box.width(), box.height(), 1.0});
    // 72 points an inch: this resolution makes the longest side `longestSide` pixels.
    const double dpi = std::clamp(72.0 * longestSide / points, 1.0, 600.0);
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    if (!image.is_valid() || image.width() <= 0 || image.height() <= 0 || image.width() > largestSide
        || image.height() > largestSide)
        return Opening::NotDrawn;
    *ppm = toPpm(image);
    return Opening::Opened;
}

class PopplerBackend final : public PdfBackend {
public:
    // Answers Opened for a locked document too, with `locked` set and the page and text fields
    // left alone; the other two calls answer Locked. If something throws midway, `facts` may be
    // partly filled although the answer is Damaged.
    Opening readFacts(QByteArrayView pdf, Facts* facts) const override
    {
        try {
            const Document document = load(pdf);
            if (!document)
                return Opening::Damaged;
            document->get_pdf_version(&facts->majorVersion, &facts->minorVersion);
            facts->encrypted = document->is_encrypted();
            facts->locked = document->is_locked();
            if (!facts->locked) {
                readFirstPage(*document, facts);
                readInfo(*document, facts);
            }
            return Opening::Opened;
        } catch (...) {
            return Opening::Damaged;
        }
    }

    Opening readPageTexts(QByteArrayView pdf, const std::function<bool(const QString&)>& page) const override
    {
        // The lambda's answer is passed on by withUnlockedDocument, whose catch also covers
        // `page`: an exception thrown by the caller's function ends the reading as Damaged.
        return withUnlockedDocument(pdf, [&page](const poppler::document& document) {
            const int pages = document.pages();
            for (int index = 0; index < pages; ++index) {
                const std::unique_ptr<poppler::page> one(document.create_page(index));
                // A page that cannot be made is skipped without a call, so the number of calls may
                // be lower than the page count and does not give page numbers.
                if (!one)
                    continue;
                // An empty rectangle asks for the text of the whole page.
                QString pageText = text(one->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
                // poppler ends every page with a form feed.
                while (pageText.endsWith(QLatin1Char('\f')))
                    pageText.chop(1);
                // Stopping early is no failure; the answer is still Opened.
                if (!page(pageText))
                    break;
            }
            return Opening::Opened;
        });
    }

    Opening renderFirstPage(QByteArrayView pdf, int longestSide, int largestSide, QByteArray* ppm) const override
    {
        return withUnlockedDocument(pdf, [&](const poppler::document& document) {
            return render(document, longestSide, largestSide, ppm);
        });
    }

private:
    // What `use` answers for the document, unless it cannot be opened or is
    // locked by a password.
    template <typename Use>
    static Opening withUnlockedDocument(QByteArrayView pdf, const Use& use)
    {
        try {
            const Document document = load(pdf);
            if (!document)
                return Opening::Damaged;
            // Asked before `use` runs, so neither the text reader nor the renderer has to deal
            // with a locked document.
            if (document->is_locked())
                return Opening::Locked;
            return use(*document);
        } catch (...) {
            return Opening::Damaged;
        }
    }
};

// Takes poppler's messages and drops them; installed by ferloPdfBackend.
void ignorePopplerMessage(const std::string&, void*)
{
}

} // namespace

} // namespace platform

// C linkage keeps the symbol's name exactly as pdfBackendFactoryName spells it, and default
// visibility exports it even from a module built with hidden symbols. The caller gets a pointer to
// a static object and must not delete it.
extern "C" __attribute__((visibility("default"))) const platform::PdfBackend* ferloPdfBackend()
{
    // poppler tells standard error about every damaged object it meets; a
    // damaged document is an expected input here.
    static const platform::PopplerBackend backend = [] {
        // Runs inside the static's initialiser, so once and before the first caller gets the
        // backend, even when several threads call together. The setting holds for all use of this
        // poppler library in the process.
        poppler::set_debug_error_function(platform::ignorePopplerMessage, nullptr);
        return platform::PopplerBackend();
    }();
    return &backend;
}
