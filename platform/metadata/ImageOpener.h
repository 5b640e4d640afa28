#pragma once

#include <exiv2/image.hpp>

#include <QtGlobal>

#include <memory>

namespace platform {

class ContentFile;

// The one way into exiv2 for whoever reads a picture's metadata:
//
//     const std::unique_ptr<Exiv2::Image> image = ImageOpener::open(file, maxWholeFileBytes);
//     if (image)
//         use(image->exifData());
//
// exiv2 wants its XMP toolkit set up once per process, before any thread
// parses XMP, with one lock that every thread shares; two set-ups would give
// two locks for one toolkit. open() sets it up on first use, and keeps
// exiv2's complaints about damaged files (which are expected here) off
// standard error.
class ImageOpener final {
public:
    ImageOpener() = delete;

    // `file`'s image with its metadata read, read through ImageFileIo; null
    // when exiv2 knows no format in it. Damaged data throws what exiv2
    // throws (an Exiv2::AnyError, or a standard exception), which the caller
    // catches. `maxWholeFileBytes` bounds formats that exiv2 reads whole
    // (TIFF-based ones).
    static std::unique_ptr<Exiv2::Image> open(const ContentFile& file, qint64 maxWholeFileBytes);

private:
    static void prepareToolkit();
};

} // namespace platform
