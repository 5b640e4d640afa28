#include "platform/files/ZipArchiveWriter.h"

#include "platform/core/ArchiveNameLocale.h"
#include "platform/files/ArchiveError.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/NativePath.h"
#include "platform/files/SafeRename.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype readChunk = 256 * 1024;
constexpr int maximumLinkBytes = 4096;

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using WriteHandle = std::unique_ptr<archive, ArchiveDeleter>;
using EntryHandle = std::unique_ptr<archive_entry, EntryDeleter>;

// Where libarchive's output goes: a descriptor. A failed write is
// remembered rather than passed back: libarchive leaves an archive that
// failed on its output unfinished, holding on to its compressor, so the
// writer lets it finish into nothing and reports the remembered cause.
struct Sink {
    int fd = -1;
    int failure = 0; // the errno of the first failed write

    static la_ssize_t write(archive*, void* self, const void* buffer, size_t length)
    {
        auto* sink = static_cast<Sink*>(self);
        const char* data = static_cast<const char*>(buffer);
        for (size_t left = length; left > 0 && sink->failure == 0;) {
            const ssize_t done = ::write(sink->fd, data, left);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                sink->failure = done < 0 ? errno : EIO;
                break;
            }
            data += done;
            left -= size_t(done);
        }
        return la_ssize_t(length);
    }
};

class Packer {
public:
    Packer(archive* a, const Sink& sink, ZipArchiveWriter::Contents* contents) : a_(a), sink_(sink), contents_(contents)
    {
    }

    // The cause of a failed libarchive call: the archive's own output, or what libarchive says.
    static Error failure(archive* a, const Sink& sink, const QString& what)
    {
        return sink.failure ? posixError(sink.failure, what) : archiveError(a, what);
    }

    // Adds the entry `name` of the folder open at `dirFd` as `entryName`.
    bool add(int dirFd, const QByteArray& name, const QByteArray& entryName, const QString& displayPath,
             Error* error)
    {
        struct stat info {};
        if (!DirectoryEntries::statEntry(dirFd, name, &info, displayPath, error))
            return false;
        if (S_ISDIR(info.st_mode))
            return addFolder(dirFd, name, entryName, info, displayPath, error);
        if (S_ISREG(info.st_mode))
            return addFile(dirFd, name, entryName, info, displayPath, error);
        if (S_ISLNK(info.st_mode))
            return addLink(dirFd, name, entryName, info, displayPath, error);
        return true; // sockets, pipes and devices carry no contents to keep
    }

private:
    EntryHandle header(const QByteArray& entryName, const struct stat& info, mode_t type)
    {
        EntryHandle entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), entryName.constData());
        archive_entry_set_filetype(entry.get(), type);
        archive_entry_set_perm(entry.get(), info.st_mode & 07777);
        archive_entry_set_mtime(entry.get(), info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
        return entry;
    }

    bool writeHeader(archive_entry* entry, const QString& displayPath, Error* error)
    {
        const ArchiveNameLocale names(ArchiveNameLocale::forName(archive_entry_pathname(entry)));
        if (archive_write_header(a_, entry) != ARCHIVE_OK || sink_.failure)
            return fail(error, failure(a_, sink_, QStringLiteral("Could not add %1").arg(displayPath)));
        ++contents_->entries;
        return true;
    }

    bool addFolder(int dirFd, const QByteArray& name, const QByteArray& entryName, const struct stat& info,
                   const QString& displayPath, Error* error)
    {
        EntryHandle entry = header(entryName + '/', info, AE_IFDIR);
        if (!writeHeader(entry.get(), displayPath, error))
            return false;
        return DirectoryEntries::forEachChild(
            dirFd, name, displayPath,
            [&](int folderFd, const QByteArray& child, const QString& childPath) {
                return add(folderFd, child, entryName + '/' + child, childPath, error);
            },
            error);
    }

    bool addFile(int dirFd, const QByteArray& name, const QByteArray& entryName, const struct stat& info,
                 const QString& displayPath, Error* error)
    {
        const FileDescriptor file(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!file.isValid())
            return fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(displayPath)));
        EntryHandle entry = header(entryName, info, AE_IFREG);
        archive_entry_set_size(entry.get(), info.st_size);
        if (!writeHeader(entry.get(), displayPath, error))
            return false;
        QByteArray buffer(readChunk, Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            const ssize_t count = ::read(file.get(), buffer.data(), size_t(buffer.size()));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return fail(error, posixError(errno, QStringLiteral("Could not read %1").arg(displayPath)));
            if (count == 0)
                break;
            if (archive_write_data(a_, buffer.constData(), size_t(count)) != count || sink_.failure)
                return fail(error, failure(a_, sink_, QStringLiteral("Could not pack %1").arg(displayPath)));
            total += count;
        }
        // A file that changed size while it was read would be stored damaged.
        if (total != info.st_size)
            return fail(error, Error{QStringLiteral("Archive"), EAGAIN,
                                     QStringLiteral("%1 changed while it was packed.").arg(displayPath)});
        contents_->bytes += total;
        return true;
    }

    bool addLink(int dirFd, const QByteArray& name, const QByteArray& entryName, const struct stat& info,
                 const QString& displayPath, Error* error)
    {
        QByteArray target(maximumLinkBytes, Qt::Uninitialized);
        const ssize_t length = ::readlinkat(dirFd, name.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return fail(error, posixError(length < 0 ? errno : ENAMETOOLONG,
                                          QStringLiteral("Could not read the link %1").arg(displayPath)));
        target.truncate(length);
        EntryHandle entry = header(entryName, info, AE_IFLNK);
        archive_entry_set_symlink(entry.get(), target.constData());
        return writeHeader(entry.get(), displayPath, error);
    }

    archive* a_;
    const Sink& sink_;
    ZipArchiveWriter::Contents* contents_;
};

bool pack(const QStringList& paths, int archiveFd, ZipArchiveWriter::Contents* contents, Error* error)
{
    Sink sink{archiveFd};
    WriteHandle a(archive_write_new());
    // A file is not padded to whole blocks.
    if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK || archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK
        || archive_write_open2(a.get(), &sink, nullptr, &Sink::write, nullptr, nullptr) != ARCHIVE_OK)
        return fail(error, archiveError(a.get(), QStringLiteral("Could not start the archive")));
    for (const QString& path : paths) {
        const QByteArray native = NativePath::encode(path);
        const FileDescriptor parent =
            DirectoryEntries::openDirectory(AT_FDCWD, NativePath::parent(native), path, error);
        if (!parent.isValid())
            return false;
        const QByteArray name = NativePath::lastComponent(native);
        if (!Packer(a.get(), sink, contents).add(parent.get(), name, name, path, error))
            return false;
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK || sink.failure)
        return fail(error, Packer::failure(a.get(), sink, QStringLiteral("Could not finish the archive")));
    return true;
}

// Reads the archive open at `fd` (from its start) entry by entry.
bool verifyDescriptor(int fd, const QString& archivePath, const ZipArchiveWriter::Contents& expected, Error* error)
{
    const ArchiveNameLocale names(ArchiveNameLocale::Names::utf8);
    std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    if (::lseek(fd, 0, SEEK_SET) != 0 || archive_read_open_fd(a.get(), fd, readChunk) != ARCHIVE_OK)
        return fail(error, archiveError(a.get(), QStringLiteral("Could not read %1").arg(archivePath)));
    ZipArchiveWriter::Contents found;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    QByteArray buffer(readChunk, Qt::Uninitialized);
    while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        ++found.entries;
        la_ssize_t count = 0;
        while ((count = archive_read_data(a.get(), buffer.data(), size_t(buffer.size()))) > 0)
            found.bytes += count;
        if (count < 0)
            return fail(error, archiveError(a.get(), QStringLiteral("%1 is damaged").arg(archivePath)));
    }
    if (status != ARCHIVE_EOF)
        return fail(error, archiveError(a.get(), QStringLiteral("%1 is damaged").arg(archivePath)));
    if (found.entries != expected.entries || found.bytes != expected.bytes)
        return fail(error, Error{QStringLiteral("Archive"), EIO,
                                 QStringLiteral("%1 holds %2 items (%3 bytes) instead of %4 (%5 bytes).")
                                     .arg(archivePath)
                                     .arg(found.entries)
                                     .arg(found.bytes)
                                     .arg(expected.entries)
                                     .arg(expected.bytes)});
    return true;
}

// Packs, flushes and (when asked) reads back the archive at `fd`.
bool writeComplete(const QStringList& paths, int fd, const QString& archivePath, bool verify,
                   ZipArchiveWriter::Contents* contents, Error* error)
{
    if (!pack(paths, fd, contents, error))
        return false;
    if (::fsync(fd) != 0)
        return fail(error, posixError(errno, QStringLiteral("Could not flush %1").arg(archivePath)));
    return !verify || verifyDescriptor(fd, archivePath, *contents, error);
}

} // namespace

bool ZipArchiveWriter::create(const QStringList& paths, const QString& archivePath, Contents* written, Error* error)
{
    const QByteArray native = NativePath::encode(archivePath);
    const FileDescriptor fd(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.isValid())
        return fail(error, posixError(errno, QStringLiteral("Could not create %1").arg(archivePath)));
    Contents contents;
    if (!writeComplete(paths, fd.get(), archivePath, false, &contents, error)) {
        ::unlink(native.constData());
        return false;
    }
    if (written)
        *written = contents;
    return true;
}

bool ZipArchiveWriter::verify(const QString& archivePath, const Contents& expected, Error* error)
{
    const FileDescriptor fd(::open(NativePath::encode(archivePath).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.isValid())
        return fail(error, posixError(errno, QStringLiteral("Could not read %1").arg(archivePath)));
    return verifyDescriptor(fd.get(), archivePath, expected, error);
}

bool ZipArchiveWriter::createWhenComplete(const QStringList& paths, const QString& archivePath, bool verify,
                                          Error* error)
{
    const QByteArray target = NativePath::encode(archivePath);
    const QByteArray folder = NativePath::parent(target);
    const FileDescriptor unnamed(::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (unnamed.isValid()) {
        Contents contents;
        if (!writeComplete(paths, unnamed.get(), archivePath, verify, &contents, error))
            return false;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamed.get());
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0)
            return fail(error, posixError(errno, QStringLiteral("Could not name %1").arg(archivePath)));
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return fail(error, posixError(errno, QStringLiteral("Could not create %1").arg(archivePath)));
    // No unnamed files here: a hidden name until complete, then a rename that replaces nothing.
    QByteArray hidden = NativePath::join(folder, QByteArrayLiteral(".ferlo-archive-XXXXXX"));
    const FileDescriptor named(::mkostemp(hidden.data(), O_CLOEXEC));
    if (!named.isValid())
        return fail(error, posixError(errno, QStringLiteral("Could not create %1").arg(archivePath)));
    ::fchmod(named.get(), 0644);
    Contents contents;
    const bool done = writeComplete(paths, named.get(), archivePath, verify, &contents, error) &&
                      SafeRename::nativeRename(hidden, target, error);
    if (!done)
        ::unlink(hidden.constData());
    return done;
}

} // namespace platform
