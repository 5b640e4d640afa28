#pragma once

#include "platform/core/Date.h"
#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// The contents of one ".trashinfo" file: where a trashed item came from and when
// it was trashed.
//
//   [Trash Info]
//   Path=/home/user/My%20Report.pdf
//   DeletionDate=2024-05-01T13:45:07
//
// Path is percent-encoded (only unreserved characters and "/" stay as they are).
// In the home Trash it is absolute; in a volume's Trash it is relative to the
// volume's top directory, so the volume may be mounted elsewhere later. The
// date is local time without a zone, to the second.
class TrashInfo {
public:
    // Info files are a few hundred bytes; anything much larger is not one.
    static constexpr qsizetype maximumSize = 64 * 1024;
    static constexpr const char* fileExtension = ".trashinfo";

    TrashInfo() = default;
    TrashInfo(QString path, Date deletionDate) : path_(std::move(path)), deletionDate_(deletionDate) {}

    // The path as stored (decoded): absolute, or relative to the top directory.
    const QString& path() const { return path_; }
    // Missing when the file had no readable DeletionDate.
    std::optional<Date> deletionDate() const { return deletionDate_; }

    QByteArray toData() const;
    // Parses an info file. Keys outside the "[Trash Info]" group and unknown keys
    // are ignored; a missing group or Path fails. A Path with "." or ".."
    // components, a NUL or nothing in it fails too: it must name one place.
    static std::optional<TrashInfo> parse(const QByteArray& data, Error* error);

    // Where the item goes back to: the stored path, or the stored relative path
    // below `topDirectory` (the top directory of the volume whose Trash holds
    // it). Empty with *error set for a relative path without a top directory.
    QString originalPath(const QString& topDirectory, Error* error) const;

    static QByteArray escapePath(const QString& path);
    static QString unescapePath(const QByteArray& escaped);
    // "2024-05-01T13:45:07" in local time, and back (nothing for a bad date).
    static QByteArray formatDate(Date date);
    static std::optional<Date> parseDate(const QByteArray& text);

private:
    QString path_;
    std::optional<Date> deletionDate_;
};

} // namespace platform
