#pragma once

#include "platform/core/Value.h"

#include <QStringList>

namespace platform {

class ContentFile;

// The metadata attributes of a photo or picture, read by exiv2 from its
// EXIF, IPTC and XMP data:
// - kMDItemPixelWidth, kMDItemPixelHeight, kMDItemPixelCount, and
//   kMDItemOrientation (0 landscape, 1 portrait, as shown after the EXIF
//   orientation turns it);
// - kMDItemContentCreationDate, the moment the photo was taken (EXIF
//   original date-time, else its digitised date-time; in the time zone that
//   EXIF records with it, else local time);
// - kMDItemAcquisitionMake, kMDItemAcquisitionModel, kMDItemLensModel,
//   kMDItemExposureTimeSeconds, kMDItemFNumber, kMDItemFocalLength (mm),
//   kMDItemISOSpeed, kMDItemFlashOnOff;
// - kMDItemLatitude, kMDItemLongitude (degrees, south and west negative),
//   kMDItemAltitude (metres, below sea level negative);
// - kMDItemAuthors (the artist), kMDItemCopyright, kMDItemDescription,
//   kMDItemCreator (the software), kMDItemKeywords (IPTC keywords and XMP
//   subjects).
// A file exiv2 does not know, or whose metadata it finds damaged, gives no
// value at all: nothing it throws gets out.
class ImageAttributes {
public:
    static const QStringList& attributes();

    // `maxWholeFileBytes` bounds formats that exiv2 reads whole (TIFF-based ones).
    static void read(const ContentFile& file, qint64 maxWholeFileBytes, Dictionary* values);
};

} // namespace platform
