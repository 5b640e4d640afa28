/*
 * Finds the default application for plain text, builds its command line for the log and starts it
 * detached. commandLineForPath reports failure through an empty list, which viewLogs turns into a
 * log line and a false result.
 */
#include "helper/upkeep/FerloLogViewer.h"

#include "helper/upkeep/FerloLogRotation.h"
#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "platform/system/DesktopApplications.h"
#include "platform/system/DesktopKeyFile.h"

#include <QProcess>

QStringList FerloLogViewer::commandLineForPath(const QString& path, platform::Error* error)
{
    const platform::XdgPaths& xdg = ComVantorel_PemmetSystemInfo::sharedInstance()->xdgPaths();
    const platform::DesktopApplications applications(platform::DesktopApplications::rootsFor(xdg));
    const std::optional<platform::DesktopEntry> viewer = applications.defaultApplication(QStringLiteral("text/plain"));
    if (!viewer) {
        platform::fail(error, platform::Error{QStringLiteral("Ferlo"), 3,
                                              QStringLiteral("No application opens plain text.")});
        return {};
    }
    // The entry may yield several command lines; with a single path the first is taken. value(0)
    // gives an empty list when there are none, which the caller treats as failure.
    const QList<QStringList> lines =
        viewer->commandLines({path}, platform::DesktopKeyFile::messagesLocale(xdg.environment()), error);
    return lines.value(0);
}

bool FerloLogViewer::viewLogs()
{
    const QString log = FerloLogRotation::logPath();
    platform::Error error;
    const QStringList command = commandLineForPath(log, &error);
    if (command.isEmpty()) {
        PemmetLog(QStringLiteral("Could not open the log %1: %2").arg(log, error.toString()));
        return false;
    }
    // The first element is the program and the rest are its arguments, passed without a shell.
    if (!QProcess::startDetached(command.first(), command.mid(1))) {
        PemmetLog(QStringLiteral("Could not open the log %1: %2 did not start").arg(log, command.first()));
        return false;
    }
    return true;
}
