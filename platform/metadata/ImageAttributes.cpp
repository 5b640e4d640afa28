#include "platform/metadata/ImageAttributes.h"

#include "platform/metadata/ContentFile.h"
#include "platform/metadata/ImageOpener.h"
#include "platform/metadata/MetadataValues.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <memory>
#include <optional>

namespace platform {

namespace {

class ExifReader {
public:
    explicit ExifReader(const Exiv2::ExifData& exif) : exif_(exif) {}

    const Exiv2::Exifdatum* find(const char* key) const
    {
        const auto found = exif_.findKey(Exiv2::ExifKey(key));
        return found == exif_.end() ? nullptr : &*found;
    }

    QString text(const char* key) const
    {
        const Exiv2::Exifdatum* datum = find(key);
        return datum ? QString::fromStdString(datum->toString()) : QString();
    }

    // Component `n` of a rational (or any numeric) value; nothing for a
    // missing component or a zero denominator.
    std::optional<double> number(const char* key, long n = 0) const
    {
        const Exiv2::Exifdatum* datum = find(key);
        if (!datum || datum->count() <= n)
            return std::nullopt;
        const Exiv2::Rational value = datum->toRational(n);
        if (value.second == 0)
            return std::nullopt;
        return double(value.first) / double(value.second);
    }

    std::optional<long> integer(const char* key) const
    {
        const Exiv2::Exifdatum* datum = find(key);
        if (!datum || datum->count() < 1)
            return std::nullopt;
        return datum->toLong(0);
    }

    // Degrees, minutes and seconds as one signed number of degrees.
    std::optional<double> coordinate(const char* key, const char* refKey, char negativeRef, double limit) const
    {
        const std::optional<double> degrees = number(key, 0);
        const std::optional<double> minutes = number(key, 1);
        const std::optional<double> seconds = number(key, 2);
        if (!degrees || !minutes || !seconds)
            return std::nullopt;
        double value = *degrees + *minutes / 60.0 + *seconds / 3600.0;
        if (!std::isfinite(value) || value < 0 || value > limit)
            return std::nullopt;
        if (text(refKey).trimmed().startsWith(QLatin1Char(negativeRef), Qt::CaseInsensitive))
            value = -value;
        return value;
    }

private:
    const Exiv2::ExifData& exif_;
};

void setNumber(Dictionary* values, const char* name, std::optional<double> number)
{
    if (number && std::isfinite(*number))
        values->setValue(QLatin1String(name), *number);
}

void readDimensions(const Exiv2::Image& image, const ExifReader& exif, Dictionary* values)
{
    qint64 width = image.pixelWidth();
    qint64 height = image.pixelHeight();
    if (width <= 0 || height <= 0) {
        width = exif.integer("Exif.Photo.PixelXDimension").value_or(0);
        height = exif.integer("Exif.Photo.PixelYDimension").value_or(0);
    }
    if (width <= 0 || height <= 0)
        return;
    values->setValue(QStringLiteral("kMDItemPixelWidth"), width);
    values->setValue(QStringLiteral("kMDItemPixelHeight"), height);
    values->setValue(QStringLiteral("kMDItemPixelCount"), width * height);
    // EXIF orientations 5 to 8 turn the picture a quarter.
    const long orientation = exif.integer("Exif.Image.Orientation").value_or(1);
    const bool turned = orientation >= 5 && orientation <= 8;
    const bool portrait = turned ? width > height : height > width;
    values->setValue(QStringLiteral("kMDItemOrientation"), portrait ? 1 : 0);
}

void readCapture(const ExifReader& exif, Dictionary* values)
{
    std::optional<Date> taken = MetadataValues::parseDateTime(exif.text("Exif.Photo.DateTimeOriginal"),
                                                              exif.text("Exif.Photo.OffsetTimeOriginal"));
    if (!exif.find("Exif.Photo.DateTimeOriginal"))
        taken = MetadataValues::parseDateTime(exif.text("Exif.Photo.DateTimeDigitized"),
                                              exif.text("Exif.Photo.OffsetTimeDigitized"));
    if (taken)
        values->setValue(QStringLiteral("kMDItemContentCreationDate"), *taken);

    MetadataValues::setText(values, QStringLiteral("kMDItemAcquisitionMake"), exif.text("Exif.Image.Make"));
    MetadataValues::setText(values, QStringLiteral("kMDItemAcquisitionModel"), exif.text("Exif.Image.Model"));
    MetadataValues::setText(values, QStringLiteral("kMDItemLensModel"), exif.text("Exif.Photo.LensModel"));
    setNumber(values, "kMDItemExposureTimeSeconds", exif.number("Exif.Photo.ExposureTime"));
    setNumber(values, "kMDItemFNumber", exif.number("Exif.Photo.FNumber"));
    setNumber(values, "kMDItemFocalLength", exif.number("Exif.Photo.FocalLength"));
    if (const std::optional<long> iso = exif.integer("Exif.Photo.ISOSpeedRatings"); iso && *iso > 0)
        values->setValue(QStringLiteral("kMDItemISOSpeed"), qint64(*iso));
    if (const std::optional<long> flash = exif.integer("Exif.Photo.Flash"))
        values->setValue(QStringLiteral("kMDItemFlashOnOff"), (*flash & 1) != 0);
}

void readLocation(const ExifReader& exif, Dictionary* values)
{
    const auto latitude = exif.coordinate("Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", 'S', 90.0);
    const auto longitude = exif.coordinate("Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", 'W', 180.0);
    if (!latitude || !longitude)
        return;
    setNumber(values, "kMDItemLatitude", latitude);
    setNumber(values, "kMDItemLongitude", longitude);
    if (std::optional<double> altitude = exif.number("Exif.GPSInfo.GPSAltitude")) {
        if (exif.integer("Exif.GPSInfo.GPSAltitudeRef").value_or(0) == 1)
            *altitude = -*altitude;
        setNumber(values, "kMDItemAltitude", altitude);
    }
}

QStringList keywords(const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp)
{
    QStringList found;
    for (const Exiv2::Iptcdatum& datum : iptc) {
        if (datum.key() == "Iptc.Application2.Keywords")
            found.append(QString::fromStdString(datum.toString()));
    }
    const auto subjects = xmp.findKey(Exiv2::XmpKey("Xmp.dc.subject"));
    if (subjects != xmp.end()) {
        for (long n = 0; n < subjects->count(); ++n)
            found.append(QString::fromStdString(subjects->toString(n)));
    }
    return found;
}

void readDescription(const Exiv2::Image& image, const ExifReader& exif, Dictionary* values)
{
    MetadataValues::setTexts(values, QStringLiteral("kMDItemAuthors"), {exif.text("Exif.Image.Artist")});
    MetadataValues::setText(values, QStringLiteral("kMDItemCopyright"), exif.text("Exif.Image.Copyright"));
    MetadataValues::setText(values, QStringLiteral("kMDItemDescription"), exif.text("Exif.Image.ImageDescription"));
    MetadataValues::setText(values, QStringLiteral("kMDItemCreator"), exif.text("Exif.Image.Software"));
    MetadataValues::setTexts(values, QStringLiteral("kMDItemKeywords"), keywords(image.iptcData(), image.xmpData()));
}

} // namespace

const QStringList& ImageAttributes::attributes()
{
    static const QStringList names = {
        QStringLiteral("kMDItemPixelWidth"),          QStringLiteral("kMDItemPixelHeight"),
        QStringLiteral("kMDItemPixelCount"),          QStringLiteral("kMDItemOrientation"),
        QStringLiteral("kMDItemContentCreationDate"), QStringLiteral("kMDItemAcquisitionMake"),
        QStringLiteral("kMDItemAcquisitionModel"),    QStringLiteral("kMDItemLensModel"),
        QStringLiteral("kMDItemExposureTimeSeconds"), QStringLiteral("kMDItemFNumber"),
        QStringLiteral("kMDItemFocalLength"),         QStringLiteral("kMDItemISOSpeed"),
        QStringLiteral("kMDItemFlashOnOff"),          QStringLiteral("kMDItemLatitude"),
        QStringLiteral("kMDItemLongitude"),           QStringLiteral("kMDItemAltitude"),
        QStringLiteral("kMDItemAuthors"),             QStringLiteral("kMDItemCopyright"),
        QStringLiteral("kMDItemDescription"),         QStringLiteral("kMDItemCreator"),
        QStringLiteral("kMDItemKeywords"),
    };
    return names;
}

void ImageAttributes::read(const ContentFile& file, qint64 maxWholeFileBytes, Dictionary* values)
{
    // Everything is gathered apart first: a file that turns out damaged
    // half-way gives nothing rather than half its attributes.
    Dictionary found;
    try {
        const std::unique_ptr<Exiv2::Image> image = ImageOpener::open(file, maxWholeFileBytes);
        if (!image)
            return;
        const ExifReader exif(image->exifData());
        readDimensions(*image, exif, &found);
        readCapture(exif, &found);
        readLocation(exif, &found);
        readDescription(*image, exif, &found);
    } catch (...) {
        return;
    }
    for (const auto& [name, value] : found)
        values->setValue(name, value);
}

} // namespace platform
