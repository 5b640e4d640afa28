#include "platform/files/TreeRemover.h"

#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/NativePath.h"
#include "platform/files/OperationStepHook.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype blockSize = 1 << 20;

class Removal {
public:
    Removal(const QByteArray& parent, const TreeRemover::Options& options) : parent_(parent), options_(options) {}

    void entry(int dirFd, const QByteArray& name, const QByteArray& rel, int depth);
    const Error& firstError() const { return first_; }

private:
    bool isWanted(const QByteArray& rel, const struct stat& info);
    void directory(int dirFd, const QByteArray& name, const QByteArray& rel, const struct stat& info, int depth);
    bool overwrite(int dirFd, const QByteArray& name, const QByteArray& rel, const struct stat& info);

    QString display(const QByteArray& rel) const { return NativePath::decode(NativePath::join(parent_, rel)); }
    void note(const Error& error)
    {
        if (!first_.isSet())
            first_ = error;
    }
    void notePosix(int err, const QString& what) { note(posixError(err, what)); }

    QByteArray parent_;
    const TreeRemover::Options& options_;
    Error first_;
};

void Removal::entry(int dirFd, const QByteArray& name, const QByteArray& rel, int depth)
{
    struct stat info;
    if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            notePosix(errno, QStringLiteral("Could not read the attributes of %1").arg(display(rel)));
        return;
    }
    if (!isWanted(rel, info))
        return;
    if (S_ISDIR(info.st_mode))
        return directory(dirFd, name, rel, info, depth);
    if (S_ISREG(info.st_mode) && options_.overwriteFiles && info.st_nlink == 1
        && !overwrite(dirFd, name, rel, info))
        return;
    if (::unlinkat(dirFd, name.constData(), 0) != 0 && errno != ENOENT)
        return notePosix(errno, QStringLiteral("Could not remove %1").arg(display(rel)));
    OperationStepHook::reached("item removed");
}

bool Removal::isWanted(const QByteArray& rel, const struct stat& info)
{
    if (!options_.onlyUnchanged)
        return true;
    const auto recorded = options_.onlyUnchanged->constFind(rel);
    if (recorded == options_.onlyUnchanged->constEnd()) {
        notePosix(EAGAIN,
                  QStringLiteral("%1 appeared while it was being moved and was left in place").arg(display(rel)));
        return false;
    }
    // A folder's own times change with its entries, which are checked one by one.
    const bool unchanged = S_ISDIR(info.st_mode)
        ? FileIdentity::of(*recorded) == FileIdentity::of(info) && S_ISDIR(recorded->st_mode)
        : TreeCopier::isUnchanged(*recorded, info);
    if (!unchanged)
        notePosix(EAGAIN,
                  QStringLiteral("%1 changed while it was being moved and was left in place").arg(display(rel)));
    return unchanged;
}

void Removal::directory(int dirFd, const QByteArray& name, const QByteArray& rel, const struct stat& info, int depth)
{
    if (depth >= TreeCopier::maxDepth)
        return notePosix(ELOOP, QStringLiteral("%1 is nested too deeply to be removed").arg(display(rel)));
    Error error;
    FileDescriptor dir = DirectoryEntries::openDirectory(dirFd, name, display(rel), &error);
    if (!dir.isValid())
        return note(error);
    if (options_.makeFoldersWritable && (info.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(dir.get(), (info.st_mode & 07777) | S_IRWXU);
    const std::optional<QList<QByteArray>> names = DirectoryEntries::list(dir.get(), display(rel), &error);
    if (!names)
        return note(error);
    for (const QByteArray& child : *names)
        entry(dir.get(), child, rel + '/' + child, depth + 1);
    if (::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return OperationStepHook::reached("item removed");
    // A folder that still holds what was left in place needs no second report.
    if (errno != ENOTEMPTY || !first_.isSet())
        notePosix(errno, QStringLiteral("Could not remove the folder %1").arg(display(rel)));
}

bool Removal::overwrite(int dirFd, const QByteArray& name, const QByteArray& rel, const struct stat& info)
{
    constexpr int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor fd(::openat(dirFd, name.constData(), flags));
    if (!fd.isValid() && errno == EACCES && info.st_uid == ::geteuid()
        && ::fchmodat(dirFd, name.constData(), (info.st_mode & 07777) | S_IWUSR, 0) == 0)
        fd.reset(::openat(dirFd, name.constData(), flags));
    struct stat opened;
    if (!fd.isValid() || ::fstat(fd.get(), &opened) != 0) {
        notePosix(errno, QStringLiteral("Could not overwrite %1").arg(display(rel)));
        return false;
    }
    if (!(FileIdentity::of(opened) == FileIdentity::of(info))) {
        notePosix(EAGAIN, QStringLiteral("%1 changed while it was being removed").arg(display(rel)));
        return false;
    }
    const QByteArray zeros(blockSize, '\0');
    for (off_t offset = 0; offset < opened.st_size;) {
        const size_t length = size_t(qMin<off_t>(blockSize, opened.st_size - offset));
        const ssize_t n = ::pwrite(fd.get(), zeros.constData(), length, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            notePosix(errno, QStringLiteral("Could not overwrite %1").arg(display(rel)));
            return false;
        }
        offset += n;
    }
    if (::fsync(fd.get()) != 0) {
        notePosix(errno, QStringLiteral("Could not overwrite %1").arg(display(rel)));
        return false;
    }
    return true;
}

} // namespace

bool TreeRemover::remove(const QByteArray& path, const Options& options, Error* error)
{
    const QByteArray name = NativePath::lastComponent(path);
    const QByteArray parent = NativePath::parent(path);
    if (!NativePath::isSingleComponent(name))
        return fail(error, posixError(EINVAL, QStringLiteral("Cannot remove %1").arg(NativePath::decode(path))));
    FileDescriptor dir = DirectoryEntries::openDirectory(AT_FDCWD, parent, NativePath::decode(parent), error);
    if (!dir.isValid())
        return false;
    struct stat info;
    if (::fstatat(dir.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(error, posixError(errno, QStringLiteral("Could not remove %1").arg(NativePath::decode(path))));
    Removal removal(parent, options);
    removal.entry(dir.get(), name, name, 0);
    if (removal.firstError().isSet())
        return fail(error, removal.firstError());
    ::fsync(dir.get());
    return true;
}

} // namespace platform
