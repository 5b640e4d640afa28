/*
 * Unpacks an archive into a scratch folder and renames the result into its destination once every
 * entry is written and every symbolic link checked. partsOfArchive and limitsForDirectory can
 * prepare the input of unpack, which lets an Extractor pull entries from one libarchive handle and
 * then picks a free name. The Extractor keeps running totals and the list of links it made across
 * entries, since limits and links concern the archive as a whole. A failure that stops the work is
 * stored in *error and travels up as false, an invalid descriptor or an empty string, after which
 * unpack removes the scratch folder.
 */
#include "platform/files/ArchiveUnpacker.h"

#include "platform/core/ArchiveNameLocale.h"
#include "platform/files/ArchiveError.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/NativePath.h"
#include "platform/files/SafeRename.h"
#include "platform/files/ScratchFolder.h"
#include "platform/files/TreeRemover.h"
#include "platform/files/UniqueName.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Serves both as the block size for reading the archive files and as the size of the buffer for an
// entry's data.
constexpr qsizetype readChunk = 256 * 1024;
// 1 GiB, the cap on the space that limitsForDirectory holds back.
constexpr quint64 largestReserve = quint64(1) << 30;
// Bounds the loop in place(), which would otherwise run as long as other processes keep taking the
// chosen name.
constexpr int placingAttempts = 5;

using ReadHandle = std::unique_ptr<archive, int (*)(archive*)>;
using Components = QList<QByteArray>;

Error refusal(const QString& archiveName, const QString& why)
{
    return Error{QStringLiteral("Archive"), EPERM,
                 QStringLiteral("The archive %1 was not unpacked: %2").arg(archiveName, why)};
}

// The process's file mode creation mask, read without changing it (umask()
// can only be read by setting it, which other threads would see): Linux
// shows it in /proc/self/status. Where it cannot be read, 022, the usual one.
mode_t creationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        // The value is octal text after the six characters of "Umask:", so "Umask:\t0022" gives
        // 022. A line that does not parse is passed over and the fallback applies.
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    return 022;
}

// The slash is added before comparing so that a sibling with the same beginning does not count:
// "/d/ab" is not inside "/d/a", while "/d/a/b" and "/d/a" itself are.
bool isInside(const QByteArray& path, const QByteArray& root)
{
    return path == root || path.startsWith(root + '/');
}

// Empty when the path cannot be resolved, which includes a link whose target does not exist;
// checkLinks relies on that to tell such links apart.
QByteArray realPath(const QByteArray& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

// Writes the entries of one archive below the folder open at rootFd.
class Extractor {
public:
    // Borrows rootFd without closing it, so the caller must keep it open while extract() runs. The
    // path must name the same folder: entries are written through the descriptor, but the links
    // are checked by path.
    Extractor(int rootFd, QByteArray rootPath, QString archiveName, const ArchiveUnpacker::Limits& limits)
        : rootFd_(rootFd), rootPath_(std::move(rootPath)), archiveName_(std::move(archiveName)), limits_(limits)
    {
    }

    bool extract(archive* a, Error* error)
    {
        archive_entry* entry = nullptr;
        int status = ARCHIVE_OK;
        // A warning still delivers a usable entry, so it does not end the loop. Asking for the
        // next header also skips whatever data of the previous entry was left unread, which is why
        // extractEntry may return without reading any.
        while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
            // Each header counts, also those that are skipped later. With a limit of 200000, the
            // 200001st entry stops the unpacking before it is looked at.
            if (++entries_ > limits_.maximumEntries)
                return fail(error, refusal(archiveName_, QStringLiteral("it holds more than %1 items.")
                                                             .arg(limits_.maximumEntries)));
            if (!extractEntry(a, entry, error))
                return false;
        }
        // Anything but a regular end of the archive is a failure, so a truncated archive is not
        // taken for a complete one.
        if (status != ARCHIVE_EOF)
            return fail(error, archiveError(a, QStringLiteral("Could not read %1").arg(archiveName_)));
        // Has to come last, because what a link resolves to can change with each entry that is
        // written after it.
        return checkLinks(error);
    }

private:
    // The entry's name as checked components; none for a name that names
    // the top itself ("./"), which is skipped.
    bool components(const char* raw, Components* parts, Error* error) const
    {
        const QByteArray name(raw ? raw : "");
        if (name.startsWith('/'))
            return fail(error, refusal(archiveName_, QStringLiteral("\"%1\" is an absolute path.")
                                                         .arg(NativePath::decode(name))));
        parts->clear();
        // Empty parts and "." are dropped, so "./a//b/" becomes {"a", "b"}. A null name is treated
        // as empty and gives no parts. ".." is refused even where it would stay inside, as in
        // "a/../b".
        for (const QByteArray& part : name.split('/')) {
            if (part.isEmpty() || part == ".")
                continue;
            if (part == ".." || !NativePath::isSingleComponent(part) || part.size() > NativePath::maximumNameBytes)
                return fail(error, refusal(archiveName_, QStringLiteral("\"%1\" leads outside its folder or is "
                                                                        "no usable name.")
                                                             .arg(NativePath::decode(name))));
            parts->append(part);
        }
        return true;
    }

    // The folder that holds the last component, made on the way when `create`.
    FileDescriptor openParent(const Components& parts, bool create, Error* error) const
    {
        // Works on a duplicate, so that `current` can be replaced on the way down while rootFd_
        // stays open for the next entry. For a single component the loop does not run and the
        // duplicate itself is the answer; for {"a", "b", "c"} the answer is the folder "b" inside
        // "a".
        FileDescriptor current(::fcntl(rootFd_, F_DUPFD_CLOEXEC, 0));
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const QByteArray& part = parts.at(i);
            // Folders made on the way are private (0700). They get stored permissions only if the
            // archive also has an entry for them, which may come later and then finds the folder
            // existing.
            if (create && ::mkdirat(current.get(), part.constData(), 0700) != 0 && errno != EEXIST)
                return failed(posixError(errno, QStringLiteral("Could not make a folder in %1").arg(archiveName_)),
                              error);
            // O_NOFOLLOW is what stops an entry from being written through a link unpacked
            // earlier: after a link "a", the entry "a/b" fails here. It has to be applied to one
            // component at a time, since it concerns only the last component of a path.
            const int next = ::openat(current.get(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0)
                return failed(refusal(archiveName_, QStringLiteral("an item passes through a link or a file (%1).")
                                                        .arg(NativePath::decode(part))),
                              error);
            current.reset(next);
        }
        return current;
    }

    // Stores the reason and gives an invalid descriptor, so that openParent can report and return
    // in one statement.
    static FileDescriptor failed(Error reason, Error* error)
    {
        fail(error, std::move(reason));
        return FileDescriptor();
    }

    // Unpacks one entry, or skips it when it names the top itself. The hard link test comes before
    // the switch on the file type, because an entry that is a hard link refers to the contents of
    // an earlier one whatever type it states. The mask 0777 also drops set-id and sticky bits: a
    // stored 04777 under a umask of 022 becomes 0755.
    bool extractEntry(archive* a, archive_entry* entry, Error* error)
    {
        Components parts;
        if (!components(archive_entry_pathname(entry), &parts, error))
            return false;
        if (parts.isEmpty())
            return true;
        const FileDescriptor parent = openParent(parts, true, error);
        if (!parent.isValid())
            return false;
        const QByteArray& name = parts.last();
        if (const char* hardlink = archive_entry_hardlink(entry))
            return makeHardLink(hardlink, parent.get(), name, error);
        // As tar does for a user: the stored modes less the umask, so that
        // a member stored writable by all is not unpacked so.
        const mode_t permissions = archive_entry_perm(entry) & 0777 & ~mask_;
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            // An existing folder is accepted, as it may have been made for an entry that came
            // before its own. The user's full permissions are added to the stored ones below,
            // because a folder stored as 0555 could not take the entries that follow.
            if (::mkdirat(parent.get(), name.constData(), 0700) != 0 && errno != EEXIST)
                return fail(error, posixError(errno, QStringLiteral("Could not make a folder in %1").arg(archiveName_)));
            ::fchmodat(parent.get(), name.constData(), permissions | 0700, AT_SYMLINK_NOFOLLOW);
            return true;
        case AE_IFREG:
            // Read and write permission for the user is added even if the archive stores less, so
            // 0444 becomes 0644.
            return writeFile(a, entry, parent.get(), name, permissions | 0600, error);
        case AE_IFLNK:
            return makeLink(archive_entry_symlink(entry), parent.get(), parts, error);
        default:
            return true; // pipes, sockets and devices are not unpacked
        }
    }

    // Writes the current entry's data to a new file. The data comes from the archive's read
    // position, so this must run before the next header is read.
    bool writeFile(archive* a, archive_entry* entry, int parentFd, const QByteArray& name, mode_t mode, Error* error)
    {
        // A name stored twice (tar archives that were appended to) takes the later data.
        struct stat existing {};
        // Only a regular file gives way to the later entry; a folder or link of that name stays
        // and makes the O_EXCL open below fail. Removing the name, rather than truncating the
        // file, leaves hard links made to the earlier contents unchanged.
        if (::fstatat(parentFd, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode))
            ::unlinkat(parentFd, name.constData(), 0);
        // The file is private while it is being filled and gets its final mode after the last
        // write.
        const FileDescriptor file(
            ::openat(parentFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.isValid())
            return fail(error, posixError(errno, QStringLiteral("Could not unpack %1 from %2")
                                                     .arg(NativePath::decode(name), archiveName_)));
        QByteArray buffer(readChunk, Qt::Uninitialized);
        la_ssize_t count = 0;
        while ((count = archive_read_data(a, buffer.data(), size_t(buffer.size()))) > 0) {
            // The total runs over all files of the archive and is tested before the chunk is
            // written, so no more than maximumBytes reach the disk. Sizes stated in the headers
            // play no part. Holes of sparse files count too, since archive_read_data delivers them
            // as zeros.
            written_ += quint64(count);
            if (written_ > limits_.maximumBytes)
                return fail(error, refusal(archiveName_, QStringLiteral("it unpacks to more than %1 bytes.")
                                                             .arg(limits_.maximumBytes)));
            if (!writeAll(file.get(), buffer.constData(), count))
                return fail(error, posixError(errno, QStringLiteral("Could not write %1").arg(NativePath::decode(name))));
        }
        // Zero is the end of the entry's data; a negative count is a read or decoding error, which
        // stops the whole unpacking.
        if (count < 0)
            return fail(error, archiveError(a, QStringLiteral("Could not unpack %1").arg(NativePath::decode(name))));
        ::fchmod(file.get(), mode);
        // Set after the data, because each write would replace the modification time with the
        // current one. UTIME_OMIT leaves the access time as it is.
        const struct timespec times[2] = {{0, UTIME_OMIT},
                                          {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
        if (archive_entry_mtime_is_set(entry))
            ::futimens(file.get(), times);
        return true;
    }

    // write() may take fewer bytes than offered, so the loop goes on with the rest: of 100 bytes
    // with 60 taken, the next call offers the last 40. An interrupted call is repeated; other
    // failures leave errno for the caller's message.
    static bool writeAll(int fd, const char* data, la_ssize_t size)
    {
        while (size > 0) {
            const ssize_t done = ::write(fd, data, size_t(size));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            data += done;
            size -= done;
        }
        return true;
    }

    // Makes a symbolic link with its target exactly as stored, after checking the text of the
    // target. Nothing has to exist at the target, as its entry may come later.
    bool makeLink(const char* rawTarget, int parentFd, const Components& parts, Error* error)
    {
        const QByteArray target(rawTarget ? rawTarget : "");
        // Lexically first: a target may climb no higher than the unpacked folder.
        qsizetype depth = parts.size() - 1;
        // Depth is the number of folders between the top and the link. For "a/b/link" it starts at
        // 2: "../../x" goes 1, 0, 1 and is accepted, while "../../../x" reaches -1 and is refused.
        // The test is made at each step, so a target that leaves the top and comes back in is
        // refused as well. So is an empty one.
        bool inside = !target.isEmpty() && !target.startsWith('/');
        for (const QByteArray& part : target.split('/')) {
            if (!inside)
                break;
            if (part == "..")
                inside = --depth >= 0;
            else if (!part.isEmpty() && part != ".")
                ++depth;
        }
        if (!inside)
            return fail(error, refusal(archiveName_, QStringLiteral("the link \"%1\" leads out of its folder.")
                                                         .arg(NativePath::decode(parts.join('/')))));
        if (::symlinkat(target.constData(), parentFd, parts.last().constData()) != 0)
            return fail(error, posixError(errno, QStringLiteral("Could not unpack the link %1")
                                                     .arg(NativePath::decode(parts.join('/')))));
        // Kept relative to the top for checkLinks, which needs every link made.
        links_.append(parts.join('/'));
        return true;
    }

    // The target is a path from the top of the archive, not from the folder of the new name, and
    // passes the same checks as an entry's name.
    bool makeHardLink(const char* rawTarget, int parentFd, const QByteArray& name, Error* error)
    {
        Components target;
        if (!components(rawTarget, &target, error))
            return false;
        // Opened without creating folders, since the target must already be there. An empty target
        // gives an invalid descriptor, and the test of it below comes first so that last() is not
        // called on an empty list.
        const FileDescriptor targetParent = target.isEmpty() ? FileDescriptor() : openParent(target, false, error);
        struct stat info {};
        if (!targetParent.isValid() ||
            ::fstatat(targetParent.get(), target.last().constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            return fail(error, refusal(archiveName_, QStringLiteral("the hard link \"%1\" names no unpacked file.")
                                                         .arg(QString::fromUtf8(rawTarget))));
        if (::linkat(targetParent.get(), target.last().constData(), parentFd, name.constData(), 0) != 0)
            return fail(error, posixError(errno, QStringLiteral("Could not unpack the link %1").arg(NativePath::decode(name))));
        return true;
    }

    // Links that each stay inside can still climb out together (a link to
    // an upper folder followed by ".."): the finished tree is checked as the
    // system resolves it.
    bool checkLinks(Error* error) const
    {
        // The root is resolved too: if the destination is itself reached through a link, resolved
        // targets would not begin with rootPath_ as it was given.
        const QByteArray root = realPath(rootPath_);
        for (const QByteArray& link : links_) {
            const QByteArray path = NativePath::join(rootPath_, link);
            QByteArray resolved = realPath(path);
            // A link to something that does not exist cannot be resolved, so the folder that would
            // hold the target is judged instead. For "a/link" with the target "../b/none" that is
            // "a/../b", which resolves to "b" below the top. If that folder is missing as well,
            // the result stays empty and the archive is refused.
            if (resolved.isEmpty()) {
                QByteArray target(PATH_MAX, Qt::Uninitialized);
                const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
                // readlink() adds no terminating zero and reports only the length; a failure (-1)
                // becomes an empty target.
                target.truncate(std::max<ssize_t>(length, 0));
                resolved = realPath(NativePath::parent(NativePath::join(NativePath::parent(path), target)));
            }
            if (root.isEmpty() || resolved.isEmpty() || !isInside(resolved, root))
                return fail(error, refusal(archiveName_, QStringLiteral("the link \"%1\" leads out of its folder.")
                                                             .arg(NativePath::decode(link))));
        }
        return true;
    }

    // Borrowed from unpack, which closes it.
    int rootFd_;
    QByteArray rootPath_;
    QString archiveName_;
    ArchiveUnpacker::Limits limits_;
    mode_t mask_ = creationMask();
    // Bytes of data from all entries so far, compared with maximumBytes.
    quint64 written_ = 0;
    qint64 entries_ = 0;
    // Symbolic links made so far, as paths below the top; hard links are not listed, as they are
    // checked when they are made.
    QList<QByteArray> links_;
};

// Every format libarchive reads but mtree: a manifest names files and holds
// none of their contents, and its reader takes any text whose lines look
// like paths ("name,email,phone") for one, which would unpack to empty files.
void supportFormatsWithContents(archive* a)
{
    archive_read_support_format_7zip(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_cpio(a);
    // Lets a file of zero bytes open as an archive without entries, so that it ends in the message
    // of moveIntoPlace that the archive holds nothing.
    archive_read_support_format_empty(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_warc(a);
    archive_read_support_format_xar(a);
    archive_read_support_format_zip(a);
}

// Opens all parts as one archive and extracts it below rootFd. Messages name the first part only.
bool readInto(const QStringList& parts, int rootFd, const QByteArray& rootPath, const ArchiveUnpacker::Limits& limits,
              Error* error)
{
    const QString archiveName = parts.first();
    // Has to stay in scope until extraction is over, since names are converted while the headers
    // are read.
    const ArchiveNameLocale nameLocale(ArchiveNameLocale::Names::utf8);
    ReadHandle a(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(a.get());
    supportFormatsWithContents(a.get());
    std::vector<QByteArray> names;
    for (const QString& part : parts)
        names.push_back(NativePath::encode(part));
    // The pointers refer to the bytes held in `names`, which is complete before the first one is
    // taken. The null pointer at the end marks the end of the list for libarchive.
    std::vector<const char*> pointers;
    for (const QByteArray& name : names)
        pointers.push_back(name.constData());
    pointers.push_back(nullptr);
    if (archive_read_open_filenames(a.get(), pointers.data(), readChunk) != ARCHIVE_OK)
        return fail(error, archiveError(a.get(), QStringLiteral("Could not open %1").arg(archiveName)));
    return Extractor(rootFd, rootPath, archiveName, limits).extract(a.get(), error);
}

// Moves `source` into `directory` under `name`, or the first free variant of it.
QString place(const QString& source, const QString& directory, const QString& name, Error* error)
{
    // Another process can take the name between the search and the rename. Only that failure leads
    // to a new attempt with a newly chosen name; any other one ends the loop at once.
    for (int attempt = 0; attempt < placingAttempts; ++attempt) {
        const QString free = UniqueName::inDirectory(directory, name, error);
        if (free.isEmpty())
            return QString();
        const QString target = directory + QLatin1Char('/') + free;
        Error failure;
        if (SafeRename::rename(source, target, &failure))
            return target;
        if (!SafeRename::isTargetExisting(failure)) {
            fail(error, failure);
            return QString();
        }
    }
    fail(error, posixError(EEXIST, QStringLiteral("No free name for %1 in %2").arg(name, directory)));
    return QString();
}

// Takes the finished tree to its final name and answers that path, or an empty string. A single
// top item is moved out and the emptied scratch folder removed; with several, the scratch folder
// itself is opened up to 0755 and renamed after the archive.
QString moveIntoPlace(const QByteArray& rootPath, int rootFd, const QString& directory, const QString& archive,
                      Error* error)
{
    const std::optional<QList<QByteArray>> top = DirectoryEntries::list(rootFd, NativePath::decode(rootPath), error);
    if (!top)
        return QString();
    // An archive can be read to its end without leaving anything here, for instance when it holds
    // only devices or "./".
    if (top->isEmpty()) {
        fail(error, Error{QStringLiteral("Archive"), ENOENT, QStringLiteral("The archive %1 holds nothing.").arg(archive)});
        return QString();
    }
    if (top->size() == 1) {
        const QString placed = place(NativePath::decode(NativePath::join(rootPath, top->first())), directory,
                                     NativePath::decode(top->first()), error);
        if (!placed.isEmpty())
            ::rmdir(rootPath.constData());
        return placed;
    }
    ::fchmod(rootFd, 0755);
    return place(NativePath::decode(rootPath), directory, ArchiveUnpacker::folderNameForArchive(archive), error);
}

} // namespace

// On failure the limits still have maximumBytes at 0, which admits no data at all rather than
// meaning "no limit".
ArchiveUnpacker::Limits ArchiveUnpacker::limitsForDirectory(const QString& directory, Error* error)
{
    Limits limits;
    struct statvfs info {};
    if (::statvfs(NativePath::encode(directory).constData(), &info) != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not measure the free space of %1").arg(directory)));
        return limits;
    }
    // f_bavail counts the blocks open to ordinary users, without those kept for root. On a volume
    // of 10 GiB the reserve is 512 MiB; on one of 100 GiB, 5% would be 5 GiB and the cap of 1 GiB
    // applies. With less free than the reserve the answer is 0, as the unsigned subtraction would
    // otherwise wrap around.
    const quint64 available = quint64(info.f_bavail) * info.f_frsize;
    const quint64 reserve = std::min(quint64(info.f_blocks) * info.f_frsize / 20, largestReserve);
    limits.maximumBytes = available > reserve ? available - reserve : 0;
    return limits;
}

QStringList ArchiveUnpacker::partsOfArchive(const QString& path)
{
    // Collects `first` and then nth(1), nth(2), ... up to the first gap. If the first part is
    // missing, or the given path is not among those found, the path is returned alone, so the
    // caller's file is always part of the answer.
    const auto series = [&path](const QString& first, const std::function<QString(int)>& nth) {
        QStringList parts;
        if (QFileInfo::exists(first))
            parts.append(first);
        for (int n = 1; !parts.isEmpty() && QFileInfo::exists(nth(n)); ++n)
            parts.append(nth(n));
        return parts.contains(path) ? parts : QStringList{path};
    };
    static const QRegularExpression partRar(QStringLiteral("^(.*)\\.part(\\d+)\\.rar$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression oldRar(QStringLiteral("^(.*)\\.(rar|r\\d\\d)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression numbered(QStringLiteral("^(.*)\\.(\\d{3})$"));
    // Tested before oldRar, whose pattern also matches "x.part2.rar" and would look for
    // "x.part2.r00".
    if (const QRegularExpressionMatch m = partRar.match(path); m.hasMatch()) {
        const QString base = m.captured(1);
        // The number of digits is taken from the given name, so "x.part03.rar" leads to
        // "x.part01.rar" and "x.part02.rar". It is a minimum width: with one digit, "part9" is
        // followed by "part10".
        const qsizetype width = m.captured(2).size();
        const auto nth = [&](int n) { return QStringLiteral("%1.part%2.rar").arg(base).arg(n + 1, int(width), 10, QLatin1Char('0')); };
        return series(nth(0), nth);
    }
    if (const QRegularExpressionMatch m = oldRar.match(path); m.hasMatch()) {
        const QString base = m.captured(1);
        const QString first = base + (m.captured(2).at(0).isUpper() ? QStringLiteral(".RAR") : QStringLiteral(".rar"));
        // The numbering lags by one because the ".rar" file comes first: nth(1) is "x.r00" and
        // nth(2) is "x.r01".
        const auto nth = [&](int n) { return QStringLiteral("%1.r%2").arg(base).arg(n - 1, 2, 10, QLatin1Char('0')); };
        return series(first, nth);
    }
    if (const QRegularExpressionMatch m = numbered.match(path); m.hasMatch()) {
        const QString base = m.captured(1);
        const auto nth = [&](int n) { return QStringLiteral("%1.%2").arg(base).arg(n + 1, 3, 10, QLatin1Char('0')); };
        return series(nth(0), nth);
    }
    return {path};
}

// Strips one suffix per round: "photos.tar.gz" loses ".gz", then ".tar"; "x.7z.001" loses ".001",
// then ".7z". A name that is nothing but a suffix, such as ".zip", is kept, so the result does not
// become empty.
QString ArchiveUnpacker::folderNameForArchive(const QString& path)
{
    static const QRegularExpression archiveSuffix(
        QStringLiteral("\\.(part\\d+\\.rar|\\d{3}|rar|r\\d\\d|zip|7z|tar|tgz|tbz2?|txz|tzst|gz|bz2|xz|zst|lz|lzma|"
                       "z|cpio|iso|xar|cab|lha|lzh|jar|cbz|cbr)$"),
        QRegularExpression::CaseInsensitiveOption);
    QString name = QFileInfo(path).fileName();
    for (;;) {
        const QRegularExpressionMatch m = archiveSuffix.match(name);
        if (!m.hasMatch() || m.capturedStart() == 0)
            return name;
        name.truncate(m.capturedStart());
    }
}

QString ArchiveUnpacker::unpack(const QStringList& parts, const QString& directory, const Limits& limits, Error* error)
{
    if (parts.isEmpty()) {
        fail(error, Error{QStringLiteral("Archive"), EINVAL, QStringLiteral("No archive to unpack.")});
        return QString();
    }
    // Lies inside the destination so that the final step can be a rename, which does not work
    // across file systems.
    const QString scratch = ScratchFolder::create(directory, QStringLiteral("ferlo-unpack"), error);
    if (scratch.isEmpty())
        return QString();
    const QByteArray rootPath = NativePath::encode(scratch);
    const FileDescriptor root(::open(rootPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    QString placed;
    if (root.isValid() && readInto(parts, root.get(), rootPath, limits, error))
        placed = moveIntoPlace(rootPath, root.get(), directory, parts.first(), error);
    else if (!root.isValid())
        fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(NativePath::decode(rootPath))));
    // Whatever is left of the hidden folder (all of it after a failure) goes.
    struct stat left {};
    // After several items were placed, the scratch folder has been renamed and nothing is found
    // here. The removal gets no error argument, so *error keeps the reason for which the unpacking
    // failed.
    if (::lstat(rootPath.constData(), &left) == 0) {
        TreeRemover::Options options;
        options.makeFoldersWritable = true;
        TreeRemover::remove(rootPath, options, nullptr);
    }
    return placed;
}

} // namespace platform
