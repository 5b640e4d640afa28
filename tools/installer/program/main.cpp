// Install-Ferlo: installs the settings bundle it carries and opens it.
#include "tools/installer/InstallerAppDelegate.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Install-Ferlo"));
    FerloInstallerAppDelegate delegate(FerloInstallerAppDelegate::defaultEnvironment());
    return delegate.applicationDidFinishLaunching();
}
