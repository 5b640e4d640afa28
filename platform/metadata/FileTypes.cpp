#include "platform/metadata/FileTypes.h"

#include "platform/metadata/ContentFile.h"
#include "platform/metadata/UniformTypes.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QMimeDatabase>

#include <cerrno>
#include <cstring>
#include <mutex>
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

// The first bytes of a regular file, read when the MIME database opens the
// device, which it does only when the name leaves the type open. Opening
// fails when the file cannot be read; the database then goes by the name
// alone. ContentFile neither follows a file swapped for a link or a FIFO
// since it was examined nor blocks on one, and leaves the access time alone.
class FileHeadDevice final : public QIODevice {
public:
    explicit FileHeadDevice(const QString& path) : path_(path) {}

    bool open(OpenMode mode) override
    {
        const std::optional<ContentFile> file = ContentFile::open(path_, nullptr);
        if (!file)
            return false;
        head_.resize(sniffBytes);
        const qint64 got = file->readAt(0, head_.data(), sniffBytes);
        if (got < 0)
            return false;
        head_.truncate(qsizetype(got));
        return QIODevice::open(mode);
    }
    qint64 size() const override { return head_.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = qBound<qint64>(0, head_.size() - pos(), maxSize);
        std::memcpy(data, head_.constData() + pos(), std::size_t(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QString path_;
    QByteArray head_;
};

} // namespace

QString FileTypes::mimeTypeForFile(const QString& path, Error* error)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not read the type of %1").arg(path)));
        return {};
    }
    return mimeTypeForFile(path, quint32(info.st_mode));
}

QString FileTypes::mimeTypeForFile(const QString& path, quint32 mode)
{
    const QString special = specialFileMimeType(mode_t(mode));
    if (!special.isEmpty())
        return special;
    FileHeadDevice head(path);
    // The database matches the name alone; handing it over spares taking
    // the path apart again.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 || slash == path.size() - 1 ? path : path.mid(slash + 1);
    return QMimeDatabase().mimeTypeForFileNameAndData(name, &head).name();
}

QString FileTypes::identifierForFile(const QString& path, Error* error)
{
    return factsForMimeType(mimeTypeForFile(path, error)).identifier;
}

QStringList FileTypes::contentTypesForFile(const QString& path, Error* error)
{
    return factsForMimeType(mimeTypeForFile(path, error)).typeTree;
}

QString FileTypes::kindForFile(const QString& path, Error* error)
{
    return kindForMimeType(mimeTypeForFile(path, error));
}

QString FileTypes::kindForMimeType(const QString& mimeType)
{
    return factsForMimeType(mimeType).kind;
}

FileTypes::TypeFacts FileTypes::factsForMimeType(const QString& mimeType)
{
    if (mimeType.isEmpty())
        return {};
    // A handful of types per pass, asked for every file: the MIME database
    // reads a type's description from disk on each question. The kind is in
    // the user's language, so a change of it is asked afresh.
    static std::mutex mutex;
    static QHash<QString, std::pair<QLocale, TypeFacts>> known;
    const QLocale language;
    {
        std::lock_guard lock(mutex);
        if (const auto found = known.constFind(mimeType); found != known.constEnd() && found->first == language)
            return found->second;
    }
    TypeFacts facts;
    facts.identifier = UniformTypes::identifierForMimeType(mimeType);
    facts.typeTree = UniformTypes::typeTreeForMimeType(mimeType);
    // The file's own MIME type, not its identifier's preferred one: a Python 3
    // script is a "Python 3 script".
    if (mimeType == QLatin1String("inode/directory") || mimeType == QLatin1String("inode/symlink"))
        facts.kind = UniformTypes::kindForIdentifier(facts.identifier);
    else
        facts.kind = QMimeDatabase().mimeTypeForName(mimeType).comment();
    std::lock_guard lock(mutex);
    known.insert(mimeType, {language, facts});
    return facts;
}

} // namespace platform
