// pemmet_log_writer <log file> <writer name> <line count> <payload length>
// Appends <line count> lines "<writer name> line <n> <payload>" to the log.
#include "pemmet/Logging.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: pemmet_log_writer <log file> <writer name> <line count> <payload length>\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return 1;
    const QString name = QString::fromUtf8(argv[2]);
    const int count = std::atoi(argv[3]);
    const QString payload(std::atoi(argv[4]), name.at(0));
    PemmetInitializeLogging(fd);
    for (int i = 0; i < count; ++i)
        PemmetLog(QStringLiteral("%1 line %2 %3").arg(name).arg(i).arg(payload));
    PemmetTerminateLogging();
    ::close(fd);
    return 0;
}
