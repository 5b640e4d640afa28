// ferlosettings [--pane <library>] [rules files...]
#include "host/SettingsHost.h"
#include "host/SettingsHostService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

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

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferlo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vantorel.FerloSettings"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::translate("main", "Ferlo's settings window."));
    parser.addHelpOption();
    QCommandLineOption pane(QStringLiteral("pane"), QApplication::translate("main", "The settings library to load."),
                            QStringLiteral("library"), SettingsHost::defaultLibraryPath());
    parser.addOption(pane);
    parser.addPositionalArgument(QStringLiteral("files"), QApplication::translate("main", "Rules files to import."));
    parser.process(app);

    const QStringList files = existingFiles(parser.positionalArguments());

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
    if (!host.load(parser.value(pane))) {
        std::fprintf(stderr, "ferlosettings: could not load %s: %s\n", qPrintable(parser.value(pane)),
                     qPrintable(host.errorString()));
        return 1;
    }
    host.present(files);
    return app.exec();
}
