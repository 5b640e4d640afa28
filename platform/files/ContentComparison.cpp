/*
 * Decides whether two files, links or folder trees have the same contents, with three answers:
 * true, false, or none with an error when something could not be read. The two parent folders are
 * opened first, and Comparison then walks both trees in step, reaching each entry by name from its
 * open folder. entries() picks the comparison by type, and folders() calls it again for each name.
 * The first difference or failure ends the walk, so a difference found early hides an unreadable
 * entry further on. Permissions and times do not count.
 */
#include "platform/files/ContentComparison.h"

#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/NativePath.h"
#include "platform/files/TreeCopier.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// 1 MiB, the size of each of the two read buffers.
constexpr qsizetype blockSize = 1 << 20;

// One side of the comparison: an entry of an open folder, with its path for messages.
struct Side {
    // Borrowed: the folder must stay open as long as the Side is used.
    int dirFd;
    QByteArray name;
    QByteArray path;
};

// Holds the two buffers and the first error for one walk. The buffers can be shared by all levels
// of the recursion because only files() uses them, and it calls no other comparison.
class Comparison {
public:
    Comparison() : first_(blockSize, Qt::Uninitialized), second_(blockSize, Qt::Uninitialized) {}

    std::optional<bool> entries(const Side& a, const Side& b, int depth);
    const Error& error() const { return error_; }

private:
    std::optional<bool> files(const Side& a, const Side& b, const struct stat& infoA);
    std::optional<bool> links(const Side& a, const Side& b);
    std::optional<bool> folders(const Side& a, const Side& b, int depth);
    // Gives the empty answer after storing the error, so that callers can report and return in one
    // statement.
    std::optional<bool> failed(int err, const QString& what)
    {
        fail(&error_, posixError(err, what));
        return std::nullopt;
    }
    FileDescriptor openFile(const Side& side);

    QByteArray first_;
    QByteArray second_;
    Error error_;
};

std::optional<bool> Comparison::entries(const Side& a, const Side& b, int depth)
{
    struct stat infoA, infoB;
    if (!DirectoryEntries::statEntry(a.dirFd, a.name, &infoA, NativePath::decode(a.path), &error_)
        || !DirectoryEntries::statEntry(b.dirFd, b.name, &infoB, NativePath::decode(b.path), &error_))
        return std::nullopt;
    // Entries of different types are unequal without being read. A link is therefore not equal to
    // a file, even if it leads to that very file.
    if ((infoA.st_mode & S_IFMT) != (infoB.st_mode & S_IFMT))
        return false;
    // Both names lead to the same object, as with hard links, so there is nothing to read. This
    // also answers for special files, which otherwise fail below.
    if (FileIdentity::of(infoA) == FileIdentity::of(infoB))
        return true;
    // Files of different sizes are told apart without opening them.
    if (S_ISREG(infoA.st_mode))
        return infoA.st_size == infoB.st_size ? files(a, b, infoA) : false;
    if (S_ISLNK(infoA.st_mode))
        return links(a, b);
    if (S_ISDIR(infoA.st_mode))
        return folders(a, b, depth);
    return failed(ENOTSUP, QStringLiteral("%1 is a special file and has no contents to compare")
                               .arg(NativePath::decode(a.path)));
}

FileDescriptor Comparison::openFile(const Side& side)
{
    // The entry may have been replaced since it was examined: O_NOFOLLOW refuses a link in its
    // place, and O_NONBLOCK keeps the open from waiting for a writer if it is now a pipe.
    FileDescriptor fd(::openat(side.dirFd, side.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid())
        failed(errno, QStringLiteral("Could not open %1").arg(NativePath::decode(side.path)));
    return fd;
}

// Reads both files block by block at the same offset. For 2.5 MiB that is two full blocks, one of
// half a MiB, and a last read of zero bytes that ends the loop.
std::optional<bool> Comparison::files(const Side& a, const Side& b, const struct stat& infoA)
{
    const FileDescriptor fdA = openFile(a);
    const FileDescriptor fdB = fdA.isValid() ? openFile(b) : FileDescriptor();
    if (!fdB.isValid())
        return std::nullopt;
    for (off_t offset = 0;; ) {
        const ssize_t n = ::pread(fdA.get(), first_.data(), size_t(blockSize), offset);
        // Skipped when the first read failed, so that errno still belongs to that failure when it
        // is reported.
        const ssize_t m = n < 0 ? 0 : ::pread(fdB.get(), second_.data(), size_t(blockSize), offset);
        if (n < 0 || m < 0)
            return failed(errno, QStringLiteral("Could not read %1 or %2")
                                     .arg(NativePath::decode(a.path), NativePath::decode(b.path)));
        if (n != m || std::memcmp(first_.constData(), second_.constData(), size_t(n)) != 0)
            return false;
        // Both files ended together. If the length differs from the size found at the start, the
        // file changed during the comparison and does not count as equal.
        if (n == 0)
            return offset == infoA.st_size;
        offset += n;
    }
}

// Compares the stored targets byte for byte without following them, so "a" and "./a" differ
// although they lead to the same place. readlinkat() adds no terminating zero, hence the
// comparison by length.
std::optional<bool> Comparison::links(const Side& a, const Side& b)
{
    char targetA[PATH_MAX + 1];
    char targetB[PATH_MAX + 1];
    const ssize_t n = ::readlinkat(a.dirFd, a.name.constData(), targetA, sizeof targetA);
    const ssize_t m = n < 0 ? 0 : ::readlinkat(b.dirFd, b.name.constData(), targetB, sizeof targetB);
    if (n < 0 || m < 0)
        return failed(errno, QStringLiteral("Could not read the link %1 or %2")
                                 .arg(NativePath::decode(a.path), NativePath::decode(b.path)));
    return n == m && std::memcmp(targetA, targetB, size_t(n)) == 0;
}

std::optional<bool> Comparison::folders(const Side& a, const Side& b, int depth)
{
    // The entries given by the caller are at depth 0. The limit bounds both the recursion and the
    // open descriptors, since each level keeps two folders open until its entries are done.
    if (depth >= TreeCopier::maxDepth)
        return failed(ELOOP, QStringLiteral("%1 is nested too deeply to compare").arg(NativePath::decode(a.path)));
    const FileDescriptor dirA = DirectoryEntries::openDirectory(a.dirFd, a.name, NativePath::decode(a.path), &error_);
    const FileDescriptor dirB = dirA.isValid()
        ? DirectoryEntries::openDirectory(b.dirFd, b.name, NativePath::decode(b.path), &error_)
        : FileDescriptor();
    if (!dirB.isValid())
        return std::nullopt;
    const std::optional<QList<QByteArray>> namesA =
        DirectoryEntries::list(dirA.get(), NativePath::decode(a.path), &error_);
    const std::optional<QList<QByteArray>> namesB =
        namesA ? DirectoryEntries::list(dirB.get(), NativePath::decode(b.path), &error_) : std::nullopt;
    if (!namesB)
        return std::nullopt;
    // A name found on one side only decides the matter before any contents are read. Past this
    // point the lists are equal, so one name serves both sides.
    if (*namesA != *namesB)
        return false;
    for (const QByteArray& name : *namesA) {
        const std::optional<bool> equal = entries(Side{dirA.get(), name, NativePath::join(a.path, name)},
                                                  Side{dirB.get(), name, NativePath::join(b.path, name)}, depth + 1);
        // Passes on "different" and "failed" alike, as the caller has to tell them apart.
        if (!equal || !*equal)
            return equal;
    }
    return true;
}

} // namespace

std::optional<bool> ContentComparison::contentsEqual(const QString& first, const QString& second, Error* error)
{
    return nativeContentsEqual(NativePath::encode(first), NativePath::encode(second), error);
}

std::optional<bool> ContentComparison::nativeContentsEqual(const QByteArray& pathA, const QByteArray& pathB,
                                                           Error* error)
{
    const QByteArray parentA = NativePath::parent(pathA);
    const QByteArray parentB = NativePath::parent(pathB);
    // Both folders stay open until the function returns, because the Sides below and the whole
    // walk depend on their descriptors. The second is opened only if the first was, which keeps
    // the first error.
    const FileDescriptor dirA = DirectoryEntries::openDirectory(AT_FDCWD, parentA, NativePath::decode(parentA), error);
    const FileDescriptor dirB = dirA.isValid()
        ? DirectoryEntries::openDirectory(AT_FDCWD, parentB, NativePath::decode(parentB), error)
        : FileDescriptor();
    if (!dirB.isValid())
        return std::nullopt;
    Comparison comparison;
    const std::optional<bool> equal = comparison.entries(Side{dirA.get(), NativePath::lastComponent(pathA), pathA},
                                                         Side{dirB.get(), NativePath::lastComponent(pathB), pathB}, 0);
    // Errors of the walk are collected inside `comparison` and handed over only when there is no
    // answer.
    if (!equal)
        fail(error, comparison.error());
    return equal;
}

} // namespace platform
