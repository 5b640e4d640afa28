#include "model/files/DescendantWalk.h"

#include "model/files/WalkFaultHook.h"
#include "pemmet/Logging.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/LockFile.h"
#include "platform/files/NativePath.h"
#include "platform/files/TreeCopier.h"

#include <cerrno>
#include <fcntl.h>

using platform::NativePath;

namespace {

QString displayPath(const QByteArray& nativePath) { return NativePath::decode(nativePath); }

// A path whose bytes are not all valid UTF-8, written so that the log line is
// text and the exact bytes can be read back from it.
QString percentEncodedPath(const QByteArray& nativePath)
{
    return QString::fromLatin1(nativePath.toPercentEncoding("/ -_.~+,;=@()[]{}'!&$"));
}

platform::Error injectedFailure(int err, const QString& path)
{
    return platform::posixError(err, QStringLiteral("Could not open the folder %1").arg(path));
}

} // namespace

ComVantorel_FerloDescendantWalk::ComVantorel_FerloDescendantWalk(ComVantorel_FerloHiddenItems hidden,
                                                                 ErrorHandler handler)
    : hidden_(hidden), handler_(std::move(handler))
{
}

std::unique_ptr<ComVantorel_FerloDescendantWalk>
ComVantorel_FerloDescendantWalk::open(const QString& rootPath, ComVantorel_FerloHiddenItems hidden,
                                      ErrorHandler handler, platform::Error* error)
{
    std::unique_ptr<ComVantorel_FerloDescendantWalk> walk(
        new ComVantorel_FerloDescendantWalk(hidden, std::move(handler)));
    const QByteArray nativeRoot = NativePath::encode(rootPath);
    if (const int err = ComVantorel_FerloWalkFaultHook::injectedError(rootPath)) {
        platform::fail(error, injectedFailure(err, rootPath));
        return nullptr;
    }
    platform::FileDescriptor fd(::open(nativeRoot.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid() || ::fstat(fd.get(), &walk->rootAttributes_) != 0) {
        const int err = errno;
        platform::fail(error, platform::posixError(err, QStringLiteral("Could not open the folder %1").arg(rootPath)));
        return nullptr;
    }
    std::optional<QList<QByteArray>> names = platform::DirectoryEntries::list(fd.get(), rootPath, error);
    if (!names)
        return nullptr;
    walk->frames_.push_back(Frame{std::move(fd), nativeRoot, walk->rootAttributes_.st_dev, std::move(*names), 0});
    return walk;
}

QString ComVantorel_FerloDescendantWalk::nextPath()
{
    if (pendingDescent_) {
        pendingDescent_ = false;
        enterPendingFolder();
    }
    while (!finished_ && !frames_.empty()) {
        Frame& frame = frames_.back();
        if (frame.next >= frame.names.size()) {
            frames_.pop_back();
            continue;
        }
        const QByteArray name = frame.names.at(frame.next++);
        if (std::optional<QString> path = consider(frame, name))
            return *path;
    }
    finish();
    return QString();
}

std::optional<QString> ComVantorel_FerloDescendantWalk::consider(Frame& frame, const QByteArray& name)
{
    const QByteArray nativePath = NativePath::join(frame.nativePath, name);
    if (isLeftOut(name, nativePath))
        return std::nullopt;
    const QString path = displayPath(nativePath);
    struct stat info {};
    platform::Error error;
    if (!platform::DirectoryEntries::statEntry(frame.fd.get(), name, &info, path, &error)) {
        if (error.code != ENOENT)
            report(path, error);
        return std::nullopt;
    }
    lastAttributes_ = info;
    lastName_ = name;
    lastNativePath_ = nativePath;
    lastLevel_ = int(frames_.size());
    // Another file system's root is offered but not entered.
    pendingDescent_ = S_ISDIR(info.st_mode) && info.st_dev == frame.device;
    return path;
}

bool ComVantorel_FerloDescendantWalk::isLeftOut(const QByteArray& name, const QByteArray& nativePath) const
{
    if (platform::LockFile::isLockFileName(name) || platform::TreeCopier::isPartialCopyName(name))
        return true;
    if (hidden_ == ComVantorel_FerloHiddenItems::leftOut && name.startsWith('.'))
        return true;
    if (!NativePath::isRepresentable(name)) {
        PemmetLog(QStringLiteral("Leaving %1 alone: its name is not valid UTF-8 (shown percent-encoded).")
                      .arg(percentEncodedPath(nativePath)));
        return true;
    }
    return false;
}

void ComVantorel_FerloDescendantWalk::enterPendingFolder()
{
    if (frames_.empty())
        return;
    const Frame& parent = frames_.back();
    platform::Error error;
    if (!pushFolder(parent.fd.get(), lastName_, lastNativePath_, parent.device, &error))
        report(displayPath(lastNativePath_), error);
}

bool ComVantorel_FerloDescendantWalk::pushFolder(int parentFd, const QByteArray& name, const QByteArray& nativePath,
                                                 dev_t device, platform::Error* error)
{
    const QString path = displayPath(nativePath);
    if (const int err = ComVantorel_FerloWalkFaultHook::injectedError(path))
        return platform::fail(error, injectedFailure(err, path));
    platform::FileDescriptor fd = platform::DirectoryEntries::openDirectory(parentFd, name, path, error);
    if (!fd.isValid())
        return false;
    std::optional<QList<QByteArray>> names = platform::DirectoryEntries::list(fd.get(), path, error);
    if (!names)
        return false;
    frames_.push_back(Frame{std::move(fd), nativePath, device, std::move(*names), 0});
    return true;
}

bool ComVantorel_FerloDescendantWalk::report(const QString& path, const platform::Error& error)
{
    if (!handler_) {
        PemmetLog(QStringLiteral("DEBUG: Could not read %1: %2").arg(path, error.toString()));
        return true;
    }
    if (handler_(path, error))
        return true;
    finish();
    return false;
}

void ComVantorel_FerloDescendantWalk::finish()
{
    finished_ = true;
    frames_.clear();
    pendingDescent_ = false;
    lastAttributes_.reset();
    lastLevel_ = 0;
}
