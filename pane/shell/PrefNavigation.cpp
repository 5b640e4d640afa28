// The pane controller's help popovers, its answers to the desktop's search
// and menus, and what it does as tabs are selected or the window loses focus.

#include "platform/ui/HelpTextController.h"
#include "pane/shell/Pref.h"

#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "platform/core/PreferenceDomain.h"

#include <QDesktopServices>
#include <QEvent>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

void ComVantorel_FerloPref::showHelpText(const QString& text, QWidget* view, int edge, const QString& defaultsKey)
{
    if (view)
        showHelpText(text, view->rect(), view, edge, defaultsKey);
}

void ComVantorel_FerloPref::showHelpText(const QString& text, const QRect& rect, QWidget* view, int edge,
                                         const QString& defaultsKey)
{
    if (!view || domain_->boolValue(defaultsKey))
        return;
    const qsizetype separator = text.indexOf(QStringLiteral("\n\n"));
    const QString title = separator < 0 ? QString() : text.left(separator);
    const QString body = separator < 0 ? text : text.mid(separator + 2);
    delete helpTextController_;
    helpTextController_ = new ComVantorel_PemmetHelpTextController(title, body, view);
    connect(helpTextController_, &ComVantorel_PemmetHelpTextController::suppressionChanged, this,
            [this, defaultsKey](bool suppressed) {
                if (suppressed)
                    setPreferenceValue(true, defaultsKey);
            });
    helpTextView_ = view;
    helpTextRect_ = rect;
    helpTextEdge_ = edge;
    if (!helpTextTimer_) {
        helpTextTimer_ = new QTimer(this);
        helpTextTimer_->setSingleShot(true);
        connect(helpTextTimer_, &QTimer::timeout, this, &ComVantorel_FerloPref::showPendingHelpText);
    }
    helpTextTimer_->start(helpTextDelayMs);
}

bool ComVantorel_FerloPref::hasPendingHelpText() const
{
    return helpTextTimer_ && helpTextTimer_->isActive();
}

void ComVantorel_FerloPref::showPendingHelpText()
{
    if (helpTextTimer_)
        helpTextTimer_->stop();
    if (!helpTextController_ || helpTextController_->isVisible())
        return;
    // The control may have gone, or its page been left, during the delay.
    if (!helpTextView_ || !helpTextView_->isVisible()) {
        delete helpTextController_;
        return;
    }
    const auto edge = static_cast<ComVantorel_PemmetHelpTextController::Edge>(std::clamp(helpTextEdge_, 0, 3));
    helpTextController_->showRelativeToRect(helpTextRect_, helpTextView_, edge);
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

void ComVantorel_FerloPref::refreshTab(const QString& identifier)
{
    if (identifier == trashTabIdentifier)
        updateTrashUI();
    else if (identifier == infoTabIdentifier && infoTab_)
        infoTab_->refresh();
    emit willShowTab(identifier);
}

void ComVantorel_FerloPref::windowDidResignKey()
{
    emit windowResignedKey();
}

bool ComVantorel_FerloPref::eventFilter(QObject* watched, QEvent* event)
{
    // The tab widget's own destruction passes events through here, when it
    // is a tab widget no longer: it is looked at as one only while it is one.
    if (event->type() != QEvent::ActivationChange)
        return QObject::eventFilter(watched, event);
    if (auto* tabs = qobject_cast<QTabWidget*>(watched); tabs && tabs == tabs_ && !tabs->isActiveWindow())
        windowDidResignKey();
    return QObject::eventFilter(watched, event);
}
