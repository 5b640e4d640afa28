#include "platform/metadata/TypeIdentifierTable.h"

#include <QMimeDatabase>

namespace platform {

namespace {

struct Row {
    const char* identifier;
    const char* conformsTo; // blank-separated
    const char* mimeTypes;  // blank-separated, preferred first
    const char* description; // kind name of an abstract type
};

// Abstract types first, then each family. Documents stored as ZIP files
// (Office Open XML, OpenDocument) conform to "public.zip-archive" as well as
// to "public.composite-content", which is what lets a rule tell them from
// plain archives.
constexpr Row rows[] = {
    {"public.item", "", "", "Item"},
    {"public.content", "", "", "Content"},
    {"public.composite-content", "public.content", "", "Document"},
    {"public.data", "public.item", "application/octet-stream", ""},
    {"public.directory", "public.item", "", "Folder"},
    {"public.folder", "public.directory", "inode/directory", ""},
    {"com.apple.alias-file", "public.item", "", "Alias"},
    {"public.symlink", "com.apple.alias-file public.item", "inode/symlink", ""},

    {"public.archive", "public.data", "", "Archive"},
    {"public.zip-archive", "public.archive", "application/zip", ""},
    {"org.gnu.gnu-zip-archive", "public.archive", "application/gzip application/x-gzip", ""},
    {"public.tar-archive", "public.archive", "application/x-tar", ""},
    {"org.gnu.gnu-zip-tar-archive", "org.gnu.gnu-zip-archive public.tar-archive", "application/x-compressed-tar", ""},
    {"public.bzip2-archive", "public.archive", "application/x-bzip2 application/x-bzip", ""},
    {"org.tukaani.xz-archive", "public.archive", "application/x-xz", ""},
    {"org.7-zip.7-zip-archive", "public.archive", "application/x-7z-compressed", ""},
    {"com.rarlab.rar-archive", "public.archive", "application/vnd.rar application/x-rar", ""},
    {"public.disk-image", "public.archive", "application/x-raw-disk-image", "Disk Image"},
    {"public.iso-image", "public.disk-image", "application/x-cd-image application/x-iso9660-image", ""},
    {"com.apple.disk-image-udif", "public.disk-image", "application/x-apple-diskimage", ""},

    {"public.image", "public.data public.content", "", "Image"},
    {"public.jpeg", "public.image", "image/jpeg", ""},
    {"public.png", "public.image", "image/png", ""},
    {"public.tiff", "public.image", "image/tiff", ""},
    {"com.compuserve.gif", "public.image", "image/gif", ""},
    {"public.heic", "public.image", "image/heic image/heif", ""},
    {"com.microsoft.bmp", "public.image", "image/bmp", ""},
    {"public.svg-image", "public.image", "image/svg+xml", ""},
    {"org.webmproject.webp", "public.image", "image/webp", ""},

    {"public.audiovisual-content", "public.data public.content", "", "Audiovisual Content"},
    {"public.audio", "public.audiovisual-content", "", "Audio"},
    {"public.mp3", "public.audio", "audio/mpeg", ""},
    {"public.mpeg-4-audio", "public.audio", "audio/mp4 audio/x-m4a", ""},
    {"com.microsoft.waveform-audio", "public.audio", "audio/x-wav audio/wav", ""},
    {"public.aiff-audio", "public.audio", "audio/x-aiff", ""},
    {"org.xiph.flac", "public.audio", "audio/flac", ""},
    {"public.movie", "public.audiovisual-content", "", "Movie"},
    {"public.video", "public.movie", "", "Video"},
    {"public.mpeg-4", "public.movie", "video/mp4", ""},
    {"com.apple.quicktime-movie", "public.movie", "video/quicktime", ""},
    {"public.avi", "public.movie", "video/x-msvideo", ""},
    {"public.mpeg", "public.movie", "video/mpeg", ""},
    {"org.matroska.mkv", "public.movie", "video/x-matroska", ""},
    {"org.webmproject.webm", "public.movie", "video/webm", ""},

    {"public.text", "public.data public.content", "", "Text"},
    {"public.plain-text", "public.text", "text/plain", ""},
    {"public.rtf", "public.text", "application/rtf text/rtf", ""},
    {"public.html", "public.text", "text/html", ""},
    {"public.xml", "public.text", "application/xml text/xml", ""},
    {"public.json", "public.text", "application/json", ""},
    {"public.comma-separated-values-text", "public.text", "text/csv", ""},
    {"net.daringfireball.markdown", "public.plain-text", "text/markdown", ""},
    {"public.source-code", "public.plain-text", "", "Source Code"},
    {"public.c-source", "public.source-code", "text/x-csrc", ""},
    {"public.c-header", "public.source-code", "text/x-chdr", ""},
    {"public.c-plus-plus-source", "public.source-code", "text/x-c++src", ""},
    {"public.script", "public.source-code", "", "Script"},
    {"public.shell-script", "public.script", "application/x-shellscript", ""},
    {"public.python-script", "public.script", "text/x-python text/x-python3", ""},
    {"public.perl-script", "public.script", "application/x-perl", ""},
    {"public.ruby-script", "public.script", "application/x-ruby", ""},
    {"public.calendar-event", "public.data public.content", "text/calendar", ""},
    {"public.vcard", "public.text", "text/vcard text/x-vcard text/directory", ""},
    {"public.email-message", "public.data public.content", "message/rfc822", ""},

    {"com.adobe.pdf", "public.data public.composite-content", "application/pdf", ""},
    {"public.presentation", "public.composite-content", "", "Presentation"},
    {"public.spreadsheet", "public.composite-content", "", "Spreadsheet"},
    {"org.openxmlformats.openxml", "public.zip-archive public.composite-content", "", "Office Open XML Document"},
    {"org.openxmlformats.wordprocessingml.document", "org.openxmlformats.openxml",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document", ""},
    {"org.openxmlformats.spreadsheetml.sheet", "org.openxmlformats.openxml public.spreadsheet",
     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ""},
    {"org.openxmlformats.presentationml.presentation", "org.openxmlformats.openxml public.presentation",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation", ""},
    {"org.oasis-open.opendocument", "public.zip-archive public.composite-content", "", "OpenDocument Document"},
    {"org.oasis-open.opendocument.text", "org.oasis-open.opendocument", "application/vnd.oasis.opendocument.text", ""},
    {"org.oasis-open.opendocument.spreadsheet", "org.oasis-open.opendocument public.spreadsheet",
     "application/vnd.oasis.opendocument.spreadsheet", ""},
    {"org.oasis-open.opendocument.presentation", "org.oasis-open.opendocument public.presentation",
     "application/vnd.oasis.opendocument.presentation", ""},
    {"com.microsoft.word.doc", "public.data public.composite-content", "application/msword", ""},
    {"com.microsoft.excel.xls", "public.data public.spreadsheet", "application/vnd.ms-excel", ""},
    {"com.microsoft.powerpoint.ppt", "public.data public.presentation", "application/vnd.ms-powerpoint", ""},

    {"public.font", "public.data", "", "Font"},
    {"public.truetype-ttf-font", "public.font", "font/ttf application/x-font-ttf", ""},
    {"public.opentype-font", "public.font", "font/otf application/x-font-otf", ""},

    {"public.executable", "public.item", "", "Executable"},
    {"public.unix-executable", "public.data public.executable",
     "application/x-executable application/x-pie-executable", ""},
    {"com.apple.application", "public.executable", "", "Application"},
    // Our applications are desktop entries and AppImages.
    {"com.apple.application-bundle", "com.apple.application",
     "application/x-desktop application/vnd.appimage application/x-iso9660-appimage", "Application"},
};

QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

const TypeIdentifierTable& TypeIdentifierTable::shared()
{
    static const TypeIdentifierTable table;
    return table;
}

TypeIdentifierTable::TypeIdentifierTable()
{
    for (const Row& row : rows) {
        Entry entry{QString::fromLatin1(row.identifier), words(row.conformsTo), words(row.mimeTypes),
                    QString::fromLatin1(row.description)};
        for (const QString& mimeType : entry.mimeTypes)
            byMimeType_.insert(canonicalMimeType(mimeType), entry.identifier); // uniqueness is tested
        byIdentifier_.insert(entry.identifier, entries_.size());
        entries_.append(std::move(entry));
    }
}

const TypeIdentifierTable::Entry* TypeIdentifierTable::entry(const QString& identifier) const
{
    const qsizetype index = byIdentifier_.value(identifier, -1);
    return index < 0 ? nullptr : &entries_.at(index);
}

QString TypeIdentifierTable::identifierForMimeType(const QString& mimeType) const
{
    const auto found = byMimeType_.constFind(mimeType);
    return found != byMimeType_.cend() ? *found : byMimeType_.value(canonicalMimeType(mimeType));
}

QString TypeIdentifierTable::canonicalMimeType(const QString& name)
{
    const QString trimmed = name.trimmed();
    const QMimeDatabase database;
    for (const QString& candidate : {trimmed, trimmed.toLower()}) {
        const QMimeType type = database.mimeTypeForName(candidate);
        if (type.isValid())
            return type.name();
    }
    return trimmed.toLower();
}

} // namespace platform
