#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace platform {

// What the PDF module (libferlopdf.so, built from module/) does with
// poppler. poppler and the twenty libraries it brings (fonts, images, NSS)
// would cost every start of every program that links the PDF readers several
// milliseconds of loading and symbol binding, although few runs meet a PDF
// document; so the code that calls poppler lives in a module that
// PdfLibrary opens on first use, and only Qt and standard types cross.
//
// Every call reads the document from memory, so poppler never opens a path
// of its own, and keeps pointing into the bytes: they outlive the call.
// Nothing thrown inside comes out: a document poppler cannot handle answers
// Damaged.
class PdfBackend {
public:
    enum class Opening {
        Opened,
        Damaged, // not a PDF document, or one poppler cannot open
        Locked,  // protected by a password
        NoPage,  // no page to draw (renderFirstPage only)
        NotDrawn // the page could not be drawn (renderFirstPage only)
    };

    // A document's version, security and (unless locked) information.
    struct Facts {
        int majorVersion = 0;
        int minorVersion = 0;
        bool encrypted = false;
        bool locked = false;
        int pages = 0;
        // The first page's media box in points; 0 when there is no page.
        double pageWidth = 0;
        double pageHeight = 0;
        QString title, author, subject, keywords, creator, producer;
        // Seconds since 1970, or -1 when the document does not say.
        qint64 created = -1;
        qint64 modified = -1;
    };

    virtual ~PdfBackend() = default;

    virtual Opening readFacts(QByteArrayView pdf, Facts* facts) const = 0;

    // Hands the text of each page in turn, in reading order and without
    // poppler's closing form feeds, to `page`, which answers false to stop.
    virtual Opening readPageTexts(QByteArrayView pdf, const std::function<bool(const QString&)>& page) const = 0;

    // The first page as a binary PPM ("P6", 8-bit RGB) whose longest side is
    // `longestSide` pixels (the resolution kept within 1-600 dpi); a picture
    // beyond `largestSide` on either side is refused as NotDrawn.
    virtual Opening renderFirstPage(QByteArrayView pdf, int longestSide, int largestSide, QByteArray* ppm) const = 0;
};

// The one symbol the module exports: answers its backend, which lives as
// long as the process.
using PdfBackendFactory = const PdfBackend* (*)();
inline constexpr char pdfBackendFactoryName[] = "ferloPdfBackend";
inline constexpr char pdfModuleName[] = "libferlopdf.so";

} // namespace platform
