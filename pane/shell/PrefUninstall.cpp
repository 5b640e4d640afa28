/*
 * Runs the uninstall as a chain of callbacks: ask() confirms, perform() saves and undeploys and
 * then starts the helper shutdown, and the shutdown's finished signal leads to finish(), which
 * moves the files. shutdown_ marks a run in progress and blocks a second one, while didUninstall_
 * decides whether a later run repeats the preparation. Each way out of finish() shows a sheet
 * through tell() and then emits uninstallFinished() with the outcome.
 */
#include "pane/shell/PrefUninstall.h"

#include "model/files/Common.h"
#include "pane/shell/AlertHelper.h"
#include "pane/shell/HelperConnection.h"
#include "pane/shell/HelperShutdown.h"
#include "pane/shell/Pref.h"
#include "pane/shell/PrefDeployment.h"
#include "pane/shell/Uninstaller.h"
#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "platform/system/Bundle.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace {

// Paths below the home folder read from "~", as the user knows them.
QString bulleted(const QStringList& paths)
{
    // The trailing slash keeps a sibling folder from matching: with home "/home/user",
    // "/home/user2/a" stays whole, while "/home/user/b/c" becomes "~/b/c".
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
    // Checked before the prefixes below, so a bundle at the installed path gets no note wherever
    // that path lies. absoluteFilePath() does not resolve symbolic links, so a link to the same
    // folder counts as another place.
    if (!path.isEmpty() && QFileInfo(path).absoluteFilePath() == ComVantorel_FerloUninstaller::installedBundlePath())
        return QString();
    // A program whose bundle cannot be found is treated like one below /usr/ or /opt/, because
    // there is no folder to name.
    if (path.isEmpty() || path.startsWith(QStringLiteral("/usr/")) || path.startsWith(QStringLiteral("/opt/")))
        return ComVantorel_FerloPrefUninstall::tr(
            "The program itself belongs to your package manager: remove the Ferlo package with it.");
    return ComVantorel_FerloPrefUninstall::tr("The program itself was left in %1: delete that folder to remove it.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

void ComVantorel_FerloPrefUninstall::ask()
{
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(
        tr("Uninstall Ferlo"), tr("Cancel"), tr("Uninstall"), QString(), pref_.window(),
        tr("Are you sure you want to uninstall Ferlo? This includes removing all settings and rules. "
           "They are moved to the Trash, from where they can be restored. "
           "The settings window closes when it is done."),
        [this](int result) {
            if (result == ComVantorel_FerloAlertHelper::secondButtonReturn)
                perform();
        },
        // Escape, or closing the sheet, must never be the button that uninstalls.
        ComVantorel_FerloAlertHelper::firstButtonReturn);
}

void ComVantorel_FerloPrefUninstall::perform()
{
    // A run already waiting for the helper goes on alone; a second shutdown object would overwrite
    // the pointer to the first and finish() would run twice.
    if (shutdown_)
        return;
    // A second try, after a failure, only moves what was left: the settings
    // were written and the folders undeployed the first time.
    if (!didUninstall_) {
        // didUninstall_ is still false after a run that ended because the helper did not stop, so
        // the next try goes through these steps again. They are skipped once files have been
        // moved, when saving settings would recreate them.
        pref_.syncAllSettings();
        PemmetLog(QStringLiteral("Undeploying."));
        pref_.deployment_->removeAll();
        pref_.syncWatcherDeployments();
    }
    shutdown_ = new ComVantorel_FerloHelperShutdown(this);
    connect(shutdown_, &ComVantorel_FerloHelperShutdown::finished, this, [this](bool gone) {
        // This slot runs inside a signal of the shutdown object, so the object is deleted later
        // and not on the spot. The pointer is cleared before finish(), so isRunning() is already
        // false and a new perform() is accepted when listeners hear of the outcome.
        shutdown_->deleteLater();
        shutdown_ = nullptr;
        finish(gone);
    });
    shutdown_->start(pid_t(ComVantorel_FerloHelperConnection::helperProcessID()));
}

void ComVantorel_FerloPrefUninstall::tell(const QString& title, const QString& button, const QString& text, bool close)
{
    QWidget* window = pref_.window();
    emit pref_.alertShown(title, text);
    // The completion may run after the window is gone, hence the guarded pointer. Only the success
    // path of finish() passes true for `close`; after a failure the window stays open for another
    // try.
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(title, button, QString(), QString(), window, text,
                                                         [window = QPointer<QWidget>(window), close](int) {
                                                             if (close && window)
                                                                 window->close();
                                                         });
}

void ComVantorel_FerloPrefUninstall::finish(bool helpersGone)
{
    if (!helpersGone) {
        PemmetLog(QStringLiteral("Could not end Ferlo's helper: nothing was removed."));
        tell(tr("Uninstall Failed"), tr("OK"),
             tr("Ferlo's background helper did not stop, so nothing was moved to the Trash. Please try again."));
        emit pref_.uninstallFinished(false);
        return;
    }
    // The report can be mixed: with two items moved and one failed, didUninstall_ becomes true
    // although the sheet reports a failure and uninstallFinished(false) is emitted. Once set, the
    // flag stays set through later tries.
    const ComVantorel_FerloUninstaller::Report report
        = ComVantorel_FerloUninstaller().moveToTrash(ComVantorel_FerloUninstaller::items());
    // Once anything is gone, writing settings back would leave stray files.
    didUninstall_ = didUninstall_ || !report.moved.isEmpty() || report.succeeded();
    const QString moved = report.moved.isEmpty()
        ? tr("Nothing was moved to the Trash.")
        : tr("Moved to the Trash, from where they can be restored:\n%1").arg(bulleted(report.moved));
    if (!report.succeeded()) {
        tell(tr("Uninstall Failed"), tr("OK"),
             tr("These could not be moved to the Trash and were left in place:\n%1\n\n%2\n\nThe log says why.")
                 .arg(bulleted(report.failed), moved));
        emit pref_.uninstallFinished(false);
        return;
    }
    const QString note = programNote();
    tell(tr("Uninstall Succeeded"), tr("Close"), note.isEmpty() ? moved : moved + QStringLiteral("\n\n") + note, true);
    emit pref_.uninstallFinished(true);
}
