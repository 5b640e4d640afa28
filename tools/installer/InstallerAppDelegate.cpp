#include "tools/installer/InstallerAppDelegate.h"

#include "platform/files/TreeCopier.h"
#include "platform/files/TreeRemover.h"
#include "platform/system/DetachedProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QtDebug>

#include <cerrno>
#include <cstdlib>
#include <cstring>

FerloInstallerAppDelegate::Environment FerloInstallerAppDelegate::defaultEnvironment()
{
    Environment environment;
    environment.contents = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    environment.temporaryRoot = QDir::tempPath();
    environment.alert = [](const QString& message, const QString& text) {
        QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok);
        box.setInformativeText(text);
        box.exec();
    };
    environment.opener = [](const QString& bundle, platform::Error* error) {
        return platform::DetachedProcess::start(
            {bundle + QStringLiteral("/Contents/bin/ferlosettings"), QStringLiteral("--install"), bundle,
             QStringLiteral("--installer-copy")},
            error);
    };
    return environment;
}

FerloInstallerAppDelegate::FerloInstallerAppDelegate(Environment environment) : environment_(std::move(environment))
{
}

QString FerloInstallerAppDelegate::resourcePath() const
{
    const QString resource = environment_.contents + QStringLiteral("/Resources/Ferlo.prefPane");
    return QFileInfo(resource).isDir() ? resource : QString();
}

int FerloInstallerAppDelegate::fail(const QString& message, const QString& text)
{
    environment_.alert(message, text);
    return 1;
}

bool FerloInstallerAppDelegate::makeTempDir(platform::Error* error)
{
    QByteArray pattern = QFile::encodeName(environment_.temporaryRoot + QStringLiteral("/Install-Ferlo-XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        const int code = errno;
        return platform::fail(error, platform::Error{QStringLiteral("NSPOSIXErrorDomain"), code,
                                                     QObject::tr("Could not create a temporary folder in %1: %2")
                                                         .arg(environment_.temporaryRoot,
                                                              QString::fromLocal8Bit(std::strerror(code)))});
    }
    tempDir_ = QFile::decodeName(pattern);
    return true;
}

int FerloInstallerAppDelegate::applicationDidFinishLaunching()
{
    const QString resource = resourcePath();
    if (resource.isEmpty())
        return fail(couldNotInstall,
                    QObject::tr("Installer is missing the software to install. Please contact support for help."));
    platform::Error error;
    if (!makeTempDir(&error))
        return fail(couldNotInstall, error.description);
    prefPanePath_ = tempDir_ + QLatin1Char('/') + QFileInfo(resource).fileName();
    // The bundle may be carried as a link to it: its contents are copied.
    if (!platform::TreeCopier::copy(QFile::encodeName(QFileInfo(resource).canonicalFilePath()),
                                    QFile::encodeName(prefPanePath_), nullptr, &error)) {
        removeTempDir();
        return fail(couldNotInstall, error.description);
    }
    removeQuarantineAtPath(prefPanePath_);
    QDirIterator items(prefPanePath_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (items.hasNext())
        removeQuarantineAtPath(items.next());
    return performInstall() ? 0 : 1;
}

void FerloInstallerAppDelegate::removeTempDir()
{
    platform::Error error;
    if (!tempDir_.isEmpty() && !platform::TreeRemover::remove(QFile::encodeName(tempDir_), {}, &error))
        qWarning().noquote() << "Could not remove" << tempDir_ << ":" << error.description;
}

bool FerloInstallerAppDelegate::removeQuarantineAtPath(const QString&)
{
    // Downloads carry no quarantine attribute here: nothing to clear.
    return true;
}

bool FerloInstallerAppDelegate::performInstall()
{
    platform::Error error;
    if (environment_.opener(prefPanePath_, &error))
        return true;
    removeTempDir();
    fail(couldNotInstall,
         QObject::tr("There was a problem installing Ferlo. Please contact support for help.") + QStringLiteral("\n\n")
             + error.description);
    return false;
}
