#include "platform/system/DetachedProcess.h"

#include <QProcess>

#include <cerrno>

namespace platform {

bool DetachedProcess::start(const QStringList& commandLine, Error* error, qint64* pid)
{
    if (commandLine.isEmpty() || commandLine.first().isEmpty())
        return fail(error, Error{QStringLiteral("NSPOSIXErrorDomain"), EINVAL, QStringLiteral("No program to start.")});
    QProcess process;
    process.setProgram(commandLine.first());
    process.setArguments(commandLine.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached(pid))
        return fail(error, Error{QStringLiteral("NSPOSIXErrorDomain"), ENOENT,
                                 QStringLiteral("Could not start %1: %2").arg(commandLine.first(), process.errorString())});
    return true;
}

} // namespace platform
