#include "platform/core/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Closes its descriptor on every way out of a function.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool isValid() const { return fd_ >= 0; }
    void reset(int fd)
    {
        close();
        fd_ = fd;
    }
    // Gives the descriptor up to the caller.
    int release() { return std::exchange(fd_, -1); }
    // Answers close()'s result, which reports write-back failures on some file systems.
    int close() { return fd_ >= 0 ? ::close(std::exchange(fd_, -1)) : 0; }

private:
    int fd_;
};

// Where a following write to `path` must go: the file a symbolic link points
// at, so that a background program's file kept elsewhere by a link keeps it.
QString writeTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// A new hidden file beside `target`, opened for writing; never an existing one.
int createTemporary(const QString& target, QByteArray* temporaryName)
{
    const QFileInfo info(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName()).left(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        *temporaryName = folder + "/." + name + '.' + suffix + ".tmp";
        const int fd = ::open(temporaryName->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        p += written;
        left -= written;
    }
    return true;
}

// Makes the rename durable. Best effort: the new content is already in place,
// and some file systems cannot sync a folder.
void syncFolder(const QString& target)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    Descriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isValid())
        ::fsync(fd.get());
}

} // namespace

bool AtomicFile::write(const QString& path, const QByteArray& data, Error* error)
{
    return writeStreamed(path, [&data](const PieceWriter& put) { return put(data); }, error);
}

bool AtomicFile::writeReplacingLink(const QString& path, const QByteArray& data, Error* error)
{
    return writeStreamedAt(path, AtLink::replace, [&data](const PieceWriter& put) { return put(data); }, error);
}

bool AtomicFile::writeStreamed(const QString& path, const std::function<bool(const PieceWriter&)>& produce,
                               Error* error)
{
    return writeStreamedAt(path, AtLink::follow, produce, error);
}

bool AtomicFile::writeStreamedAt(const QString& path, AtLink atLink,
                                 const std::function<bool(const PieceWriter&)>& produce, Error* error)
{
    const QString target = atLink == AtLink::follow ? writeTarget(path) : path;
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    const bool exists = atLink == AtLink::follow ? ::stat(targetName.constData(), &existing) == 0
                                                 : ::lstat(targetName.constData(), &existing) == 0;
    if (atLink == AtLink::replace && exists && S_ISDIR(existing.st_mode))
        return fail(error, posixError(EISDIR, QStringLiteral("Could not replace %1: a folder stands there").arg(target)));
    const bool keepsMode = exists && (atLink == AtLink::follow || S_ISREG(existing.st_mode));

    QByteArray temporaryName;
    Descriptor fd(createTemporary(target, &temporaryName));
    if (!fd.isValid())
        return fail(error, posixError(errno, QStringLiteral("Could not create a temporary file beside %1").arg(target)));

    int writeErrno = 0;
    const PieceWriter put = [&](const QByteArray& piece) {
        if (writeErrno == 0 && !writeAll(fd.get(), piece))
            writeErrno = errno ? errno : EIO;
        return writeErrno == 0;
    };
    QString failedStep;
    if (keepsMode && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
        failedStep = QStringLiteral("Could not set the permissions of the new %1");
    } else if (!produce(put)) {
        if (writeErrno == 0) {
            // The content could not be made; the producer said why.
            fd.close();
            ::unlink(temporaryName.constData());
            return false;
        }
        errno = writeErrno;
        failedStep = QStringLiteral("Could not write %1");
    } else if (writeErrno != 0) {
        errno = writeErrno;
        failedStep = QStringLiteral("Could not write %1");
    } else if (::fsync(fd.get()) != 0) {
        failedStep = QStringLiteral("Could not sync %1 to disk");
    } else if (fd.close() != 0) {
        failedStep = QStringLiteral("Could not finish writing %1");
    } else if (::rename(temporaryName.constData(), targetName.constData()) != 0) {
        failedStep = QStringLiteral("Could not replace %1");
    }
    if (!failedStep.isEmpty()) {
        const int err = errno;
        fd.close();
        ::unlink(temporaryName.constData());
        return fail(error, posixError(err, failedStep.arg(target)));
    }
    syncFolder(target);
    return true;
}

bool AtomicFile::read(const QString& path, qint64 maxBytes, QByteArray* contents, Error* error, struct stat* status)
{
    return readOpened(path, 0, maxBytes, contents, error, status);
}

bool AtomicFile::readWithoutFollowingLink(const QString& path, qint64 maxBytes, QByteArray* contents, Error* error,
                                          struct stat* status)
{
    return readOpened(path, O_NOFOLLOW, maxBytes, contents, error, status);
}

int AtomicFile::openForReading(const QString& path, int flags, qint64 maxBytes, struct stat* status, Error* error)
{
    const QByteArray name = QFile::encodeName(path);
    Descriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags));
    struct stat info {};
    Error failure;
    if (!fd.isValid())
        failure = posixError(errno, QStringLiteral("Could not open %1").arg(path));
    else if (::fstat(fd.get(), &info) != 0)
        failure = posixError(errno, QStringLiteral("Could not read the status of %1").arg(path));
    else if (!S_ISREG(info.st_mode))
        failure = posixError(S_ISDIR(info.st_mode) ? EISDIR : EINVAL,
                             QStringLiteral("%1 is not a regular file").arg(path));
    else if (info.st_size > maxBytes)
        failure = posixError(EFBIG, QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes));
    if (failure.isSet()) {
        fail(error, failure);
        return -1;
    }
    *status = info;
    return fd.release();
}

bool AtomicFile::readOpened(const QString& path, int flags, qint64 maxBytes, QByteArray* contents, Error* error,
                            struct stat* status)
{
    struct stat info {};
    Descriptor fd(openForReading(path, flags, maxBytes, &info, error));
    if (!fd.isValid())
        return false;
    const auto tooLarge = [&] {
        return fail(error, posixError(EFBIG, QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes)));
    };

    // One byte past the limit is enough to tell a file that grew while read.
    QByteArray data(static_cast<qsizetype>(std::min<qint64>(info.st_size, maxBytes) + 1), Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (filled > maxBytes)
                return tooLarge();
            data.resize(static_cast<qsizetype>(std::min<qint64>(filled + 65536, maxBytes + 1)));
        }
        const ssize_t got = ::read(fd.get(), data.data() + filled, static_cast<std::size_t>(data.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(error, posixError(errno, QStringLiteral("Could not read %1").arg(path)));
        if (got == 0)
            break;
        filled += got;
    }
    data.truncate(static_cast<qsizetype>(filled));
    if (contents)
        *contents = std::move(data);
    if (status)
        *status = info;
    return true;
}

} // namespace platform
