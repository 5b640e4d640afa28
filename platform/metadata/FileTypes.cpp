#include "platform/metadata/FileTypes.h"

#include "platform/metadata/ContentFile.h"
#include "platform/metadata/UniformTypes.h"

#include <QFile>
#include <QMimeDatabase>

#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {

// As much of the head of a file as the MIME database's content rules look at.
constexpr qsizetype sniffBytes = 16 * 1024;

QString specialFileMimeType(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("inode/symlink");
    if (S_ISDIR(mode))
        return QStringLiteral("inode/directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("inode/fifo");
    if (S_ISSOCK(mode))
        return QStringLiteral("inode/socket");
    if (S_ISCHR(mode))
        return QStringLiteral("inode/chardevice");
    if (S_ISBLK(mode))
        return QStringLiteral("inode/blockdevice");
    return {};
}

// The first bytes of a regular file; false when it cannot be read (then the
// name decides). ContentFile neither follows a file swapped for a link or a
// FIFO since lstat nor blocks on one, and leaves the access time alone.
bool readHead(const QString& path, QByteArray* head)
{
    const std::optional<ContentFile> file = ContentFile::open(path, nullptr);
    if (!file)
        return false;
    head->resize(sniffBytes);
    const qint64 got = file->readAt(0, head->data(), sniffBytes);
    if (got < 0)
        return false;
    head->truncate(qsizetype(got));
    return true;
}

} // namespace

QString FileTypes::mimeTypeForFile(const QString& path, Error* error)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not read the type of %1").arg(path)));
        return {};
    }
    const QString special = specialFileMimeType(info.st_mode);
    if (!special.isEmpty())
        return special;
    const QMimeDatabase database;
    QByteArray head;
    if (!readHead(path, &head))
        return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    return database.mimeTypeForFileNameAndData(path, head).name();
}

QString FileTypes::identifierForFile(const QString& path, Error* error)
{
    return UniformTypes::identifierForMimeType(mimeTypeForFile(path, error));
}

QStringList FileTypes::contentTypesForFile(const QString& path, Error* error)
{
    const QString mimeType = mimeTypeForFile(path, error);
    return mimeType.isEmpty() ? QStringList() : UniformTypes::typeTreeForMimeType(mimeType);
}

QString FileTypes::kindForFile(const QString& path, Error* error)
{
    return kindForMimeType(mimeTypeForFile(path, error));
}

QString FileTypes::kindForMimeType(const QString& mimeType)
{
    // The file's own MIME type, not its identifier's preferred one: a Python 3
    // script is a "Python 3 script".
    if (mimeType.isEmpty())
        return {};
    if (mimeType == QLatin1String("inode/directory") || mimeType == QLatin1String("inode/symlink"))
        return UniformTypes::kindForIdentifier(UniformTypes::identifierForMimeType(mimeType));
    return QMimeDatabase().mimeTypeForName(mimeType).comment();
}

} // namespace platform
