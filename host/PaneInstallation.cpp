#include "host/PaneInstallation.h"

#include "platform/core/AtomicFile.h"
#include "platform/files/Trash.h"
#include "platform/files/TreeCopier.h"
#include "platform/files/TreeRemover.h"
#include "platform/system/DesktopExecLine.h"
#include "platform/system/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Target = platform::DesktopExecLine::Target;

const QString schedulerName = QStringLiteral("com.vantorel.FerloScheduler");
const QString settingsName = QStringLiteral("com.vantorel.FerloSettings");
const QString helperName = QStringLiteral("com.vantorel.FerloHelper");

struct BundleEntries {
    QString activation; // Resources/dbus-1/services/….service
    QString autostart;  // Resources/autostart/….desktop
    QString settings;   // Resources/applications/….desktop
};

BundleEntries entriesOf(const QString& contents)
{
    const QString resources = contents + QStringLiteral("/Resources");
    return {resources + QStringLiteral("/dbus-1/services/") + schedulerName + QStringLiteral(".service"),
            resources + QStringLiteral("/autostart/") + helperName + QStringLiteral(".desktop"),
            resources + QStringLiteral("/applications/") + settingsName + QStringLiteral(".desktop")};
}

bool writeFile(const QString& path, const QByteArray& contents, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::Error failure;
    if (platform::AtomicFile::writeReplacingLink(path, contents, &failure))
        return true;
    *error = QObject::tr("Could not write %1: %2").arg(path, failure.description);
    return false;
}

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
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

bool PaneInstallation::install(const QString& bundle, Source source, QString* error)
{
    const QFileInfo given(bundle);
    const QString target = installedBundlePath();
    bool installed = false;
    if (!given.isDir() || !QFileInfo(bundle + QStringLiteral("/Contents/lib/libFerloPane.so")).exists()) {
        *error = QObject::tr("%1 is not a Ferlo bundle.").arg(bundle);
    } else if (given.canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
        return writeEntries(error);
    } else {
        QDir().mkpath(QFileInfo(target).absolutePath());
        platform::Error failure;
        const bool replacing = QFileInfo(target).exists() || QFileInfo(target).isSymLink();
        if (replacing && platform::Trash().moveToTrash(target, &failure).isEmpty()) {
            *error = QObject::tr("Could not move the earlier installation to the Trash: %1").arg(failure.description);
        } else if (!platform::TreeCopier::copy(QFile::encodeName(given.canonicalFilePath()), QFile::encodeName(target),
                                               nullptr, &failure)) {
            *error = QObject::tr("Could not copy %1 to %2: %3").arg(bundle, target, failure.description);
            if (replacing)
                *error += QLatin1Char('\n') + QObject::tr("The earlier installation is in the Trash.");
        } else {
            installed = writeEntries(error);
        }
    }
    // The installed tree is in place, or it never will be from this copy.
    QString removal;
    if (source == Source::InstallerCopy && !removeInstallerCopy(bundle, &removal))
        *error = error->isEmpty() ? removal : *error + QLatin1Char('\n') + removal;
    return installed;
}

bool PaneInstallation::removeInstallerCopy(const QString& bundle, QString* error)
{
    const QFileInfo copy(QDir::cleanPath(QFileInfo(bundle).absoluteFilePath()));
    const QString folder = copy.absolutePath();
    struct stat status;
    const bool isPrivateFolder = QFileInfo(folder).fileName().startsWith(QStringLiteral("Install-Ferlo-"))
        && ::lstat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::getuid() && (status.st_mode & 07777) == 0700
        && QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
               == QStringList{copy.fileName()};
    if (!isPrivateFolder) {
        *error = QObject::tr("%1 is not an installer's private copy: it was left in place.").arg(bundle);
        return false;
    }
    platform::Error failure;
    if (platform::TreeRemover::remove(QFile::encodeName(folder), {}, &failure))
        return true;
    *error = QObject::tr("Could not remove the installer's copy %1: %2").arg(folder, failure.description);
    return false;
}

bool PaneInstallation::writeBundleEntries(const QString& contents, QString* error)
{
    const BundleEntries entries = entriesOf(contents);
    const QString helper = contents + QStringLiteral("/bin/FerloHelper.app/Contents/bin/FerloHelper");
    const QString activation = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n")
                                   .arg(schedulerName, platform::DesktopExecLine::written({helper}, Target::DBusActivation));
    const QString autostart = QStringLiteral("[Desktop Entry]\nType=Application\nName=Ferlo Helper\n"
                                             "Comment=Watches your folders and runs their rules\nExec=%1\n"
                                             "NoDisplay=true\nX-GNOME-Autostart-enabled=true\n")
                                  .arg(platform::DesktopExecLine::written({helper}, Target::DesktopEntry));
    if (!writeFile(entries.activation, activation.toUtf8(), error)
        || !writeFile(entries.autostart, autostart.toUtf8(), error))
        return false;
    // The settings window's entry: its keys as the bundle has them, its Exec
    // line naming this bundle's program.
    const QByteArray entry = readSmallFile(entries.settings);
    if (entry.isEmpty())
        return true;
    QStringList lines = QString::fromUtf8(entry).split(QLatin1Char('\n'));
    const QString program = contents + QStringLiteral("/bin/ferlosettings");
    for (QString& line : lines)
        if (line.startsWith(QStringLiteral("Exec=")))
            line = QStringLiteral("Exec=") + platform::DesktopExecLine::written({program}, Target::DesktopEntry)
                + QStringLiteral(" %F");
    return writeFile(entries.settings, lines.join(QLatin1Char('\n')).toUtf8(), error);
}

bool PaneInstallation::writeEntries(QString* error)
{
    const QString contents = installedBundlePath() + QStringLiteral("/Contents");
    if (!writeBundleEntries(contents, error))
        return false;
    const platform::XdgPaths paths;
    const BundleEntries entries = entriesOf(contents);
    if (!writeFile(paths.dataHome() + QStringLiteral("/dbus-1/services/") + schedulerName + QStringLiteral(".service"),
                   readSmallFile(entries.activation), error))
        return false;
    const QByteArray settings = readSmallFile(entries.settings);
    return settings.isEmpty()
        || writeFile(paths.dataHome() + QStringLiteral("/applications/") + settingsName + QStringLiteral(".desktop"),
                     settings, error);
}
