#pragma once

#include "pemmet/Logging.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

// Sends the shared log to a file of its own while it lives, so that a test
// can read back what was logged. Given `debug`, it sets debug mode for its
// life; otherwise debug mode stays as the test set it.
class PemmetLogCapture {
public:
    explicit PemmetLogCapture(std::optional<bool> debug = std::nullopt)
        : path_(dir_.filePath(QStringLiteral("log"))), setsDebug_(debug.has_value())
    {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        PemmetInitializeLogging(fd_);
        if (debug)
            pemmetSetDebugOn(*debug);
    }
    ~PemmetLogCapture()
    {
        PemmetTerminateLogging();
        if (setsDebug_)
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
    bool setsDebug_ = false;
    int fd_ = -1;
};
