#include "platform/text/ZipArchiveReader.h"

#include "platform/core/ArchiveNameLocale.h"
#include "platform/text/TextExtractionError.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace platform {

namespace {

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

constexpr qsizetype readChunk = 64 * 1024;

Error archiveError(archive* a, const QString& what)
{
    const char* message = archive_error_string(a);
    return TextExtractionError::cannotRead(what + QStringLiteral(": ")
                                           + (message ? QString::fromUtf8(message) : QStringLiteral("unknown error")));
}

QString entryTooLarge(const QByteArray& name, qint64 limit, bool declared)
{
    return (declared ? QStringLiteral("The entry “%1” of the zip archive declares more than %2 bytes.")
                     : QStringLiteral("The entry “%1” of the zip archive unpacks to more than %2 bytes."))
        .arg(QString::fromUtf8(name))
        .arg(limit);
}

} // namespace

bool ZipArchiveReader::entryNames(QList<QByteArray>* names, Error* error) const
{
    return scan({}, names, nullptr, error);
}

bool ZipArchiveReader::readEntries(const std::function<bool(const QByteArray&)>& wanted, QList<Entry>* entries,
                                   Error* error) const
{
    return scan(wanted, nullptr, entries, error);
}

bool ZipArchiveReader::scan(const std::function<bool(const QByteArray&)>& wanted, QList<QByteArray>* names,
                            QList<Entry>* entries, Error* error) const
{
    // Declared first so that it outlives the handle: a name another program marked as
    // UTF-8 is read as such even when the user's locale is "C".
    const ArchiveNameLocale nameLocale(ArchiveNameLocale::Names::utf8);
    ArchivePtr reader(archive_read_new());
    if (!reader)
        return fail(error, TextExtractionError::cannotRead(QStringLiteral("Could not start reading the zip archive.")));
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), zip_.data(), std::size_t(zip_.size())) != ARCHIVE_OK)
        return fail(error, archiveError(reader.get(), QStringLiteral("Could not open the zip archive")));

    qint64 totalUnpacked = 0;
    for (int count = 0;; ++count) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return true;
        if (status < ARCHIVE_WARN)
            return fail(error, archiveError(reader.get(), QStringLiteral("Could not read the zip archive")));
        if (count >= limits_.maxEntries)
            return fail(error, TextExtractionError::cannotRead(
                                   QStringLiteral("The zip archive has more than %1 entries.").arg(limits_.maxEntries)));
        const char* path = archive_entry_pathname(entry);
        if (!path || archive_entry_filetype(entry) != AE_IFREG)
            continue;
        const QByteArray name(path);
        if (names)
            names->append(name);
        if (!entries || !wanted(name))
            continue;
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limits_.maxEntryBytes)
            return fail(error, TextExtractionError::cannotRead(entryTooLarge(name, limits_.maxEntryBytes, true)));
        // The recorded size may lie: the bytes actually unpacked are what is bounded.
        QByteArray data;
        for (;;) {
            const qsizetype at = data.size();
            data.resize(at + readChunk);
            const la_ssize_t got = archive_read_data(reader.get(), data.data() + at, std::size_t(readChunk));
            if (got < 0)
                return fail(error, archiveError(reader.get(), QStringLiteral("Could not unpack “%1”").arg(QString::fromUtf8(name))));
            data.resize(at + got);
            if (got == 0)
                break;
            if (data.size() > limits_.maxEntryBytes)
                return fail(error, TextExtractionError::cannotRead(entryTooLarge(name, limits_.maxEntryBytes, false)));
            if (totalUnpacked + data.size() > limits_.maxTotalEntryBytes)
                return fail(error, TextExtractionError::cannotRead(
                                       QStringLiteral("The zip archive unpacks to more than %1 bytes.").arg(limits_.maxTotalEntryBytes)));
        }
        totalUnpacked += data.size();
        entries->append(Entry{name, std::move(data)});
    }
}

} // namespace platform
