// The log set-up of ComVantorel_FerloCommon.

#include "model/files/Common.h"

#include "pemmet/Logging.h"

#include "platform/core/PreferenceDomain.h"
#include "platform/files/NativePath.h"

#include <QDir>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex logMutex;
int logFd = -1; // guarded by logMutex

QString logPath()
{
    const QString configured = ComVantorel_FerloCommon::preferences()->stringValue(ComVantorel_FerloCommon::logFileKey);
    return QDir::isAbsolutePath(configured) ? QDir::cleanPath(configured) : ComVantorel_FerloCommon::ferloLogFilePath();
}

// Makes the log's folder and an empty log file when nothing is at `path`;
// false, with the reason logged, when logging cannot go to a file.
bool prepareLogFile(const QString& path)
{
    const QByteArray file = platform::NativePath::encode(path);
    struct stat info;
    if (::lstat(file.constData(), &info) == 0)
        return true;

    const QByteArray folder = platform::NativePath::parent(file);
    const QString folderName = platform::NativePath::decode(folder);
    if (::stat(folder.constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            PemmetLog(QStringLiteral("Could not create log directory. File in the way: %1").arg(folderName));
            return false;
        }
    } else {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), error);
        if (error) {
            PemmetLog(QStringLiteral("Could not create log directory %1: %2")
                          .arg(folderName, QString::fromStdString(error.message())));
            return false;
        }
    }

    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) {
        PemmetLog(QStringLiteral("Could not create log file. Sending logs to console."));
        return false;
    }
    if (fd >= 0)
        ::close(fd);
    return true;
}

// Opens the log for appending; -1 when it cannot be opened or is not a
// regular file (a FIFO at the log's path must not stall the program).
int openLog(const QString& path)
{
    const int fd = ::open(platform::NativePath::encode(path).constData(),
                          O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void ComVantorel_FerloCommon::initializeLogging()
{
    closeLog();
    const QString path = logPath();
    if (!prepareLogFile(path))
        return;
    const int fd = openLog(path);
    {
        std::lock_guard lock(logMutex);
        logFd = fd;
    }
    PemmetInitializeLogging(fd);
    for (const platform::Value& tag : preferences()->arrayValue(logTagsKey))
        if (tag.isString())
            PemmetAddLoggingForTag(tag.toString());
}

void ComVantorel_FerloCommon::closeLog()
{
    PemmetTerminateLogging();
    std::lock_guard lock(logMutex);
    if (logFd != -1 && logFd != STDERR_FILENO)
        ::close(logFd);
    logFd = -1;
}

int ComVantorel_FerloCommon::logDescriptor()
{
    std::lock_guard lock(logMutex);
    return logFd;
}
