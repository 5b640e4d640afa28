// Uninstalling: the helper and its workers end first and are waited for, then
// Ferlo's files go to the Trash (never deleted), and the user is told what
// moved, what stayed and how the program itself is removed. Nothing is copied
// or started from the temporary folder: the settings window simply closes.
#include "pane/shell/Pref.h"

#include "model/files/Common.h"
#include "model/files/TrashFolder.h"
#include "pane/shell/AlertHelper.h"
#include "pane/shell/HelperConnection.h"
#include "pane/shell/HelperShutdown.h"
#include "pane/shell/Uninstaller.h"
#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "platform/system/Bundle.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

// Paths below the home folder read from "~", as the user knows them.
QString bulleted(const QStringList& paths)
{
    const QString home = ComVantorel_PemmetSystemInfo::sharedInstance()->homeDirectory() + QLatin1Char('/');
    QStringList lines;
    for (const QString& path : paths)
        lines.append(QStringLiteral("• ")
                     + (path.startsWith(home) ? QStringLiteral("~/") + path.mid(home.size()) : path));
    return lines.join(QLatin1Char('\n'));
}

// The program files are the package manager's, or the folder they were
// unpacked into: say which is left (the installer's copy was moved).
QString programNote()
{
    const std::optional<platform::Bundle> bundle = ComVantorel_FerloCommon::ferloBundle();
    const QString path = bundle ? bundle->bundlePath() : QString();
    if (!path.isEmpty() && QFileInfo(path).absoluteFilePath() == ComVantorel_FerloUninstaller::installedBundlePath())
        return QString();
    if (path.isEmpty() || path.startsWith(QStringLiteral("/usr/")) || path.startsWith(QStringLiteral("/opt/")))
        return QObject::tr("The program itself belongs to your package manager: remove the Ferlo package with it.");
    return QObject::tr("The program itself was left in %1: delete that folder to remove it.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

void ComVantorel_FerloPref::uninstall()
{
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(
        tr("Uninstall Ferlo"), tr("Cancel"), tr("Uninstall"), QString(), tabs_ ? tabs_->window() : nullptr,
        tr("Are you sure you want to uninstall Ferlo? This includes removing all settings and rules. "
           "They are moved to the Trash, from where they can be restored. "
           "The settings window closes when it is done."),
        [this](int result) {
            if (result == ComVantorel_FerloAlertHelper::secondButtonReturn)
                performUninstall();
        },
        // Escape, or closing the sheet, must never be the button that uninstalls.
        ComVantorel_FerloAlertHelper::firstButtonReturn);
}

void ComVantorel_FerloPref::performUninstall()
{
    if (uninstallShutdown_)
        return;
    // A second try, after a failure, only moves what was left: the settings
    // were written and the folders undeployed the first time.
    if (!didUninstall_) {
        syncAllSettings();
        PemmetLog(QStringLiteral("Undeploying."));
        for (const FolderPtr& folder : folderList().folders())
            dirtyFolders_.insert(folder->identifier(), removeAction);
        dirtyFolders_.insert(ComVantorel_FerloFolder::trashFolder()->identifier(), removeAction);
        syncWatcherDeployments();
    }
    uninstallShutdown_ = new ComVantorel_FerloHelperShutdown(this);
    connect(uninstallShutdown_, &ComVantorel_FerloHelperShutdown::finished, this, [this](bool gone) {
        uninstallShutdown_->deleteLater();
        uninstallShutdown_ = nullptr;
        finishUninstall(gone);
    });
    uninstallShutdown_->start(pid_t(ComVantorel_FerloHelperConnection::helperProcessID()));
}

void ComVantorel_FerloPref::finishUninstall(bool helpersGone)
{
    QWidget* window = tabs_ ? tabs_->window() : nullptr;
    if (!helpersGone) {
        PemmetLog(QStringLiteral("Could not end Ferlo's helper: nothing was removed."));
        const QString text = tr("Ferlo's background helper did not stop, so nothing was moved to the Trash. "
                                "Please try again.");
        emit alertShown(tr("Uninstall Failed"), text);
        ComVantorel_FerloAlertHelper::runAlertWithCompletion(tr("Uninstall Failed"), tr("OK"), QString(), QString(),
                                                             window, text);
        emit uninstallFinished(false);
        return;
    }
    const ComVantorel_FerloUninstaller::Report report
        = ComVantorel_FerloUninstaller().moveToTrash(ComVantorel_FerloUninstaller::items());
    // Once anything is gone, writing settings back would leave stray files.
    didUninstall_ = didUninstall_ || !report.moved.isEmpty() || report.succeeded();
    const QString moved = report.moved.isEmpty()
        ? tr("Nothing was moved to the Trash.")
        : tr("Moved to the Trash, from where they can be restored:\n%1").arg(bulleted(report.moved));
    if (!report.succeeded()) {
        const QString text = tr("These could not be moved to the Trash and were left in place:\n%1\n\n%2\n\n"
                                "The log says why.")
                                 .arg(bulleted(report.failed), moved);
        emit alertShown(tr("Uninstall Failed"), text);
        ComVantorel_FerloAlertHelper::runAlertWithCompletion(tr("Uninstall Failed"), tr("OK"), QString(), QString(),
                                                             window, text);
        emit uninstallFinished(false);
        return;
    }
    const QString note = programNote();
    const QString text = note.isEmpty() ? moved : moved + QStringLiteral("\n\n") + note;
    emit alertShown(tr("Uninstall Succeeded"), text);
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(tr("Uninstall Succeeded"), tr("Close"), QString(), QString(),
                                                         window, text, [window = QPointer<QWidget>(window)](int) {
                                                             if (window)
                                                                 window->close();
                                                         });
    emit uninstallFinished(true);
}
