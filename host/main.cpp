// ferlosettings [--pane <library>] [rules files...]
#include "host/SettingsHost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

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

    SettingsHost host;
    if (!host.load(parser.value(pane))) {
        std::fprintf(stderr, "ferlosettings: could not load %s: %s\n", qPrintable(parser.value(pane)),
                     qPrintable(host.errorString()));
        return 1;
    }
    host.present(parser.positionalArguments());
    return app.exec();
}
