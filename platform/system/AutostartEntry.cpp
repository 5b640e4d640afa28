#include "platform/system/AutostartEntry.h"

#include "platform/core/AtomicFile.h"
#include "platform/system/DesktopEntry.h"
#include "platform/system/DesktopExecLine.h"
#include "platform/system/DesktopKeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {

QByteArray AutostartEntry::text(const Description& description)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nComment=%2\nExec=%3\n"
                          "NoDisplay=true\nX-GNOME-Autostart-enabled=true\n")
        .arg(DesktopKeyFile::escape(description.name), DesktopKeyFile::escape(description.comment),
             DesktopExecLine::written(description.commandLine, DesktopExecLine::Target::DesktopEntry))
        .toUtf8();
}

QString AutostartEntry::entryPath(const QString& configHome, const QString& desktopId)
{
    return configHome + QStringLiteral("/autostart/") + desktopId;
}

bool AutostartEntry::write(const QString& path, const Description& description, Error* error)
{
    const QByteArray contents = text(description);
    QByteArray current;
    if (AtomicFile::readWithoutFollowingLink(path, contents.size() + 1, &current) && current == contents)
        return true;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(error, Error{QStringLiteral("NSPOSIXErrorDomain"), EACCES,
                                 QStringLiteral("Could not create the folder %1.").arg(folder)});
    return AtomicFile::writeReplacingLink(path, contents, error);
}

QStringList AutostartEntry::commandLine(const QString& path)
{
    const std::optional<DesktopEntry> entry = DesktopEntry::load(path, QFileInfo(path).fileName(), nullptr);
    if (!entry || entry->isHidden())
        return {};
    const QList<QStringList> lines = entry->commandLines({}, QString(), nullptr);
    return lines.size() == 1 ? lines.first() : QStringList();
}

bool AutostartEntry::removeIfRunning(const QString& path, const QString& program, Error* error)
{
    const QStringList line = commandLine(path);
    if (line.isEmpty() || line.first() != program)
        return true;
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    const int code = errno;
    return fail(error, Error{QStringLiteral("NSPOSIXErrorDomain"), code,
                             QStringLiteral("Could not remove %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)))});
}

} // namespace platform
