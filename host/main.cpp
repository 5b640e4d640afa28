// ferlosettings [--pane <library>] [--install <bundle> [--installer-copy]] [rules files...]
// ferlosettings --write-entries <bundle contents>   (run by the install rules)
#include "host/PaneInstallation.h"
#include "host/SettingsHost.h"
#include "host/SettingsHostService.h"
#include "platform/system/DetachedProcess.h"
#include "platform/system/ProcessTable.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// How long an installation waits for the installed window to come up, and how
// often it looks.
constexpr int windowStartBoundMs = 120000;
constexpr unsigned long windowPollMs = 50;

// The files named on the command line as absolute paths, which stay valid in
// the window that may receive them (it runs in another folder); files that
// do not exist are reported and left out.
QStringList existingFiles(const QStringList& arguments)
{
    QStringList files;
    for (const QString& argument : arguments) {
        const QFileInfo file(argument);
        if (file.exists())
            files << file.absoluteFilePath();
        else
            std::fprintf(stderr, "ferlosettings: no such file: %s\n", qPrintable(argument));
    }
    return files;
}

// The install rules name the staged programs in the bundle's entries; no
// window, and no display needed.
int writeEntries(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString error;
    if (argc == 3 && PaneInstallation::writeBundleEntries(QFile::decodeName(argv[2]), &error))
        return 0;
    std::fprintf(stderr, "ferlosettings: %s\n",
                 argc == 3 ? qPrintable(error) : "usage: ferlosettings --write-entries <bundle contents>");
    return 1;
}

// Says why the window did not open: on the standard error, and in an alert,
// since a window started from the desktop has no terminal to say it on.
int failWithAlert(const QString& message, const QString& why, int status)
{
    std::fprintf(stderr, "ferlosettings: %s\n", qPrintable(why));
    QMessageBox::critical(nullptr, message, why);
    return status;
}

// Waits until the window started as `pid` is up (it, or the window it
// handed its files to, owns the settings name) or has ended without that.
// A window that died as it started would otherwise leave the user with
// nothing on the screen after an installation that reported success.
// Without a session bus, or when the window is slow, nobody can tell: it
// counts as up.
bool windowCameUp(qint64 pid)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return true;
    // Known by its start too: once it ends, its identifier may name another process.
    const std::optional<platform::ProcessTable::Facts> window = platform::ProcessTable::facts(pid_t(pid));
    QDeadlineTimer deadline(windowStartBoundMs);
    while (!deadline.hasExpired()) {
        if (bus.interface()->isServiceRegistered(SettingsHostService::serviceName).value())
            return true;
        if (!window || !platform::ProcessTable::isRunning(*window))
            return bus.interface()->isServiceRegistered(SettingsHostService::serviceName).value();
        QThread::msleep(windowPollMs);
    }
    return true;
}

// --install: installs the bundle for the user, then starts the installed
// window, a program of its own, and ends once that window is up, so that the
// installer waiting for this learns that the bundle was installed and opened
// (status 0) or that the user was told why not
// (PaneInstallation::failureShownStatus).
int installAndOpen(const QString& bundle, PaneInstallation::Source source, const QStringList& files)
{
    const QString couldNotInstall = QApplication::translate("main", "Could not install Ferlo");
    QString error;
    if (!PaneInstallation::install(bundle, source, &error))
        return failWithAlert(couldNotInstall, error, PaneInstallation::failureShownStatus);
    if (!error.isEmpty()) // installed, but its private copy stayed
        std::fprintf(stderr, "ferlosettings: %s\n", qPrintable(error));
    platform::Error failure;
    const QStringList window = QStringList{PaneInstallation::installedProgramPath(), QStringLiteral("--pane"),
                                           PaneInstallation::installedLibraryPath()}
        + files;
    qint64 pid = 0;
    if (!platform::DetachedProcess::start(window, &failure, &pid))
        failure.description = QApplication::translate("main", "its settings window could not be started: %1")
                                  .arg(failure.description);
    else if (!windowCameUp(pid))
        failure.description = QApplication::translate("main", "its settings window ended as it opened.");
    else
        return 0;
    return failWithAlert(QApplication::translate("main", "Could not open Ferlo"),
                         QApplication::translate("main", "Ferlo was installed, but %1 Open Ferlo from the applications "
                                                         "menu.").arg(failure.description),
                         PaneInstallation::failureShownStatus);
}

// Shows the window, or hands `files` to the one already open.
int runWindow(QApplication& app, const QString& library, const QStringList& files)
{
    const QString couldNotOpen = QApplication::translate("main", "Could not open Ferlo");
    SettingsHost host;
    SettingsHostService service(host, QDBusConnection::sessionBus());
    switch (service.claimOrForward(files)) {
    case SettingsHostService::Start::Run:
        break;
    case SettingsHostService::Start::Forwarded:
        return 0;
    case SettingsHostService::Start::Failed:
        return failWithAlert(couldNotOpen, service.errorString(), 1);
    }
    if (!host.load(library))
        return failWithAlert(couldNotOpen,
                             QApplication::translate("main", "Could not load %1: %2").arg(library, host.errorString()), 1);
    host.present(files);
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--write-entries") == 0)
        return writeEntries(argc, argv);
    // A peer that goes away (whoever started us and read our output, a bus
    // or display connection closing) makes a write fail with EPIPE, which
    // the caller handles; by default it would end the window without a word.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferlo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vantorel.FerloSettings"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::translate("main", "Ferlo's settings window."));
    parser.addHelpOption();
    QCommandLineOption pane(QStringLiteral("pane"), QApplication::translate("main", "The settings library to load."),
                            QStringLiteral("library"), SettingsHost::defaultLibraryPath());
    parser.addOption(pane);
    QCommandLineOption install(QStringLiteral("install"),
                               QApplication::translate("main", "Installs this settings bundle for the user, then opens it."),
                               QStringLiteral("bundle"));
    parser.addOption(install);
    QCommandLineOption installerCopy(
        QStringLiteral("installer-copy"),
        QApplication::translate("main", "The bundle to install is the installer's private copy: remove it afterwards."));
    parser.addOption(installerCopy);
    parser.addPositionalArgument(QStringLiteral("files"), QApplication::translate("main", "Rules files to import."));
    parser.process(app);

    const QStringList files = existingFiles(parser.positionalArguments());
    if (parser.isSet(install))
        return installAndOpen(QFileInfo(parser.value(install)).absoluteFilePath(),
                              parser.isSet(installerCopy) ? PaneInstallation::Source::InstallerCopy
                                                          : PaneInstallation::Source::Kept,
                              files);
    return runWindow(app, parser.value(pane), files);
}

