/*
 * Hosts the sweep tabs in one window and keeps sweeperControllers_ in step with the tab view's
 * items, so that one index serves both. A tab ends through its controller's endPanel, which calls
 * back into closeTabForController; the last one to go closes the window and informs the delegate.
 * Closing the window by hand takes the same path for every open tab.
 */
#include "helper/sweep/FerloSweeperWindowController.h"

#include "helper/sweep/FerloSweeperWindow.h"
#include "helper/sweep/FerloSweeperWindowControllerDelegate.h"
#include "helper/tabbar/FerloTabView.h"
#include "helper/tabbar/FerloTabViewItem.h"
#include "helper/tabbar/PSMTabBarControl.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

FerloSweeperWindowController::FerloSweeperWindowController(FerloSweeperWindowControllerDelegate* delegate,
                                                           QObject* parent)
    : QObject(parent), delegate_(delegate)
{
    windowDidLoad();
}

FerloSweeperWindowController::~FerloSweeperWindowController()
{
    // The window has no parent and must be deleted here; the QPointer is null if it is already
    // gone.
    if (window_) {
        window_->hide();
        delete window_;
    }
}

QWidget* FerloSweeperWindowController::window() const
{
    return window_;
}

void FerloSweeperWindowController::windowDidLoad()
{
    window_ = new FerloSweeperWindow;
    window_->setWindowTitle(tr("App Sweep"));
    window_->setWindowIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
    window_->resize(560, 420);
    tabBar_ = new PSMTabBarControl(window_);
    tabView_ = new FerloTabView(window_);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabBar_);
    layout->addWidget(tabView_, 1);
    tabBar_->setTabView(tabView_);
    tabBar_->setStyleNamed(QStringLiteral("Unified"));
    tabBar_->setShowAddTabButton(false);
    tabBar_->setAllowsDragBetweenWindows(false);
    tabBar_->setHideForSingleTab(true);
    tabBar_->setHasCloseButtons(false);
    tabBar_->setCellOptimumWidth(150);
    connect(window_, &FerloSweeperWindow::windowCloseRequested, this, &FerloSweeperWindowController::keepAllOpenTabs);
    // Centres the window by subtracting its own middle: with 1920 by 1080 available from the
    // origin, (959, 539) less (279, 209) puts the corner at (680, 330).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - window_->rect().center());
}

FerloSweeperController* FerloSweeperWindowController::addTabForUninstalledFile(
    const QString& file, const QString& displayName, const QIcon& icon, const QList<FerloAppSweepEntryPtr>& entries,
    const QString& user, FerloSweeperController::CompletionHandler completionHandler)
{
    auto* controller = new FerloSweeperController(this, file, displayName, icon, entries, user,
                                                  std::move(completionHandler));
    controller->setParent(this);
    QWidget* page = controller->view();
    // Building the page may already have ended the controller. It was not in the list yet, so
    // closeTabForController ignored it, and it is disposed of here.
    if (!page || controller->hasEnded()) {
        controller->deleteLater();
        return nullptr;
    }
    // Controller and tab item are added together, as closeTabForController looks up one and
    // removes both by the same index.
    sweeperControllers_.append(controller);
    const QString label = displayName.isEmpty() ? QFileInfo(file).completeBaseName() : displayName;
    tabView_->addTabViewItem(new FerloTabViewItem(label, page, controller));
    if (!window_->isVisible())
        window_->show();
    return controller;
}

void FerloSweeperWindowController::closeTabForController(FerloSweeperController* controller)
{
    const qsizetype index = sweeperControllers_.indexOf(controller);
    if (index < 0)
        return;
    tabView_->removeTabViewItem(tabView_->tabViewItemAtIndex(index));
    sweeperControllers_.removeAt(index);
    // Deletion is deferred because this is called from within the controller's own endPanel, which
    // has yet to call the handler.
    controller->deleteLater();
    if (sweeperControllers_.isEmpty())
        close();
}

void FerloSweeperWindowController::keepAllOpenTabs()
{
    // A copy, since each endPanel removes its controller from sweeperControllers_ during the loop.
    const QList<FerloSweeperController*> open = sweeperControllers_;
    for (FerloSweeperController* controller : open)
        controller->endPanel(FerloSweeperController::EndChoice::KeepAll);
}

void FerloSweeperWindowController::close()
{
    // Lets the delegate be told only once.
    if (closed_)
        return;
    closed_ = true;
    if (window_)
        window_->hide();
    // Comes last, so that nothing in this method touches the object after the delegate has
    // reacted.
    if (delegate_)
        delegate_->sweeperWindowDidFinish(this);
}
