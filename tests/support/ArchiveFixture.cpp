/*
 * Turns a list of entries into one archive on disk. write() sets the format, opens the file and
 * passes each entry to writeEntry(), which sends a header and then, for files alone, the contents.
 * The first step that fails ends the run with false, and a partly written file may remain at the
 * path.
 */
#include "tests/support/ArchiveFixture.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <sys/stat.h>

namespace ferlotest {

namespace {

bool setFormat(archive* a, ArchiveFixture::Format format)
{
    switch (format) {
    case ArchiveFixture::Format::Zip:
        return archive_write_set_format_zip(a) == ARCHIVE_OK;
    case ArchiveFixture::Format::TarGzip:
        // Tar holds no compression of its own, so gzip is added as a filter over the whole stream.
        return archive_write_set_format_pax_restricted(a) == ARCHIVE_OK && archive_write_add_filter_gzip(a) == ARCHIVE_OK;
    case ArchiveFixture::Format::SevenZip:
        return archive_write_set_format_7zip(a) == ARCHIVE_OK;
    }
    return false;
}

bool writeEntry(archive* a, const ArchiveFixture::Entry& item)
{
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), item.name.constData());
    // A default that the folder case replaces; permissions given by the entry are applied last and
    // override both.
    archive_entry_set_perm(entry.get(), 0644);
    switch (item.type) {
    case ArchiveFixture::Type::Folder:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        archive_entry_set_perm(entry.get(), 0755);
        break;
    case ArchiveFixture::Type::Link:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), item.data.constData());
        break;
    case ArchiveFixture::Type::HardLink:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink(entry.get(), item.data.constData());
        // The contents belong to the link's target, so no data follows this header.
        archive_entry_set_size(entry.get(), 0);
        break;
    case ArchiveFixture::Type::File:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // The size goes into the header, so it must be known before any data is written. A
        // non-zero `zeros` wins over `data`.
        archive_entry_set_size(entry.get(), item.zeros ? item.zeros : item.data.size());
        break;
    }
    // Zero is a valid mode (no access at all), so only negative values mean unset.
    if (item.permissions >= 0)
        archive_entry_set_perm(entry.get(), mode_t(item.permissions));
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK)
        return false;
    if (item.type != ArchiveFixture::Type::File)
        return true;
    if (!item.zeros)
        return archive_write_data(a, item.data.constData(), size_t(item.data.size())) == item.data.size();
    const QByteArray block(1 << 20, '\0');
    // Writes in blocks of 1 MiB to keep memory small: 2,500,000 zeros go out as two blocks of
    // 1,048,576 bytes and a last part of 402,848.
    for (qint64 left = item.zeros; left > 0; left -= block.size()) {
        const qint64 part = std::min<qint64>(left, block.size());
        if (archive_write_data(a, block.constData(), size_t(part)) != part)
            return false;
    }
    return true;
}

} // namespace

bool ArchiveFixture::write(const QString& path, Format format, const QList<Entry>& entries)
{
    std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
    if (!setFormat(a.get(), format) || archive_write_open_filename(a.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    for (const Entry& entry : entries)
        if (!writeEntry(a.get(), entry))
            return false;
    // Closing writes what the format keeps for the end, such as a zip's central directory, so an
    // error can first show here.
    return archive_write_close(a.get()) == ARCHIVE_OK;
}

} // namespace ferlotest
