#include "model/scripts/PrivateScriptFile.h"

#include "pemmet/Logging.h"

#include "platform/files/TreeRemover.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t privateMode = S_IRWXU;

bool writeAll(int fd, const QByteArray& contents)
{
    const char* data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Creates `path` exclusively and fills it; false with errno set on failure
// (the half-written file is then removed by the caller's folder removal).
bool writeNewFile(const QByteArray& path, const QByteArray& contents)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateMode);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, privateMode) == 0 && writeAll(fd, contents);
    const int savedErrno = errno;
    if (::close(fd) != 0 && ok)
        return false;
    errno = savedErrno;
    return ok;
}

bool removeTree(const QString& directory, platform::Error* error)
{
    platform::TreeRemover::Options options;
    options.makeFoldersWritable = true; // the script may have made its own leftovers read-only
    return platform::TreeRemover::remove(QFile::encodeName(directory), options, error);
}

} // namespace

ComVantorel_FerloPrivateScriptFile::ComVantorel_FerloPrivateScriptFile(QString directory, QString path)
    : directory_(std::move(directory)), path_(std::move(path))
{
}

std::unique_ptr<ComVantorel_FerloPrivateScriptFile> ComVantorel_FerloPrivateScriptFile::create(
    const QString& temporaryDirectory, const QString& fileName, const QByteArray& contents, platform::Error* error)
{
    const QString parent = temporaryDirectory.isEmpty() ? QDir::tempPath() : temporaryDirectory;
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/ferloscript-XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        platform::fail(error, platform::posixError(errno, QStringLiteral("Could not create a temporary folder in %1")
                                                              .arg(parent)));
        return nullptr;
    }
    const QString directory = QFile::decodeName(pattern);
    const QString path = directory + QLatin1Char('/') + fileName;
    if (!writeNewFile(QFile::encodeName(path), contents)) {
        platform::fail(error, platform::posixError(errno, QStringLiteral("Could not write %1").arg(path)));
        removeTree(directory, nullptr);
        return nullptr;
    }
    return std::unique_ptr<ComVantorel_FerloPrivateScriptFile>(new ComVantorel_FerloPrivateScriptFile(directory, path));
}

bool ComVantorel_FerloPrivateScriptFile::remove(platform::Error* error)
{
    if (removed_)
        return true;
    removed_ = true;
    return removeTree(directory_, error);
}

ComVantorel_FerloPrivateScriptFile::~ComVantorel_FerloPrivateScriptFile()
{
    platform::Error error;
    if (!remove(&error))
        PemmetLog(QStringLiteral("Could not clean up temporary directory %1: %2").arg(directory_, error.description));
}
