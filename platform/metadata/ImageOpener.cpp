#include "platform/metadata/ImageOpener.h"

#include "platform/metadata/ImageFileIo.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace platform {

namespace {

void lockXmpToolkit(void* mutex, bool lock)
{
    if (lock)
        static_cast<std::mutex*>(mutex)->lock();
    else
        static_cast<std::mutex*>(mutex)->unlock();
}

} // namespace

void ImageOpener::prepareToolkit()
{
    static const bool prepared = [] {
        static std::mutex xmpMutex;
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpMutex);
    }();
    Q_UNUSED(prepared);
}

std::unique_ptr<Exiv2::Image> ImageOpener::open(const ContentFile& file, qint64 maxWholeFileBytes)
{
    prepareToolkit();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // exiv2 0.27 hands over with std::auto_ptr
    Exiv2::BasicIo::AutoPtr io(new ImageFileIo(file, maxWholeFileBytes));
    std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(io).release());
#pragma GCC diagnostic pop
    if (image)
        image->readMetadata();
    return image;
}

} // namespace platform
