#pragma once

#include "pemmet/Logging.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() : path_(dir_.filePath(QStringLiteral("log")))
    {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        PemmetInitializeLogging(fd_);
    }
    ~LogCapture()
    {
        PemmetTerminateLogging();
        ::close(fd_);
    }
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
