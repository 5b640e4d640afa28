// The pane controller's help popovers (PrefHelpPopover), its answers to the
// desktop's search and menus, and what it does when the window loses focus.

#include "pane/shell/Pref.h"

#include "pane/shell/PrefHelpPopover.h"

#include "model/files/Common.h"
#include "pemmet/Logging.h"

#include <QDesktopServices>
#include <QUrl>

void ComVantorel_FerloPref::showHelpText(const QString& text, QWidget* view, int edge, const QString& defaultsKey)
{
    if (view)
        showHelpText(text, view->rect(), view, edge, defaultsKey);
}

void ComVantorel_FerloPref::showHelpText(const QString& text, const QRect& rect, QWidget* view, int edge,
                                         const QString& defaultsKey)
{
    helpPopover_->show(text, rect, view, edge, defaultsKey);
}

bool ComVantorel_FerloPref::hasPendingHelpText() const
{
    return helpPopover_->isPending();
}

void ComVantorel_FerloPref::showPendingHelpText()
{
    helpPopover_->showPending();
}

ComVantorel_PemmetHelpTextController* ComVantorel_FerloPref::helpTextController() const
{
    return helpPopover_->controller();
}

void ComVantorel_FerloPref::revealElementForKey(const QString& key)
{
    if (key != foldersTabIdentifier && key != trashTabIdentifier && key != infoTabIdentifier) {
        PemmetLog(QStringLiteral("Unrecognized preference search key."));
        return;
    }
    selectTabWithIdentifier(key);
}

void ComVantorel_FerloPref::showAll()
{
    // The settings host shows this one pane; there is no list of panes to go back to.
    PemmetLog(QStringLiteral("Could not connect to System Preferences to show all."));
}

void ComVantorel_FerloPref::help()
{
    QDesktopServices::openUrl(QUrl(helpPageAddress));
}

void ComVantorel_FerloPref::viewLogs()
{
    const QString log = ComVantorel_FerloCommon::ferloLogFilePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(log)))
        PemmetLog(QStringLiteral("Could not open the log file %1.").arg(log));
}

void ComVantorel_FerloPref::windowDidResignKey()
{
    emit windowResignedKey();
}
