#include "tools/installer/InstallerAppDelegate.h"

#include "host/PaneInstallation.h"
#include "platform/files/TreeCopier.h"
#include "platform/files/TreeRemover.h"
#include "platform/system/ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The end of what the host wrote is what tells why it stopped.
constexpr qsizetype shownErrorOutputChars = 2000;

FerloInstallerAppDelegate::HostOutcome runHost(const QString& bundle)
{
    platform::ProcessRunner::Request request;
    request.program = bundle + QStringLiteral("/Contents/bin/ferlosettings");
    request.arguments = {QStringLiteral("--install"), bundle, QStringLiteral("--installer-copy")};
    request.collectOutput = false;
    request.errorOutput = platform::ProcessRunner::ErrorOutput::Collect;
    request.maxOutputBytes = 256 * 1024;
    // No time limit: the host may be waiting for the user to answer its alert.
    return platform::ProcessRunner::run(request);
}

// Why a host that neither installed the copy nor said why stopped.
QString whyTheHostStopped(const FerloInstallerAppDelegate::HostOutcome& outcome)
{
    QString why;
    if (!outcome.started)
        why = outcome.error.description;
    else if (outcome.exited)
        why = QObject::tr("The settings program ended with status %1 before Ferlo was installed.").arg(outcome.exitCode);
    else if (outcome.signal != 0)
        why = QObject::tr("The settings program was ended by signal %1 (%2) before Ferlo was installed.")
                  .arg(outcome.signal)
                  .arg(QString::fromLocal8Bit(::strsignal(outcome.signal)));
    else
        why = outcome.error.description;
    const QString said = QString::fromLocal8Bit(outcome.standardError).trimmed().right(shownErrorOutputChars);
    return said.isEmpty() ? why : why + QStringLiteral("\n\n") + said;
}

} // namespace

FerloInstallerAppDelegate::Environment FerloInstallerAppDelegate::defaultEnvironment()
{
    Environment environment;
    environment.contents = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    environment.temporaryRoot = QDir::tempPath();
    environment.alert = [](const QString& message, const QString& text) {
        // Also for the log of whoever started the installer.
        std::fprintf(stderr, "Install-Ferlo: %s: %s\n", qPrintable(message), qPrintable(text));
        QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok);
        box.setInformativeText(text);
        box.exec();
    };
    environment.opener = runHost;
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
    if (tempDir_.isEmpty() || !QFileInfo::exists(tempDir_))
        return;
    if (!platform::TreeRemover::remove(QFile::encodeName(tempDir_), {}, &error))
        qWarning().noquote() << "Could not remove" << tempDir_ << ":" << error.description;
}

bool FerloInstallerAppDelegate::removeQuarantineAtPath(const QString&)
{
    // Downloads carry no quarantine attribute here: nothing to clear.
    return true;
}

bool FerloInstallerAppDelegate::performInstall()
{
    const HostOutcome outcome = environment_.opener(prefPanePath_);
    // The host removes the copy once the installed tree is in place, or
    // once the installation failed; whatever it could not remove goes here.
    removeTempDir();
    if (outcome.exited && outcome.exitCode == 0)
        return true;
    // The host showed its own alert, which says why.
    if (outcome.exited && outcome.exitCode == PaneInstallation::failureShownStatus)
        return false;
    fail(couldNotInstall, QObject::tr("There was a problem installing Ferlo. Please contact support for help.")
                              + QStringLiteral("\n\n") + whyTheHostStopped(outcome));
    return false;
}
