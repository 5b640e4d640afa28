/*
 * Copies a settings bundle into the user's data folder and publishes the small entry files through
 * which the desktop finds its programs. install() checks the bundle, moves an earlier installation
 * to the Trash, copies the tree and then calls writeEntries(). That first has writeBundleEntries()
 * rewrite the entries inside the installed bundle, then copies them out to the user's folders, so
 * what is published names the installed programs. A failed step ends the work with false and a
 * message in *error, except for the database tools, whose failures are just printed.
 */
#include "host/PaneInstallation.h"

#include "platform/core/AtomicFile.h"
#include "platform/files/Trash.h"
#include "platform/files/TreeCopier.h"
#include "platform/files/TreeRemover.h"
#include "model/engine/HelperLoginItem.h"
#include "platform/system/DesktopExecLine.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QStandardPaths>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Target = platform::DesktopExecLine::Target;

// Serves as both the bus name in the activation file and the stem of that file's name.
const QString schedulerName = QStringLiteral("com.vantorel.FerloScheduler");
// Has to stay equal to SettingsHostService::serviceName and to the desktop file name set in
// main(), because the desktop matches the window to its entry by that name.
const QString settingsName = QStringLiteral("com.vantorel.FerloSettings");
const QString helperName = QStringLiteral("com.vantorel.FerloHelper");

const QString rulesTypeFile = QStringLiteral("ferlo-rules.xml");
// A database tool that has not finished in this time is not waited for longer.
constexpr double databaseToolTimeoutSeconds = 60;

struct BundleEntries {
    QString activation; // Resources/dbus-1/services/….service
    QString autostart;  // Resources/autostart/….desktop
    QString settings;   // Resources/applications/….desktop
    QString rulesType;  // Resources/mime/packages/ferlo-rules.xml
};

BundleEntries entriesOf(const QString& contents)
{
    const QString resources = contents + QStringLiteral("/Resources");
    // The order must follow the fields of BundleEntries: all four are plain strings, so a swapped
    // pair would still compile and send one entry's text to another's file.
    return {resources + QStringLiteral("/dbus-1/services/") + schedulerName + QStringLiteral(".service"),
            resources + QStringLiteral("/autostart/") + helperName + QStringLiteral(".desktop"),
            resources + QStringLiteral("/applications/") + settingsName + QStringLiteral(".desktop"),
            resources + QStringLiteral("/mime/packages/") + rulesTypeFile};
}

bool writeFile(const QString& path, const QByteArray& contents, QString* error)
{
    // The result is not looked at, as a folder that could not be made shows up as a failed write
    // just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::Error failure;
    if (platform::AtomicFile::writeReplacingLink(path, contents, &failure))
        return true;
    *error = QObject::tr("Could not write %1: %2").arg(path, failure.description);
    return false;
}

// Returns at most 64 KiB. A missing or unreadable file gives the same empty array as an empty one,
// which the callers take to mean that the bundle has no such entry.
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
}

// Runs a desktop database tool (update-mime-database, update-desktop-database)
// over `folder`, when the system has it. The files it reads are in place
// either way; a failure only leaves the desktop's cache behind them, so it is
// reported and the installation goes on.
void refreshDatabase(const QString& tool, const QString& folder)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return;
    platform::ProcessRunner::Request request;
    request.program = tool;
    request.arguments = {folder};
    request.collectOutput = false;
    request.errorOutput = platform::ProcessRunner::ErrorOutput::Collect;
    request.timeoutSeconds = databaseToolTimeoutSeconds;
    const platform::ProcessRunner::Result result = platform::ProcessRunner::run(request);
    if (!result.succeeded())
        std::fprintf(stderr, "ferlosettings: %s %s did not succeed: %s\n", qPrintable(tool), qPrintable(folder),
                     result.standardError.trimmed().constData());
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

QString PaneInstallation::installedProgramPath()
{
    return installedBundlePath() + QStringLiteral("/Contents/bin/ferlosettings");
}

bool PaneInstallation::install(const QString& bundle, Source source, QString* error)
{
    const QFileInfo given(bundle);
    const QString target = installedBundlePath();
    bool installed = false;
    if (!given.isDir() || !QFileInfo(bundle + QStringLiteral("/Contents/lib/libFerloPane.so")).exists()) {
        *error = QObject::tr("%1 is not a Ferlo bundle.").arg(bundle);
    } else if (given.canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
        // The bundle handed over is the installed one, so moving the target to the Trash would
        // take away the source of the copy; the entries are just written again. Returning here
        // also passes over the removal below. When nothing is installed yet, the target's
        // canonical path is empty and cannot equal that of an existing folder.
        return writeEntries(error);
    } else {
        QDir().mkpath(QFileInfo(target).absolutePath());
        platform::Error failure;
        // exists() follows links and is false for a dangling one, which would still occupy the
        // target's name, so links are asked for separately.
        const bool replacing = QFileInfo(target).exists() || QFileInfo(target).isSymLink();
        if (replacing && platform::Trash().moveToTrash(target, &failure).isEmpty()) {
            *error = QObject::tr("Could not move the earlier installation to the Trash: %1").arg(failure.description);
        } else if (!platform::TreeCopier::copy(QFile::encodeName(given.canonicalFilePath()), QFile::encodeName(target),
                                               nullptr, &failure)) {
            *error = QObject::tr("Could not copy %1 to %2: %3").arg(bundle, target, failure.description);
            if (replacing)
                *error += QLatin1Char('\n') + QObject::tr("The earlier installation is in the Trash.");
        } else {
            // From here on the new tree stays in place even if an entry cannot be written; the
            // result is then false.
            installed = writeEntries(error);
        }
    }
    // The installed tree is in place, or it never will be from this copy.
    QString removal;
    // A failed removal leaves the result as it was, so install() can return true with a message in
    // *error, and a caller has to look at both. After an earlier failure the two messages are
    // joined by a line break. The test for an empty string relies on the caller passing one in.
    if (source == Source::InstallerCopy && !removeInstallerCopy(bundle, &removal))
        *error = error->isEmpty() ? removal : *error + QLatin1Char('\n') + removal;
    return installed;
}

bool PaneInstallation::removeInstallerCopy(const QString& bundle, QString* error)
{
    // Cleaning drops a trailing slash, which would otherwise leave the file name empty:
    // "/tmp/Install-Ferlo-x/Ferlo.prefPane/" gives the folder "/tmp/Install-Ferlo-x" and the name
    // "Ferlo.prefPane".
    const QFileInfo copy(QDir::cleanPath(QFileInfo(bundle).absoluteFilePath()));
    const QString folder = copy.absolutePath();
    struct stat status;
    // Every condition has to hold, because the folder is then removed with all it contains.
    // lstat() does not follow links, so a link to a folder fails S_ISDIR, and `status` is read
    // only after the call succeeded. The mask 07777 takes in the set-id and sticky bits, so mode
    // 02700 does not pass. Hidden and system entries are listed too, so a second item of any kind
    // makes the lists differ.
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
    // The bus runs Exec when a message is sent to Name while nobody owns it. The two-argument
    // arg() fills both markers in one pass, so a "%1" within the path is not replaced in turn.
    const QString activation = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n")
                                   .arg(schedulerName, platform::DesktopExecLine::written({helper}, Target::DBusActivation));
    if (!writeFile(entries.activation, activation.toUtf8(), error)
        || !writeFile(entries.autostart,
                      platform::AutostartEntry::text(ComVantorel_FerloHelperLoginItem::description(helper)), error))
        return false;
    // The settings window's entry: its keys as the bundle has them, its Exec
    // line naming this bundle's program.
    const QByteArray entry = readSmallFile(entries.settings);
    // A bundle without a readable settings entry counts as success, with the two files above
    // written.
    if (entry.isEmpty())
        return true;
    // Splitting and joining at the line break keeps the other lines and the final newline. Each
    // line that starts with "Exec=" is replaced, while "TryExec=" does not match. "%F" is added
    // after the program has been quoted, so it remains the field code that the desktop replaces
    // with the chosen files.
    QStringList lines = QString::fromUtf8(entry).split(QLatin1Char('\n'));
    const QString program = contents + QStringLiteral("/bin/ferlosettings");
    for (QString& line : lines)
        if (line.startsWith(QStringLiteral("Exec=")))
            line = QStringLiteral("Exec=") + platform::DesktopExecLine::written({program}, Target::DesktopEntry)
                + QStringLiteral(" %F");
    return writeFile(entries.settings, lines.join(QLatin1Char('\n')).toUtf8(), error);
}

// The bundle's own entries must be rewritten first, since the copies published below are read back
// from them. The first failure ends it, and files written by then stay.
bool PaneInstallation::writeEntries(QString* error)
{
    const QString contents = installedBundlePath() + QStringLiteral("/Contents");
    if (!writeBundleEntries(contents, error))
        return false;
    const platform::XdgPaths paths;
    const BundleEntries entries = entriesOf(contents);
    // Needs no check for an empty entry, unlike the two below: writeBundleEntries() has just
    // written this file.
    if (!writeFile(paths.dataHome() + QStringLiteral("/dbus-1/services/") + schedulerName + QStringLiteral(".service"),
                   readSmallFile(entries.activation), error))
        return false;
    const QByteArray settings = readSmallFile(entries.settings);
    if (!settings.isEmpty()
        && !writeFile(paths.dataHome() + QStringLiteral("/applications/") + settingsName + QStringLiteral(".desktop"),
                      settings, error))
        return false;
    // The type of exported rules files, so that a file manager opens them in
    // the window the desktop entry names.
    const QByteArray rulesType = readSmallFile(entries.rulesType);
    if (!rulesType.isEmpty()
        && !writeFile(paths.dataHome() + QStringLiteral("/mime/packages/") + rulesTypeFile, rulesType, error))
        return false;
    // The tools run after all the files are written, because they build their caches from what the
    // folders hold at that moment. Each runs only if its kind of entry was published.
    if (!rulesType.isEmpty())
        refreshDatabase(QStringLiteral("update-mime-database"), paths.dataHome() + QStringLiteral("/mime"));
    if (!settings.isEmpty())
        refreshDatabase(QStringLiteral("update-desktop-database"), paths.dataHome() + QStringLiteral("/applications"));
    return true;
}
