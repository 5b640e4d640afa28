#pragma once

#include "pemmet/Logging.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

// Sends the shared log to a file of its own while it lives (debug lines too
// when asked), so that a test can read back what was logged.
class PemmetLogCapture {
public:
    explicit PemmetLogCapture(bool debug = false) : path_(dir_.filePath(QStringLiteral("log")))
    {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        PemmetInitializeLogging(fd_);
        pemmetSetDebugOn(debug);
    }
    ~PemmetLogCapture()
    {
        PemmetTerminateLogging();
        pemmetSetDebugOn(false);
        ::close(fd_);
    }
    PemmetLogCapture(const PemmetLogCapture&) = delete;
    PemmetLogCapture& operator=(const PemmetLogCapture&) = delete;

    QString text() const
    {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    QString path_;
    int fd_ = -1;
};
