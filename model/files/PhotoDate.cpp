#include "model/files/PhotoDate.h"

#include "pemmet/Logging.h"
#include "platform/metadata/ContentFile.h"
#include "platform/metadata/ImageOpener.h"

#include <QDateTime>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

using platform::Date;
using platform::DateComponents;

namespace {

// Formats exiv2 reads whole (TIFF-based raw files) are not read beyond this.
constexpr qint64 maxWholeFileBytes = qint64(256) << 20;

const Exiv2::Exifdatum* findDatum(const Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? nullptr : &*found;
}

QString exifText(const Exiv2::ExifData& exif, const char* key)
{
    const Exiv2::Exifdatum* datum = findDatum(exif, key);
    return datum ? QString::fromStdString(datum->toString()).trimmed() : QString();
}

// The GPS date stamp and the time stamp (three rationals: hours, minutes,
// seconds) as one text "YYYY:MM:DD HH:MM:SS.ss"; empty unless both are there.
QString gpsStamp(const Exiv2::ExifData& exif)
{
    const QString day = exifText(exif, "Exif.GPSInfo.GPSDateStamp");
    const Exiv2::Exifdatum* time = findDatum(exif, "Exif.GPSInfo.GPSTimeStamp");
    if (day.isEmpty() || !time || time->count() < 3)
        return QString();
    double parts[3];
    for (long i = 0; i < 3; ++i) {
        const Exiv2::Rational value = time->toRational(i);
        if (value.second == 0)
            return QString();
        parts[i] = double(value.first) / double(value.second);
    }
    return QStringLiteral("%1 %2:%3:%4")
        .arg(day)
        .arg(qint64(parts[0]), 2, 10, QLatin1Char('0'))
        .arg(qint64(parts[1]), 2, 10, QLatin1Char('0'))
        .arg(parts[2], 5, 'f', 2, QLatin1Char('0'));
}

// Leading digits of a stamp's part, white space around it skipped; none
// when it does not begin with a digit.
std::optional<qint64> leadingNumber(QStringView part)
{
    part = part.trimmed();
    qsizetype digits = 0;
    while (digits < part.size() && digits < 9 && part.at(digits).isDigit())
        ++digits;
    if (digits == 0)
        return std::nullopt;
    return part.left(digits).toLongLong();
}

// Reads the text from *position (white space skipped) up to `separator` (to
// the end when none follows and none is required) as a number, stepping over
// the separator.
std::optional<qint64> scanField(const QString& text, qsizetype* position, QChar separator, bool separatorRequired)
{
    while (*position < text.size() && text.at(*position).isSpace())
        ++*position;
    qsizetype end = text.indexOf(separator, *position);
    if (end < 0) {
        if (separatorRequired)
            return std::nullopt;
        end = text.size();
    }
    const std::optional<qint64> number = leadingNumber(QStringView(text).mid(*position, end - *position));
    *position = end < text.size() ? end + 1 : end;
    return number;
}

} // namespace

const QList<Date>& ComVantorel_FerloPhotoDate::zeroDates()
{
    static const QList<Date> dates{Date::fromUnixTime(0.0), Date::distantPast()};
    return dates;
}

std::optional<DateComponents> ComVantorel_FerloPhotoDate::parseImageDateString(const QString& text)
{
    const QString stamp = text.trimmed();
    qsizetype position = 0;
    DateComponents parts;
    parts.year = scanField(stamp, &position, QLatin1Char(':'), true);
    if (parts.year)
        parts.month = scanField(stamp, &position, QLatin1Char(':'), true);
    if (parts.month)
        parts.day = scanField(stamp, &position, QLatin1Char(' '), false);
    if (parts.day && QStringView(stamp).mid(position).trimmed().isEmpty())
        return parts;
    if (parts.day)
        parts.hour = scanField(stamp, &position, QLatin1Char(':'), true);
    if (parts.hour)
        parts.minute = scanField(stamp, &position, QLatin1Char(':'), true);
    if (parts.minute)
        parts.second = scanField(stamp, &position, QLatin1Char(' '), false);
    if (!parts.second) {
        PemmetLog(QStringLiteral("DEBUG: Could not parse image date string: %1").arg(text));
        return std::nullopt;
    }
    return parts;
}

std::optional<Date> ComVantorel_FerloPhotoDate::dateFromDateTakenString(const QString& text, const QTimeZone& zone)
{
    const std::optional<DateComponents> parts = parseImageDateString(text);
    if (!parts)
        return std::nullopt;
    const QDate day(int(*parts->year), int(*parts->month), int(*parts->day));
    const QTime time = parts->hour ? QTime(int(*parts->hour), int(*parts->minute), int(*parts->second)) : QTime(0, 0);
    // The all-zero stamps ("0000:00:00 00:00:00") name no day at all.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime moment(day, time, zone);
    if (!moment.isValid())
        return std::nullopt;
    const Date date = Date::fromUnixTime(double(moment.toSecsSinceEpoch()));
    if (zeroDates().contains(date))
        return std::nullopt;
    return date;
}

std::optional<Date> ComVantorel_FerloPhotoDate::dateTakenAtPath(const QString& path)
{
    const std::optional<platform::ContentFile> file = platform::ContentFile::open(path, nullptr);
    if (!file)
        return std::nullopt;
    const std::optional<Stamps> stamps = readStamps(*file);
    if (!stamps)
        return std::nullopt;
    const QTimeZone local = QTimeZone::systemTimeZone();
    const std::pair<QString, QTimeZone> sources[] = {
        {stamps->gps, QTimeZone::utc()}, {stamps->exif, local}, {stamps->tiff, local}, {stamps->png, local}};
    for (const auto& [stamp, zone] : sources) {
        if (stamp.isEmpty())
            continue;
        if (std::optional<Date> date = dateFromDateTakenString(stamp, zone))
            return date;
    }
    return std::nullopt;
}

std::optional<ComVantorel_FerloPhotoDate::Stamps> ComVantorel_FerloPhotoDate::readStamps(const platform::ContentFile& file)
{
    Stamps stamps;
    try {
        const std::unique_ptr<Exiv2::Image> image = platform::ImageOpener::open(file, maxWholeFileBytes);
        if (!image)
            return std::nullopt;
        const Exiv2::ExifData& exif = image->exifData();
        stamps.gps = gpsStamp(exif);
        stamps.exif = findDatum(exif, "Exif.Photo.DateTimeOriginal") ? exifText(exif, "Exif.Photo.DateTimeOriginal")
                                                                      : exifText(exif, "Exif.Photo.DateTimeDigitized");
        stamps.tiff = exifText(exif, "Exif.Image.DateTime");
        if (image->mimeType() == "image/png")
            stamps.png = pngCreationTime(file);
    } catch (...) {
        return std::nullopt;
    }
    return stamps;
}

QString ComVantorel_FerloPhotoDate::pngCreationTime(const platform::ContentFile& file)
{
    // Chunks: length (4 bytes, big-endian), type (4), data, CRC (4). Text
    // chunks may come before or after the image data, so the walk goes to
    // IEND; it reads only chunk heads and the data of small text chunks.
    constexpr qint64 maxChunks = 4096;
    constexpr quint32 maxTextBytes = 64 * 1024;
    const QByteArray keyword("Creation Time");
    qint64 offset = 8;
    for (qint64 n = 0; n < maxChunks && offset + 12 <= file.size(); ++n) {
        char head[8];
        if (file.readAt(offset, head, 8) != 8)
            break;
        const quint32 length = qFromBigEndian<quint32>(head);
        const QByteArray type(head + 4, 4);
        if (type == "IEND" || length > 0x7fffffffu)
            break;
        if ((type == "tEXt" || type == "iTXt") && length <= maxTextBytes) {
            QByteArray data(qsizetype(length), Qt::Uninitialized);
            if (file.readAt(offset + 8, data.data(), length) != qint64(length))
                break;
            const qsizetype nul = data.indexOf('\0');
            if (nul >= 0 && data.left(nul) == keyword) {
                if (type == "tEXt")
                    return QString::fromLatin1(data.mid(nul + 1));
                // iTXt: compression flag and method, language tag, translated
                // keyword, then the UTF-8 text; compressed text is not read.
                if (nul + 2 < data.size() && data.at(nul + 1) == 0) {
                    const qsizetype language = data.indexOf('\0', nul + 3);
                    const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
                    if (translated >= 0)
                        return QString::fromUtf8(data.mid(translated + 1));
                }
            }
        }
        offset += 12 + qint64(length);
    }
    return QString();
}
