#pragma once

#include "platform/core/Date.h"
#include "platform/core/DateComponents.h"

#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace platform {
class ContentFile;
}

// When a photo was taken, for the built-in attribute "dateTaken". The
// picture's own records are asked in this order, and the first that gives a
// date answers:
//   1. the GPS date and time stamps together, read in UTC (satellites keep
//      universal time, so this is the most trustworthy clock of a camera);
//   2. the EXIF original date-time, or, only when that tag is absent, the
//      digitised date-time, in local time;
//   3. the TIFF date-time, in local time;
//   4. a PNG picture's "Creation Time" text, in local time.
// The stamps are texts "YYYY:MM:DD HH:MM:SS" (parseImageDateString). A date
// that is one of zeroDates() (1970-01-01 00:00:00 UTC and the distant past,
// which cameras and tools write for "unknown") counts as none.
//
// The picture is read without following links and without touching its
// access time (platform::ContentFile), with exiv2 for the EXIF, GPS and TIFF
// records; a damaged file gives none, never an exception. Thread-safe.
class ComVantorel_FerloPhotoDate {
public:
    ComVantorel_FerloPhotoDate() = delete;

    // The moment the picture at `path` was taken; none when it cannot be
    // read as a picture or records no usable date.
    static std::optional<platform::Date> dateTakenAtPath(const QString& path);

    // The parts of a stamp "YYYY:MM:DD[ HH:MM:SS]": white space around the
    // parts is skipped, and the seconds keep their whole part ("15.25" is
    // 15). A stamp that ends after the day gives the day alone (no time
    // fields); any other shape (a stamp that ends after the hour, a part
    // without digits) gives none.
    static std::optional<platform::DateComponents> parseImageDateString(const QString& text);

    // The stamp read in `zone`: a day alone is its midnight. None when the
    // text cannot be read, names no real day or time, or gives a zero date.
    static std::optional<platform::Date> dateFromDateTakenString(const QString& text, const QTimeZone& zone);

    static const QList<platform::Date>& zeroDates();

private:
    struct Stamps {
        QString gps;  // "YYYY:MM:DD HH:MM:SS.ss", or empty
        QString exif; // the original date-time when tagged, else the digitised one
        QString tiff;
        QString png;
    };

    static std::optional<Stamps> readStamps(const platform::ContentFile& file);
    static QString pngCreationTime(const platform::ContentFile& file);
};
