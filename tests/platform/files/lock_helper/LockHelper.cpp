// A second process for the lock and busy tests.
//   lock <lock file>  lock (waiting), print "locked", hold until stdin gives a line or closes
//   wait <lock file>  lock (waiting), print "locked", exit (releasing it)
//   try <lock file>   lock without waiting: exit 0 when locked, 1 when held elsewhere, 2 on other errors
//   open <file>       open the file, print "open", hold it until stdin gives a line or closes

#include "platform/files/LockFile.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

void announce(const char* word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}

void waitForRelease()
{
    char line[16];
    (void)!std::fgets(line, sizeof line, stdin);
}

int lockFile(const QString& path, platform::LockFile::Wait wait, bool hold)
{
    platform::Error error;
    platform::LockFile lock = platform::LockFile::acquire(path, wait, &error);
    if (!lock.isLocked()) {
        std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return error.code == EWOULDBLOCK ? 1 : 2;
    }
    announce("locked");
    if (hold)
        waitForRelease();
    return 0;
}

int openFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path);
        return 2;
    }
    announce("open");
    waitForRelease();
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 3;
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "lock") == 0)
        return lockFile(path, platform::LockFile::Wait::Yes, true);
    if (std::strcmp(argv[1], "wait") == 0)
        return lockFile(path, platform::LockFile::Wait::Yes, false);
    if (std::strcmp(argv[1], "try") == 0)
        return lockFile(path, platform::LockFile::Wait::No, false);
    if (std::strcmp(argv[1], "open") == 0)
        return openFile(argv[2]);
    return 3;
}
