#include "platform/files/ContentSize.h"

#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/NativePath.h"
#include "platform/files/TreeCopier.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

class Measurement {
public:
    Measurement(quint64 limit, bool includeHidden, const std::atomic_bool* stop)
        : limit_(limit), includeHidden_(includeHidden), stop_(stop)
    {
    }

    // False when the walk failed (error() says why) or stopped at the limit.
    bool entry(int dirFd, const QByteArray& name, const QByteArray& path, int depth);

    ContentSize::Result result() const { return {total_, total_ > limit_}; }
    const Error& error() const { return error_; }

private:
    bool folder(int dirFd, const QByteArray& name, const QByteArray& path, int depth);
    bool add(quint64 bytes)
    {
        total_ = bytes > ContentSize::noLimit - total_ ? ContentSize::noLimit : total_ + bytes;
        return total_ <= limit_;
    }

    quint64 limit_;
    bool includeHidden_;
    const std::atomic_bool* stop_;
    quint64 total_ = 0;
    Error error_;
};

bool Measurement::entry(int dirFd, const QByteArray& name, const QByteArray& path, int depth)
{
    if (stop_ && stop_->load())
        return fail(&error_,
                    posixError(ECANCELED, QStringLiteral("Measuring %1 was stopped").arg(NativePath::decode(path))));
    struct stat info;
    if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT && depth > 0)
            return true;
        return fail(&error_, posixError(errno, QStringLiteral("Could not read the attributes of %1")
                                                   .arg(NativePath::decode(path))));
    }
    if (S_ISDIR(info.st_mode))
        return folder(dirFd, name, path, depth);
    return add(quint64(info.st_size));
}

bool Measurement::folder(int dirFd, const QByteArray& name, const QByteArray& path, int depth)
{
    if (depth >= TreeCopier::maxDepth)
        return fail(&error_, posixError(ELOOP, QStringLiteral("%1 is nested too deeply to measure")
                                                   .arg(NativePath::decode(path))));
    const FileDescriptor dir(::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.isValid()) {
        if (errno == ENOENT && depth > 0)
            return true;
        return fail(&error_, posixError(errno, QStringLiteral("Could not open the folder %1")
                                                   .arg(NativePath::decode(path))));
    }
    const std::optional<QList<QByteArray>> names = DirectoryEntries::list(dir.get(), NativePath::decode(path), &error_);
    if (!names)
        return false;
    for (const QByteArray& child : *names) {
        if (!includeHidden_ && child.startsWith('.'))
            continue;
        if (!entry(dir.get(), child, NativePath::join(path, child), depth + 1))
            return false;
    }
    return true;
}

} // namespace

std::optional<ContentSize::Result> ContentSize::measure(const QString& path, quint64 limit, bool includeHidden,
                                                        Error* error)
{
    return measure(path, limit, includeHidden, nullptr, error);
}

std::optional<ContentSize::Result> ContentSize::measure(const QString& path, quint64 limit, bool includeHidden,
                                                        const std::atomic_bool* stop, Error* error)
{
    const QByteArray native = NativePath::encode(path);
    const QByteArray parent = NativePath::parent(native);
    const FileDescriptor dir = DirectoryEntries::openDirectory(AT_FDCWD, parent, NativePath::decode(parent), error);
    if (!dir.isValid())
        return std::nullopt;
    Measurement measurement(limit, includeHidden, stop);
    if (!measurement.entry(dir.get(), NativePath::lastComponent(native), native, 0)
        && measurement.error().isSet()) {
        fail(error, measurement.error());
        return std::nullopt;
    }
    return measurement.result();
}

} // namespace platform
