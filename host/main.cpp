// ferlosettings [--pane <library>] [--install <bundle> [--installer-copy]] [rules files...]
// ferlosettings --write-entries <bundle contents>   (run by the install rules)
#include "host/PaneInstallation.h"
#include "host/SettingsHost.h"
#include "host/SettingsHostService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>

namespace {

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

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--write-entries") == 0)
        return writeEntries(argc, argv);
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
    QString library = parser.value(pane);
    if (parser.isSet(install)) {
        QString error;
        const auto source = parser.isSet(installerCopy) ? PaneInstallation::Source::InstallerCopy
                                                        : PaneInstallation::Source::Kept;
        if (!PaneInstallation::install(QFileInfo(parser.value(install)).absoluteFilePath(), source, &error)) {
            std::fprintf(stderr, "ferlosettings: %s\n", qPrintable(error));
            QMessageBox::critical(nullptr, QApplication::translate("main", "Could not install Ferlo"), error);
            return 1;
        }
        if (!error.isEmpty()) // installed, but its private copy stayed
            std::fprintf(stderr, "ferlosettings: %s\n", qPrintable(error));
        library = PaneInstallation::installedLibraryPath();
    }

    SettingsHost host;
    SettingsHostService service(host, QDBusConnection::sessionBus());
    switch (service.claimOrForward(files)) {
    case SettingsHostService::Start::Run:
        break;
    case SettingsHostService::Start::Forwarded:
        return 0;
    case SettingsHostService::Start::Failed:
        std::fprintf(stderr, "ferlosettings: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    if (!host.load(library)) {
        std::fprintf(stderr, "ferlosettings: could not load %s: %s\n", qPrintable(library),
                     qPrintable(host.errorString()));
        return 1;
    }
    host.present(files);
    return app.exec();
}
