#include "platform/files/FileOperationRecovery.h"

#include "platform/files/ContentComparison.h"
#include "platform/files/DescriptorIo.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/NativePath.h"
#include "platform/files/OperationStepHook.h"
#include "platform/files/SafeRename.h"
#include "platform/files/TreeCopier.h"
#include "platform/files/TreeRemover.h"

#include <QtDebug>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// lstat that tells "not there" (false, no error) from "cannot tell" (nullopt).
std::optional<bool> itemExists(const QByteArray& path, struct stat* info, Error* error)
{
    if (::lstat(path.constData(), info) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    fail(error, posixError(errno, QStringLiteral("Could not read the attributes of %1").arg(NativePath::decode(path))));
    return std::nullopt;
}

bool removePartialCopy(const QByteArray& temporary, Error* error)
{
    if (temporary.isEmpty() || !TreeCopier::isPartialCopyName(NativePath::lastComponent(temporary)))
        return true;
    struct stat info;
    const std::optional<bool> exists = itemExists(temporary, &info, error);
    if (!exists || !*exists)
        return exists.has_value();
    TreeRemover::Options options;
    options.makeFoldersWritable = true; // the copy may carry read-only folders of its source
    return TreeRemover::remove(temporary, options, error);
}

// One side of the walk: an entry of an open folder, with its path.
struct Side {
    int dirFd;
    QByteArray name;
    QByteArray path;

    Side child(int fd, const QByteArray& childName) const { return Side{fd, childName, NativePath::join(path, childName)}; }
};

// Removes the source items that the target holds identically, depth first.
class CopiedItemsRemoval {
public:
    // Whether the source entry went.
    bool entry(const Side& source, const Side& target, int depth);
    const Error& error() const { return error_; }

private:
    bool folder(const Side& source, const Side& target, int depth);
    bool removeEntry(const Side& side, int flags);

    Error error_;
};

bool sameModificationTime(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool CopiedItemsRemoval::entry(const Side& source, const Side& target, int depth)
{
    struct stat sourceInfo, targetInfo;
    if (::fstatat(source.dirFd, source.name.constData(), &sourceInfo, AT_SYMLINK_NOFOLLOW) != 0
        || ::fstatat(target.dirFd, target.name.constData(), &targetInfo, AT_SYMLINK_NOFOLLOW) != 0
        || (sourceInfo.st_mode & S_IFMT) != (targetInfo.st_mode & S_IFMT))
        return false;
    if (S_ISDIR(sourceInfo.st_mode))
        return folder(source, target, depth);
    if (S_ISREG(sourceInfo.st_mode)
        && (sourceInfo.st_size != targetInfo.st_size || !sameModificationTime(sourceInfo, targetInfo)))
        return false;
    if (!S_ISREG(sourceInfo.st_mode) && !S_ISLNK(sourceInfo.st_mode))
        return false;
    Error compareError;
    const std::optional<bool> equal = ContentComparison::nativeContentsEqual(source.path, target.path, &compareError);
    if (!equal)
        fail(&error_, compareError);
    return equal.value_or(false) && removeEntry(source, 0);
}

bool CopiedItemsRemoval::folder(const Side& source, const Side& target, int depth)
{
    if (depth >= TreeCopier::maxDepth)
        return false;
    const FileDescriptor sourceDir =
        DirectoryEntries::openDirectory(source.dirFd, source.name, NativePath::decode(source.path), &error_);
    const FileDescriptor targetDir = sourceDir.isValid()
        ? DirectoryEntries::openDirectory(target.dirFd, target.name, NativePath::decode(target.path), &error_)
        : FileDescriptor();
    if (!targetDir.isValid())
        return false;
    const std::optional<QList<QByteArray>> names =
        DirectoryEntries::list(sourceDir.get(), NativePath::decode(source.path), &error_);
    if (!names)
        return false;
    bool all = true;
    for (const QByteArray& name : *names)
        all = entry(source.child(sourceDir.get(), name), target.child(targetDir.get(), name), depth + 1) && all;
    return all && removeEntry(source, AT_REMOVEDIR);
}

bool CopiedItemsRemoval::removeEntry(const Side& side, int flags)
{
    if (::unlinkat(side.dirFd, side.name.constData(), flags) != 0 && errno != ENOENT)
        return fail(&error_, posixError(errno, QStringLiteral("Could not remove %1").arg(NativePath::decode(side.path))));
    OperationStepHook::reached("item removed");
    return true;
}

FileDescriptor openParent(const QByteArray& path, Error* error)
{
    const QByteArray parent = NativePath::parent(path);
    return DirectoryEntries::openDirectory(AT_FDCWD, parent, NativePath::decode(parent), error);
}

// A move whose copy carries its final name ends by losing its source.
bool finishMove(const FileOperationRecord& record, Error* error)
{
    struct stat source, target;
    std::optional<bool> exists = itemExists(record.source, &source, error);
    if (!exists || !*exists)
        return exists.has_value();
    if (record.target.isEmpty() || !(exists = itemExists(record.target, &target, error)) || !*exists)
        return exists.has_value();
    if (FileIdentity::of(source) == FileIdentity::of(target))
        return true; // one item under two names: nothing was copied, nothing can be lost
    const FileDescriptor sourceDir = openParent(record.source, error);
    const FileDescriptor targetDir = sourceDir.isValid() ? openParent(record.target, error) : FileDescriptor();
    if (!targetDir.isValid())
        return false;
    CopiedItemsRemoval removal;
    // What differs from the copy changed after it was copied: it stays, as
    // an uninterrupted move would have left it.
    if (!removal.entry(Side{sourceDir.get(), NativePath::lastComponent(record.source), record.source},
                       Side{targetDir.get(), NativePath::lastComponent(record.target), record.target}, 0))
        qWarning().noquote() << "An interrupted move left what differs from its copy"
                             << NativePath::decode(record.target) << "in" << NativePath::decode(record.source)
                             << removal.error().description;
    return true;
}

// The info file of a record whose item is not in the Trash's "files" folder
// describes nothing and goes, while it is still the one the operation wrote.
bool releaseTrashInfo(const FileOperationRecord& record, Error* error)
{
    struct stat info;
    if (record.trashInfo.isEmpty() || record.trashItem.isEmpty() || record.trashInfoData.isEmpty())
        return true;
    const std::optional<bool> itemThere = itemExists(record.trashItem, &info, error);
    if (!itemThere || *itemThere)
        return itemThere.has_value();
    const QString display = NativePath::decode(record.trashInfo);
    const FileDescriptor fd(::open(record.trashInfo.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid())
        return errno == ENOENT || fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(display)));
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    const std::optional<QByteArray> data =
        DescriptorIo::readAll(fd.get(), record.trashInfoData.size(), display, nullptr);
    if (!data || !record.trashInfoData.startsWith(*data))
        return true;
    if (::unlink(record.trashInfo.constData()) != 0 && errno != ENOENT)
        return fail(error, posixError(errno, QStringLiteral("Could not remove %1").arg(display)));
    return true;
}

// A working folder goes with all it holds; anything but a folder there is
// not the operation's and stays.
bool removeWorkFolder(const QByteArray& path, Error* error)
{
    struct stat info;
    const std::optional<bool> exists = itemExists(path, &info, error);
    if (!exists || !*exists || !S_ISDIR(info.st_mode))
        return exists.has_value();
    TreeRemover::Options options;
    options.makeFoldersWritable = true;
    return TreeRemover::remove(path, options, error);
}

// Removes the folder `name` of `dirFd` when it holds nothing but empty
// folders, depth first; answers whether it went.
bool removeEmptyFolders(int dirFd, const QByteArray& name, const QByteArray& path, int depth)
{
    if (depth >= TreeCopier::maxDepth)
        return false;
    const FileDescriptor dir = DirectoryEntries::openDirectory(dirFd, name, NativePath::decode(path), nullptr);
    const std::optional<QList<QByteArray>> names =
        dir.isValid() ? DirectoryEntries::list(dir.get(), NativePath::decode(path), nullptr) : std::nullopt;
    if (!names)
        return false;
    bool empty = true;
    for (const QByteArray& child : *names) {
        struct stat info;
        const bool isFolder = ::fstatat(dir.get(), child.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                              && S_ISDIR(info.st_mode);
        empty = isFolder && removeEmptyFolders(dir.get(), child, NativePath::join(path, child), depth + 1) && empty;
    }
    return empty && ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) == 0;
}

// A parked folder that received nothing is undone; one that holds the item
// is what the operation was about to name, so it gets its name.
bool settleParkedFolder(const FileOperationRecord& record, Error* error)
{
    struct stat info;
    const std::optional<bool> exists = itemExists(record.source, &info, error);
    if (!exists || !*exists || !S_ISDIR(info.st_mode))
        return exists.has_value();
    const FileDescriptor parent = openParent(record.source, error);
    if (!parent.isValid())
        return false;
    if (removeEmptyFolders(parent.get(), NativePath::lastComponent(record.source), record.source, 0)
        || record.target.isEmpty())
        return true;
    Error renameError;
    if (!SafeRename::nativeRename(record.source, record.target, &renameError))
        qWarning().noquote() << "An interrupted sort left its folder" << NativePath::decode(record.source) << "for"
                             << NativePath::decode(record.target) << renameError.description;
    return true;
}

} // namespace

bool FileOperationRecovery::settle(const FileOperationRecord& record, Error* error)
{
    if (!removePartialCopy(record.temporary, error))
        return false;
    switch (record.kind) {
    case FileOperationRecord::Kind::Move:
        return finishMove(record, error);
    case FileOperationRecord::Kind::Copy:
        return true;
    case FileOperationRecord::Kind::Trash:
    case FileOperationRecord::Kind::Restore:
    case FileOperationRecord::Kind::TrashCopy: // the partial copy went first: no item, no info
        return releaseTrashInfo(record, error);
    case FileOperationRecord::Kind::WorkFolder:
        return removeWorkFolder(record.source, error);
    case FileOperationRecord::Kind::ParkedFolder:
        return settleParkedFolder(record, error);
    }
    return true;
}

} // namespace platform
