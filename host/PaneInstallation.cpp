#include "host/PaneInstallation.h"

#include "platform/core/AtomicFile.h"
#include "platform/files/Trash.h"
#include "platform/files/TreeCopier.h"
#include "platform/system/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString schedulerName = QStringLiteral("com.vantorel.FerloScheduler");
const QString settingsName = QStringLiteral("com.vantorel.FerloSettings");

bool writeFile(const QString& path, const QByteArray& contents, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::Error failure;
    if (platform::AtomicFile::write(path, contents, &failure))
        return true;
    *error = QObject::tr("Could not write %1: %2").arg(path, failure.description);
    return false;
}

} // namespace

QString PaneInstallation::installedBundlePath()
{
    return platform::XdgPaths().dataHome() + QStringLiteral("/Ferlo.prefPane");
}

QString PaneInstallation::installedLibraryPath()
{
    return installedBundlePath() + QStringLiteral("/Contents/lib/libFerloPane.so");
}

bool PaneInstallation::install(const QString& bundle, QString* error)
{
    const QFileInfo source(bundle);
    if (!source.isDir() || !QFileInfo(bundle + QStringLiteral("/Contents/lib/libFerloPane.so")).exists()) {
        *error = QObject::tr("%1 is not a Ferlo bundle.").arg(bundle);
        return false;
    }
    const QString target = installedBundlePath();
    if (source.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return writeEntries(error);
    QDir().mkpath(QFileInfo(target).absolutePath());
    platform::Error failure;
    const bool replacing = QFileInfo(target).exists() || QFileInfo(target).isSymLink();
    if (replacing) {
        if (platform::Trash().moveToTrash(target, &failure).isEmpty()) {
            *error = QObject::tr("Could not move the earlier installation to the Trash: %1").arg(failure.description);
            return false;
        }
    }
    if (!platform::TreeCopier::copy(QFile::encodeName(source.canonicalFilePath()), QFile::encodeName(target), nullptr,
                                    &failure)) {
        *error = QObject::tr("Could not copy %1 to %2: %3").arg(bundle, target, failure.description);
        if (replacing)
            *error += QLatin1Char('\n') + QObject::tr("The earlier installation is in the Trash.");
        return false;
    }
    return writeEntries(error);
}

bool PaneInstallation::writeEntries(QString* error)
{
    const platform::XdgPaths paths;
    const QString contents = installedBundlePath() + QStringLiteral("/Contents");
    const QString helper = contents + QStringLiteral("/bin/FerloHelper.app/Contents/bin/FerloHelper");
    const QString activation = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(schedulerName, helper);
    if (!writeFile(paths.dataHome() + QStringLiteral("/dbus-1/services/") + schedulerName + QStringLiteral(".service"),
                   activation.toUtf8(), error))
        return false;
    // The bundle's own entry, naming the installed program.
    QFile entry(contents + QStringLiteral("/Resources/applications/") + settingsName + QStringLiteral(".desktop"));
    if (!entry.open(QIODevice::ReadOnly))
        return true;
    QStringList lines = QString::fromUtf8(entry.read(64 * 1024)).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.startsWith(QStringLiteral("Exec=")))
            line = QStringLiteral("Exec=") + contents + QStringLiteral("/bin/ferlosettings %F");
    return writeFile(paths.dataHome() + QStringLiteral("/applications/") + settingsName + QStringLiteral(".desktop"),
                     lines.join(QLatin1Char('\n')).toUtf8(), error);
}
