#include "platform/files/TreeCopier.h"

#include "platform/files/CopyFaultHook.h"
#include "platform/files/DescriptorIo.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/NativePath.h"
#include "platform/files/OperationStepHook.h"
#include "platform/files/SafeRename.h"
#include "platform/files/TreeRemover.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype blockSize = 1 << 20;
const QByteArray temporaryPrefix = QByteArrayLiteral(".ferlo-partial-");

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool sameIdentity(const struct stat& a, const struct stat& b)
{
    return FileIdentity::of(a) == FileIdentity::of(b) && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

ssize_t readRetrying(int fd, char* buffer, size_t size, off_t offset)
{
    ssize_t n;
    do {
        n = ::pread(fd, buffer, size, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Gives the copy the source's owner and group; a user may only keep a group
// he belongs to, and nothing is lost when neither can be set.
void copyOwner(int fd, const struct stat& info)
{
    if (info.st_uid == ::geteuid() && info.st_gid == ::getegid())
        return;
    if (::fchown(fd, info.st_uid, info.st_gid) != 0)
        (void)!::fchown(fd, uid_t(-1), info.st_gid);
}

QByteArray procPath(int dirFd, const QByteArray& name)
{
    return "/proc/self/fd/" + QByteArray::number(dirFd) + '/' + name;
}

QByteArray randomPartialName()
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = temporaryPrefix;
    for (int i = 0; i < 10; ++i)
        name += alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))];
    return name;
}

// One copy in progress. Items are addressed by descriptor of their folder and
// name, and reported by their path.
class Copy {
public:
    Copy(const QByteArray& sourceParent, const QByteArray& sourceName, const QByteArray& target,
         TreeCopier::Manifest* manifest)
        : sourceParent_(sourceParent), sourceName_(sourceName), target_(target), manifest_(manifest),
          buffer_(blockSize, Qt::Uninitialized), check_(blockSize, Qt::Uninitialized)
    {
    }

    bool entry(int srcDir, const QByteArray& name, int dstDir, const QByteArray& dstName, const QByteArray& rel,
               const struct stat& info, int depth);

    bool createdTopItem() const { return createdTop_; }
    const Error& error() const { return error_; }

private:
    bool file(int srcDir, const QByteArray& name, int dstDir, const QByteArray& dstName, const QByteArray& rel,
              const struct stat& info, int depth);
    bool directory(int srcDir, const QByteArray& name, int dstDir, const QByteArray& dstName,
                   const QByteArray& rel, const struct stat& info, int depth);
    bool symlink(int srcDir, const QByteArray& name, int dstDir, const QByteArray& dstName, const QByteArray& rel,
                 const struct stat& info, int depth);

    bool copyData(int src, int dst, off_t size, const QByteArray& rel);
    bool compareData(int src, int dst, off_t size, const QByteArray& rel);
    bool copyAttributes(int src, int dst, const QByteArray& rel);
    void copySymlinkAttributes(int srcDir, const QByteArray& name, int dstDir, const QByteArray& dstName);
    bool finishMetadata(int src, int dst, const struct stat& info, const QByteArray& rel);
    bool checkUnchanged(int src, const struct stat& before, const QByteArray& rel);
    void record(const QByteArray& rel, const struct stat& info);
    void created(int depth)
    {
        if (depth == 0)
            createdTop_ = true;
    }

    QString source(const QByteArray& rel) const { return NativePath::decode(NativePath::join(sourceParent_, rel)); }
    QString copyOf(const QByteArray& rel) const
    {
        return NativePath::decode(target_ + rel.mid(sourceName_.size()));
    }
    bool failPosix(int err, const QString& what) { return fail(&error_, posixError(err, what)); }
    bool failChanged(const QByteArray& rel)
    {
        return fail(&error_, posixError(EAGAIN, QStringLiteral("%1 changed while it was being copied")
                                                    .arg(source(rel))));
    }

    QByteArray sourceParent_;
    QByteArray sourceName_;
    QByteArray target_;
    TreeCopier::Manifest* manifest_;
    QByteArray buffer_;
    QByteArray check_;
    bool createdTop_ = false;
    Error error_;
};

bool Copy::entry(int srcDir, const QByteArray& name, int dstDir, const QByteArray& dstName, const QByteArray& rel,
                 const struct stat& info, int depth)
{
    if (S_ISREG(info.st_mode))
        return file(srcDir, name, dstDir, dstName, rel, info, depth);
    if (S_ISDIR(info.st_mode))
        return directory(srcDir, name, dstDir, dstName, rel, info, depth);
    if (S_ISLNK(info.st_mode))
        return symlink(srcDir, name, dstDir, dstName, rel, info, depth);
    return failPosix(ENOTSUP, QStringLiteral("%1 is a special file (FIFO, socket or device) and cannot be copied")
                                  .arg(source(rel)));
}

bool Copy::file(int srcDir, const QByteArray& name, int dstDir, const QByteArray& dstName, const QByteArray& rel,
                const struct stat& info, int depth)
{
    FileDescriptor src(::openat(srcDir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!src.isValid())
        return failPosix(errno, QStringLiteral("Could not open %1").arg(source(rel)));
    struct stat before;
    if (::fstat(src.get(), &before) != 0)
        return failPosix(errno, QStringLiteral("Could not read the attributes of %1").arg(source(rel)));
    if (!sameIdentity(before, info))
        return failChanged(rel);
    FileDescriptor dst(
        ::openat(dstDir, dstName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!dst.isValid())
        return failPosix(errno, QStringLiteral("Could not create %1").arg(copyOf(rel)));
    created(depth);
    if (!copyData(src.get(), dst.get(), before.st_size, rel) || !finishMetadata(src.get(), dst.get(), before, rel))
        return false;
    if (::fsync(dst.get()) != 0)
        return failPosix(errno, QStringLiteral("Could not write %1 to disk").arg(copyOf(rel)));
    if (!checkUnchanged(src.get(), before, rel) || !compareData(src.get(), dst.get(), before.st_size, rel))
        return false;
    record(rel, before);
    return true;
}

// Copies the `size` bytes the file had when opened: a file that keeps growing
// must not keep the copy going for ever; the check that follows the copy
// notices that it changed.
bool Copy::copyData(int src, int dst, off_t size, const QByteArray& rel)
{
    for (off_t offset = 0; offset < size;) {
        const ssize_t n = readRetrying(src, buffer_.data(), size_t(qMin<off_t>(buffer_.size(), size - offset)), offset);
        if (n < 0)
            return failPosix(errno, QStringLiteral("Could not read %1").arg(source(rel)));
        if (n == 0)
            return failChanged(rel);
        if (const int injected = CopyFaultHook::injectedError(rel, offset))
            return failPosix(injected, QStringLiteral("Could not write %1").arg(copyOf(rel)));
        if (!DescriptorIo::writeAll(dst, buffer_.constData(), n))
            return failPosix(errno, QStringLiteral("Could not write %1").arg(copyOf(rel)));
        offset += n;
    }
    return true;
}

// Reads the copy back (after fsync) and compares it with the source.
bool Copy::compareData(int src, int dst, off_t size, const QByteArray& rel)
{
    struct stat copied;
    if (::fstat(dst, &copied) != 0 || copied.st_size != size)
        return failPosix(EIO, QStringLiteral("The copy %1 does not have the size of its source").arg(copyOf(rel)));
    for (off_t offset = 0; offset <= size;) {
        const ssize_t a = readRetrying(src, buffer_.data(), size_t(buffer_.size()), offset);
        const ssize_t b = readRetrying(dst, check_.data(), size_t(check_.size()), offset);
        if (a < 0 || b < 0)
            return failPosix(errno, QStringLiteral("Could not read back %1").arg(copyOf(rel)));
        if (a != b || std::memcmp(buffer_.constData(), check_.constData(), size_t(a)) != 0)
            return failPosix(EIO, QStringLiteral("The copy %1 differs from its source").arg(copyOf(rel)));
        if (a == 0)
            break;
        offset += a;
    }
    return true;
}

bool Copy::directory(int srcDir, const QByteArray& name, int dstDir, const QByteArray& dstName,
                     const QByteArray& rel, const struct stat& info, int depth)
{
    if (depth >= TreeCopier::maxDepth)
        return failPosix(ELOOP, QStringLiteral("%1 is nested more than %2 folders deep")
                                    .arg(source(rel))
                                    .arg(TreeCopier::maxDepth));
    FileDescriptor src = DirectoryEntries::openDirectory(srcDir, name, source(rel), &error_);
    if (!src.isValid())
        return false;
    struct stat before;
    if (::fstat(src.get(), &before) != 0 || !sameIdentity(before, info))
        return failChanged(rel);
    if (::mkdirat(dstDir, dstName.constData(), 0700) != 0)
        return failPosix(errno, QStringLiteral("Could not create the folder %1").arg(copyOf(rel)));
    created(depth);
    FileDescriptor dst = DirectoryEntries::openDirectory(dstDir, dstName, copyOf(rel), &error_);
    if (!dst.isValid())
        return false;
    const std::optional<QList<QByteArray>> names = DirectoryEntries::list(src.get(), source(rel), &error_);
    if (!names)
        return false;
    for (const QByteArray& child : *names) {
        const QByteArray childRel = rel + '/' + child;
        struct stat childInfo;
        if (!DirectoryEntries::statEntry(src.get(), child, &childInfo, source(childRel), &error_)
            || !entry(src.get(), child, dst.get(), child, childRel, childInfo, depth + 1))
            return false;
    }
    if (!finishMetadata(src.get(), dst.get(), before, rel))
        return false;
    if (::fsync(dst.get()) != 0)
        return failPosix(errno, QStringLiteral("Could not write %1 to disk").arg(copyOf(rel)));
    if (!checkUnchanged(src.get(), before, rel))
        return false;
    record(rel, before);
    return true;
}

bool Copy::symlink(int srcDir, const QByteArray& name, int dstDir, const QByteArray& dstName,
                   const QByteArray& rel, const struct stat& info, int depth)
{
    QByteArray linkTarget(PATH_MAX + 1, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(srcDir, name.constData(), linkTarget.data(), size_t(linkTarget.size()));
    if (length < 0)
        return failPosix(errno, QStringLiteral("Could not read the link %1").arg(source(rel)));
    if (length >= linkTarget.size())
        return failPosix(ENAMETOOLONG, QStringLiteral("Could not read the link %1").arg(source(rel)));
    linkTarget.truncate(length);
    if (::symlinkat(linkTarget.constData(), dstDir, dstName.constData()) != 0)
        return failPosix(errno, QStringLiteral("Could not create the link %1").arg(copyOf(rel)));
    created(depth);
    if (info.st_uid != ::geteuid() || info.st_gid != ::getegid())
        (void)!::fchownat(dstDir, dstName.constData(), info.st_uid, info.st_gid, AT_SYMLINK_NOFOLLOW);
    copySymlinkAttributes(srcDir, name, dstDir, dstName);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::utimensat(dstDir, dstName.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return failPosix(errno, QStringLiteral("Could not set the dates of %1").arg(copyOf(rel)));
    QByteArray copiedTarget(linkTarget.size() + 1, Qt::Uninitialized);
    const ssize_t copiedLength =
        ::readlinkat(dstDir, dstName.constData(), copiedTarget.data(), size_t(copiedTarget.size()));
    if (copiedLength != length || copiedTarget.left(length) != linkTarget)
        return failPosix(EIO, QStringLiteral("The link %1 differs from its source").arg(copyOf(rel)));
    struct stat after;
    if (::fstatat(srcDir, name.constData(), &after, AT_SYMLINK_NOFOLLOW) != 0 || !TreeCopier::isUnchanged(info, after))
        return failChanged(rel);
    record(rel, info);
    return true;
}

bool Copy::copyAttributes(int src, int dst, const QByteArray& rel)
{
    Error listError;
    const std::optional<QList<QByteArray>> names = ExtendedAttributes::names(src, source(rel), &listError);
    if (!names)
        return ExtendedAttributes::isUnsupported(listError) || fail(&error_, listError);
    for (const QByteArray& name : *names) {
        const bool user = name.startsWith("user.");
        Error attributeError;
        const std::optional<QByteArray> value = ExtendedAttributes::value(src, name, source(rel), &attributeError);
        if (!value) {
            if (!user || ExtendedAttributes::isMissing(attributeError))
                continue;
            return fail(&error_, attributeError);
        }
        if (!ExtendedAttributes::setValue(dst, name, *value, copyOf(rel), &attributeError)) {
            if (!user || ExtendedAttributes::isUnsupported(attributeError))
                continue;
            return fail(&error_, attributeError);
        }
    }
    return true;
}

// Links carry no "user." attributes on Linux; others are copied where allowed.
void Copy::copySymlinkAttributes(int srcDir, const QByteArray& name, int dstDir, const QByteArray& dstName)
{
    constexpr auto noFollow = ExtendedAttributes::Symlinks::DoNotFollow;
    const QByteArray from = procPath(srcDir, name);
    const QByteArray to = procPath(dstDir, dstName);
    const std::optional<QList<QByteArray>> names = ExtendedAttributes::nativeNames(from, nullptr, noFollow);
    for (const QByteArray& attribute : names.value_or(QList<QByteArray>())) {
        if (const std::optional<QByteArray> value =
                ExtendedAttributes::nativeValue(from, attribute, nullptr, noFollow))
            ExtendedAttributes::nativeSetValue(to, attribute, *value, nullptr, noFollow);
    }
}

// Owner, attributes, then permissions (which an ACL attribute may touch), then
// times last, since every other change would move the change time only but a
// write would move the modification time.
bool Copy::finishMetadata(int src, int dst, const struct stat& info, const QByteArray& rel)
{
    copyOwner(dst, info);
    if (!copyAttributes(src, dst, rel))
        return false;
    if (::fchmod(dst, info.st_mode & 07777) != 0)
        return failPosix(errno, QStringLiteral("Could not set the permissions of %1").arg(copyOf(rel)));
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(dst, times) != 0)
        return failPosix(errno, QStringLiteral("Could not set the dates of %1").arg(copyOf(rel)));
    return true;
}

bool Copy::checkUnchanged(int src, const struct stat& before, const QByteArray& rel)
{
    struct stat after;
    if (::fstat(src, &after) != 0)
        return failPosix(errno, QStringLiteral("Could not read the attributes of %1").arg(source(rel)));
    return TreeCopier::isUnchanged(before, after) || failChanged(rel);
}

void Copy::record(const QByteArray& rel, const struct stat& info)
{
    if (manifest_)
        manifest_->insert(rel, info);
}

// Whether the folder open at `dirFd` is `folder` or lies inside it; a folder
// copied into itself would never end.
bool isWithin(int dirFd, const struct stat& folder)
{
    FileDescriptor current(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 0; current.isValid() && level < 4096; ++level) {
        struct stat here;
        if (::fstat(current.get(), &here) != 0)
            return false;
        if (sameIdentity(here, folder))
            return true;
        FileDescriptor up(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (!up.isValid() || ::fstat(up.get(), &above) != 0 || sameIdentity(above, here))
            return false;
        current = std::move(up);
    }
    return false;
}

QByteArray unusedTemporaryName(int dirFd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = randomPartialName();
        struct stat info;
        if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return name;
    }
    return randomPartialName();
}

Error targetExists(const QByteArray& source, const QByteArray& target)
{
    return Error{QStringLiteral("NSPOSIXErrorDomain"), EEXIST,
                 QStringLiteral("Could not copy %1: an item named %2 already exists")
                     .arg(NativePath::decode(source), NativePath::decode(target))};
}

bool checkTargetFree(const QByteArray& source, const QByteArray& target, Error* error)
{
    struct stat info;
    if (::lstat(target.constData(), &info) == 0)
        return fail(error, targetExists(source, target));
    if (errno != ENOENT)
        return fail(error, posixError(errno, QStringLiteral("Could not check %1").arg(NativePath::decode(target))));
    return true;
}

// Renames the finished copy to its name, then makes the rename durable. Its
// contents and the folders inside it were flushed already; the partial name
// need not reach the disk before it goes.
bool putInPlace(int dstDir, const QByteArray& temporary, const QByteArray& source, const QByteArray& target,
                Error* error)
{
    Error renameError;
    if (!SafeRename::nativeRename(temporary, target, &renameError)) {
        return fail(error, SafeRename::isTargetExisting(renameError) ? targetExists(source, target) : renameError);
    }
    ::fsync(dstDir);
    OperationStepHook::reached("copy placed");
    return true;
}

} // namespace

bool TreeCopier::isPartialCopyName(const QByteArray& name) { return name.startsWith(temporaryPrefix); }

QByteArray TreeCopier::newPartialCopyName() { return randomPartialName(); }

bool TreeCopier::isUnchanged(const struct stat& before, const struct stat& after)
{
    return sameIdentity(before, after) && before.st_size == after.st_size
        && sameTime(before.st_mtim, after.st_mtim) && sameTime(before.st_ctim, after.st_ctim);
}

bool TreeCopier::copy(const QByteArray& source, const QByteArray& target, Manifest* manifest, Error* error,
                      const QByteArray& partialName)
{
    const QByteArray sourceName = NativePath::lastComponent(source);
    const QByteArray targetParent = NativePath::parent(target);
    if (!NativePath::isSingleComponent(sourceName) || !NativePath::isSingleComponent(NativePath::lastComponent(target)))
        return fail(error, posixError(EINVAL, QStringLiteral("Cannot copy %1 to %2")
                                                  .arg(NativePath::decode(source), NativePath::decode(target))));
    struct stat info;
    if (::lstat(source.constData(), &info) != 0)
        return fail(error, posixError(errno, QStringLiteral("Could not read the attributes of %1")
                                                 .arg(NativePath::decode(source))));
    if (!checkTargetFree(source, target, error))
        return false;
    const QByteArray sourceParent = NativePath::parent(source);
    FileDescriptor srcDir =
        DirectoryEntries::openDirectory(AT_FDCWD, sourceParent, NativePath::decode(sourceParent), error);
    FileDescriptor dstDir = srcDir.isValid() ? DirectoryEntries::openDirectory(AT_FDCWD, targetParent,
                                                                             NativePath::decode(targetParent), error)
                                             : FileDescriptor();
    if (!dstDir.isValid())
        return false;
    if (S_ISDIR(info.st_mode) && isWithin(dstDir.get(), info))
        return fail(error, posixError(EINVAL, QStringLiteral("Cannot copy the folder %1 into itself")
                                                  .arg(NativePath::decode(source))));
    const QByteArray temporaryName = partialName.isEmpty() ? unusedTemporaryName(dstDir.get()) : partialName;
    if (!isPartialCopyName(temporaryName) || !NativePath::isSingleComponent(temporaryName))
        return fail(error, posixError(EINVAL, QStringLiteral("Cannot copy %1 under the name %2")
                                                  .arg(NativePath::decode(source), NativePath::decode(temporaryName))));
    const QByteArray temporary = NativePath::join(targetParent, temporaryName);
    Manifest copied;
    Copy copy(sourceParent, sourceName, target, &copied);
    if (copy.entry(srcDir.get(), sourceName, dstDir.get(), temporaryName, sourceName, info, 0)
        && putInPlace(dstDir.get(), temporary, source, target, error)) {
        if (manifest)
            *manifest = std::move(copied);
        return true;
    }
    if (copy.error().isSet())
        fail(error, copy.error());
    if (copy.createdTopItem()) {
        TreeRemover::Options cleanup;
        cleanup.makeFoldersWritable = true;
        Error cleanupError;
        if (!TreeRemover::remove(temporary, cleanup, &cleanupError) && error)
            error->description += QStringLiteral("; the partial copy %1 could not be removed: %2")
                                      .arg(NativePath::decode(temporary), cleanupError.description);
    }
    return false;
}

} // namespace platform
