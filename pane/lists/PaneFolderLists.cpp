/*
 * Builds the folder and rule lists inside the pane's folders page and connects them to the pane
 * controller in both directions. Stored folders go into the list controller first, then selections
 * flow back to the pane while the pane's tab, window and workspace signals drive the tab. Rule
 * sync is set up after the folders are in place, because it starts by watching the listed ones.
 * Run announcements from the bus end up in the rule controller.
 */
#include "pane/lists/PaneFolderLists.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "pane/lists/ControllerFolderListAccess.h"
#include "pane/lists/FoldersTab.h"
#include "pane/lists/PrefListsPane.h"
#include "pane/lists/RuleSyncController.h"
#include "pane/shell/Pref.h"
#include "platform/ipc/DBusNotificationRelay.h"
#include "platform/ui/MessageBoxAlertService.h"

#include <QDBusConnection>
#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <QPointer>

ComVantorel_FerloPaneFolderLists* ComVantorel_FerloPaneFolderLists::install(ComVantorel_FerloPref& pref)
{
    // The pane controller becomes the QObject parent and deletes the object, so a caller may
    // ignore the returned pointer.
    return new ComVantorel_FerloPaneFolderLists(pref);
}

ComVantorel_FerloPaneFolderLists::ComVantorel_FerloPaneFolderLists(ComVantorel_FerloPref& pref)
    : QObject(&pref), pane_(std::make_unique<ComVantorel_FerloPrefListsPane>(pref))
{
    // Called for its effect alone, before the page is requested; the returned widget is not
    // needed.
    pref.mainView();
    QWidget* page = pref.foldersTab();
    // A page without the placeholder is fine, since deleting null does nothing.
    delete page->findChild<QWidget*>(QStringLiteral("FoldersPlaceholder"));
    tab_ = new ComVantorel_FerloFoldersTab(*pane_, page);
    page->layout()->setContentsMargins(0, 0, 0, 0);
    page->layout()->addWidget(tab_);

    ComVantorel_FerloFolderListController& folders = tab_->folders();
    adoptStoredFolders(pref);
    // Folders the pane could not read at first (a damaged settings file)
    // arrive once the file reads again.
    connect(&pref, &ComVantorel_FerloPref::storedFoldersRead, this, [this, &pref] {
        adoptStoredFolders(pref);
        ruleSync_->watchAllSyncingFolders();
    });
    connect(&folders, &ComVantorel_FerloFolderListController::folderSelected, &pref,
            [&pref](const ComVantorel_FerloFolder::Ptr& folder) { pref.folderSelected(folder); });
    // The selection made while adopting the folders came before the connection above, so it is
    // handed over once by hand.
    pref.folderSelected(folders.currentFolder());
    connect(&pref, &ComVantorel_FerloPref::willShowTab, tab_, [tab = tab_](const QString& identifier) {
        if (identifier == ComVantorel_FerloPref::foldersTabIdentifier)
            tab->updateControls();
    });
    connect(&pref, &ComVantorel_FerloPref::windowResignedKey, tab_, &ComVantorel_FerloFoldersTab::endRuleNameEditing);
    connect(&pref, &ComVantorel_FerloPref::workspaceChanged, tab_, &ComVantorel_FerloFoldersTab::validateAllRules);
    // Opened rules files arrive at the end of the folder the user picked.
    pref.setRulesFileImporter([tab = QPointer(tab_)](const QString& path, const ComVantorel_FerloFolder::Ptr& folder) {
        return tab && tab->exchange().importRulesFromFile(path, folder, -1);
    });
    pref.setSampleRulesLoader([tab = QPointer(tab_)] { return tab && tab->loadSampleRules(); });
    installRuleSync(pref);
    // The helper announces the end of every run, whichever folder it was.
    using Announcements = ComVantorel_FerloHelper::Announcements;
    platform::DBusNotificationRelay::listen(ComVantorel_FerloCommon::busConnection(),
                                            ComVantorel_FerloCommon::helperObjectPath, Announcements::interface,
                                            Announcements::folderRunCompleted, this,
                                            &ComVantorel_FerloPaneFolderLists::runCompleted);
}

void ComVantorel_FerloPaneFolderLists::adoptStoredFolders(ComVantorel_FerloPref& pref)
{
    ComVantorel_FerloFolderListController& folders = tab_->folders();
    // Both values are read before the controller changes, because on a repeat call the pane
    // already holds an access onto this same controller.
    const auto stored = pref.folderList().folders();
    const auto current = pref.folderList().currentFolder();
    folders.setFolderList({stored.begin(), stored.end()});
    // Set after the list, so that the selected folder is already among the listed ones.
    folders.setCurrentFolder(current);
    tab_->revealCurrentFolder();
    pref.setFolderListAccess(std::make_shared<ComVantorel_FerloControllerFolderListAccess>(folders));
}

void ComVantorel_FerloPaneFolderLists::installRuleSync(ComVantorel_FerloPref& pref)
{
    messageBoxes_ = std::make_unique<platform::ui::MessageBoxAlertService>();
    // The window is looked up each time it is asked for, not captured now, and is null while the
    // pane has no tab view.
    ruleSync_ = new ComVantorel_FerloRuleSyncController(
        *tab_, *messageBoxes_, [&pref] { return pref.tabView() ? pref.tabView()->window() : nullptr; }, this);
    ruleSync_->watchAllSyncingFolders();
    if (QMenu* menu = tab_->folderActionsButton()->menu()) {
        QAction* action = menu->addAction(tr("Sync Rules…"), ruleSync_,
                                          &ComVantorel_FerloRuleSyncController::showSyncOptions);
        action->setObjectName(QStringLiteral("SyncRulesAction"));
        // The selection can change between openings, so the action is enabled or disabled each
        // time the menu is about to show.
        connect(menu, &QMenu::aboutToShow, action,
                [action, tab = tab_] { action->setEnabled(bool(tab->folders().currentFolder())); });
    }
    // A row's sync button opens the same sheet, for its row.
    connect(&tab_->folders(), &ComVantorel_FerloFolderListController::syncOptionsRequested, ruleSync_,
            &ComVantorel_FerloRuleSyncController::showSyncOptions);
    // A removed folder may leave a shared file that no folder uses.
    connect(tab_->folders().model(), &QAbstractItemModel::rowsRemoved, ruleSync_,
            &ComVantorel_FerloRuleSyncController::unwatchUnusedPaths);
}

void ComVantorel_FerloPaneFolderLists::setAlertService(platform::ui::AlertService& alerts)
{
    // Only the target of the alerts changes; messageBoxes_ stays owned here.
    ruleSync_->alerts().setShown(alerts);
}

void ComVantorel_FerloPaneFolderLists::runCompleted(const QString& object)
{
    // Announcements naming another object are ignored. The rule controller is not told which
    // folder ran, as the announcement does not say.
    if (object == ComVantorel_FerloHelper::Announcements::object)
        tab_->rules().watcherTaskDidEnd();
}

// Defined here because the unique_ptr members need complete types to delete, and the header only
// declares them.
ComVantorel_FerloPaneFolderLists::~ComVantorel_FerloPaneFolderLists() = default;
