/*
 * Builds a tab widget with three pages and keeps it behind guarded pointers, so it may die with
 * this object or with a host that has reparented it. Each page carries its identifier as its
 * object name, and selection, the current-tab query and the switcher's callback all work with
 * those names. The switcher's callback leads to refresh(), which updates the page and then emits
 * willShowTab() on the pane. An event filter on the widget tells the pane when its window loses
 * activation.
 */
#include "pane/shell/PrefTabs.h"

#include "model/files/Common.h"
#include "pane/shell/InfoTab.h"
#include "pane/shell/Pref.h"
#include "pane/shell/TrashTab.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/ui/DesktopMotionSource.h"
#include "platform/ui/TabSwitcher.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

using Pref = ComVantorel_FerloPref;

// The guarded pointer reads null once the widget is destroyed elsewhere. A widget with a parent is
// left to that parent, since deleting it here would take it from a host still showing it.
ComVantorel_FerloPrefTabs::~ComVantorel_FerloPrefTabs()
{
    if (tabs_ && !tabs_->parent())
        delete tabs_;
}

void ComVantorel_FerloPrefTabs::make()
{
    if (tabs_)
        return;
    tabs_ = new QTabWidget();
    tabs_->setObjectName(QStringLiteral("FerloPaneTabs"));
    tabs_->setAccessibleName(tr("Ferlo settings"));
    tabs_->setDocumentMode(true);
    foldersTab_ = new QWidget();
    foldersTab_->setObjectName(Pref::foldersTabIdentifier);
    // The folder list replaces this label (object name "FoldersPlaceholder").
    auto* placeholder = new QLabel(tr("Watched folders and their rules appear here."));
    placeholder->setObjectName(QStringLiteral("FoldersPlaceholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setEnabled(false);
    (new QVBoxLayout(foldersTab_))->addWidget(placeholder);
    trashTab_ = new ComVantorel_FerloTrashTab(pref_);
    trashTab_->setObjectName(Pref::trashTabIdentifier);
    infoTab_ = new ComVantorel_FerloInfoTab(pref_);
    infoTab_->setObjectName(Pref::infoTabIdentifier);
    // Each addTab() call below hands its page to the container, so deleting the container deletes
    // the pages and clears their guarded pointers. The style's standard icon stands in where the
    // icon theme lacks the named one.
    QStyle* style = tabs_->style();
    tabs_->addTab(foldersTab_, QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon)),
                  tr("Folders"));
    tabs_->addTab(trashTab_, QIcon::fromTheme(QStringLiteral("user-trash"), style->standardIcon(QStyle::SP_TrashIcon)),
                  tr("Trash"));
    tabs_->addTab(infoTab_,
                  QIcon::fromTheme(QStringLiteral("help-about"), style->standardIcon(QStyle::SP_MessageBoxInformation)),
                  tr("Info"));
    auto* switcher
        = new ComVantorel_FerloTabSwitcher(tabs_, [this](const QString& identifier) { refresh(identifier); });
    switcher->setMotionSetting(&motion_);
    tabs_->installEventFilter(this);
    followDesktopMotion();
}

// The preference holds until the portal answers, and stays where there is
// none or it does not know the desktop's keys; nothing waits for it.
void ComVantorel_FerloPrefTabs::followDesktopMotion()
{
    const platform::Value reduce = pref_.domain().value(Pref::reduceMotionKey);
    // A value that is not a number leaves motion unreduced, whatever toBool() would make of it.
    motion_.setReduced(reduce.isNumber() && reduce.toBool());
    auto* source = new platform::ui::DesktopMotionSource(ComVantorel_FerloCommon::busConnection(), &motion_, this);
    source->start();
}

QString ComVantorel_FerloPrefTabs::currentIdentifier() const
{
    return tabs_ && tabs_->currentWidget() ? tabs_->currentWidget()->objectName() : QString();
}

bool ComVantorel_FerloPrefTabs::select(const QString& identifier)
{
    if (!tabs_)
        return false;
    // An unknown identifier leaves the shown tab as it is and yields false, so a caller can tell
    // it from a successful switch.
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->widget(i)->objectName() == identifier) {
            tabs_->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void ComVantorel_FerloPrefTabs::refresh(const QString& identifier)
{
    if (identifier == Pref::trashTabIdentifier)
        pref_.updateTrashUI();
    else if (identifier == Pref::infoTabIdentifier && infoTab_)
        infoTab_->refresh();
    // Emitted for every identifier, including the folders page that has nothing to refresh here,
    // and last, so directly connected slots run after the refresh.
    emit pref_.willShowTab(identifier);
}

bool ComVantorel_FerloPrefTabs::eventFilter(QObject* watched, QEvent* event)
{
    // The tab widget's own destruction passes events through here, when it
    // is a tab widget no longer: it is looked at as one only while it is one.
    if (event->type() != QEvent::ActivationChange)
        return QObject::eventFilter(watched, event);
    // Qt sends this event for gaining and losing activation alike; only the loss is passed on. The
    // event itself is not consumed.
    if (auto* tabs = qobject_cast<QTabWidget*>(watched); tabs && tabs == tabs_ && !tabs->isActiveWindow())
        pref_.windowDidResignKey();
    return QObject::eventFilter(watched, event);
}
