/*
 * Builds the menu once, then keeps its state current while it is open. Opening refreshes the items
 * and starts the timer, each tick refreshes them again, and closing stops it. The folder, the
 * preference and the modifier keys are read through stored functions at each refresh, so no folder
 * is held between calls. Choosing the polling item just emits toggleFolderPolling(); the receiver
 * has to change the folder.
 */
#include "pane/lists/FolderContextMenu.h"

#include "model/files/Common.h"
#include "platform/ipc/FileManagerWindow.h"
#include "platform/ui/ToolTipMenu.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QUrl>

ComVantorel_FerloFolderContextMenu::ComVantorel_FerloFolderContextMenu(QMenu* pullDown, FolderSource currentFolder,
                                                                       Flag alwaysShow, QWidget* parent)
    : QObject(parent),
      menu_(new platform::ui::ToolTipMenu(parent)),
      timer_(new QTimer(this)),
      currentFolder_(std::move(currentFolder)),
      alwaysShow_(std::move(alwaysShow)),
      modifiers_(&QGuiApplication::queryKeyboardModifiers)
{
    menu_->setObjectName(QStringLiteral("FolderContextMenu"));
    // There is no Finder here: the desktop's file manager shows the folder.
    revealAction_ = menu_->addAction(tr("Show in File Manager"), this, [this] {
        // Asks for the folder when the item is chosen, as the current one may have changed since
        // the menu was built.
        if (const FolderPtr folder = currentFolder_(); folder && !folder->path().isEmpty())
            revealInFileManager(folder->path());
    });
    menu_->addSeparator();
    // Shares the action objects that exist now; actions added to the pull-down later do not appear
    // here.
    menu_->addActions(pullDown->actions());
    menu_->addSeparator();
    runPeriodicallyAction_ = menu_->addAction(tr("Run Periodically"), this,
                                              &ComVantorel_FerloFolderContextMenu::toggleFolderPolling);
    runPeriodicallyAction_->setCheckable(true);
    runPeriodicallyAction_->setToolTip(tr("Also looks at the folder at regular times, for folders whose changes "
                                          "are not reported (network shares)."));
    // Hidden until the first refresh decides.
    runPeriodicallyAction_->setVisible(false);
    timer_->setInterval(refreshIntervalMs);
    connect(timer_, &QTimer::timeout, this, &ComVantorel_FerloFolderContextMenu::updateContextualMenu);
    connect(menu_, &QMenu::aboutToShow, this, &ComVantorel_FerloFolderContextMenu::menuWillOpen);
    connect(menu_, &QMenu::aboutToHide, this, &ComVantorel_FerloFolderContextMenu::menuDidClose);
}

bool ComVantorel_FerloFolderContextMenu::isRefreshing() const
{
    return timer_->isActive();
}

void ComVantorel_FerloFolderContextMenu::menuWillOpen()
{
    // The first tick comes only after a full interval, so the items are set before the menu
    // appears.
    updateContextualMenu();
    timer_->start();
}

void ComVantorel_FerloFolderContextMenu::menuDidClose()
{
    timer_->stop();
}

void ComVantorel_FerloFolderContextMenu::updateContextualMenu()
{
    const FolderPtr folder = currentFolder_();
    // The default source queries the real state of the keyboard, so a key change shows even if no
    // key event reached the application.
    runPeriodicallyAction_->setVisible(alwaysShow_() || modifiers_().testFlag(Qt::AltModifier));
    runPeriodicallyAction_->setEnabled(folder != nullptr);
    // setChecked() does not emit triggered(), so a refresh cannot set off toggleFolderPolling().
    // Without a folder the item is unticked and disabled.
    runPeriodicallyAction_->setChecked(folder && folder->needsPolling());
    revealAction_->setEnabled(folder && !folder->path().isEmpty());
}

void ComVantorel_FerloFolderContextMenu::revealInFileManager(const QString& path)
{
    // Without a file manager that can select an item, the folder that holds
    // it is opened instead.
    using platform::FileManagerWindow;
    const QDBusConnection bus = ComVantorel_FerloCommon::busConnection();
    if (!FileManagerWindow::isAvailable(bus)) {
        // For /a/b this opens /a.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        return;
    }
    // send() does not wait for an answer, so a slow file manager cannot block the pane and a
    // failure goes unnoticed here.
    bus.send(FileManagerWindow::showItemsCall({path}));
}
