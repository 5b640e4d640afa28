/*
 * Turns edits of the controller's folder list into stored state. The did... handlers first save
 * the list as the controller now holds it, so the controller must have made its change before
 * calling. They then adjust the rule sets and deployments of the folders concerned and report
 * through changed(). The two flag toggles share one path, which edits the current folder object
 * itself before anything is redrawn or saved. The quick list and the warning text only answer
 * questions and store nothing.
 */
#include "pane/lists/FolderListStore.h"

#include "model/files/Common.h"
#include "model/files/ChromeDownloadFolder.h"
#include "model/files/FirefoxDownloadFolder.h"
#include "model/files/MailDownloadFolder.h"
#include "model/files/OperaDownloadFolder.h"
#include "model/files/SafariDownloadFolder.h"
#include "model/files/SavedSearchesFolder.h"
#include "model/files/TransmissionDownloadFolder.h"
#include "model/files/uTorrentDownloadFolder.h"
#include "model/rules/RuleSet.h"
#include "pane/lists/FolderListController.h"
#include "pemmet/Logging.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <unistd.h>

// Saves the list as a whole, in the controller's order, so a removed folder disappears simply by
// being absent. A failure is logged and returned as false.
bool ComVantorel_FerloFolderListStore::writeFolders(const Controller& controller)
{
    platform::Array folders;
    for (const FolderPtr& folder : controller.folderList())
        folders.append(platform::Value(folder));
    const bool written = ComVantorel_FerloCommon::writeSourceFolders(folders);
    if (!written)
        PemmetLog(QStringLiteral("Could not write the list of watched folders."));
    return written;
}

ComVantorel_FerloFolderListStore::ComVantorel_FerloFolderListStore(ComVantorel_FerloListsPane& pane)
    : pane_(pane), accessCheck_([](const QString& path) {
          // errno means something only after a failed call, so a readable path answers 0
          // explicitly.
          return ::access(QFile::encodeName(path).constData(), R_OK) == 0 ? 0 : errno;
      })
{
}

void ComVantorel_FerloFolderListStore::didAddFolder(Controller& controller, const FolderPtr& folder)
{
    writeFolders(controller);
    ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
    pane_.validateDeploymentForFolder(folder);
    changed();
    // Comes last because it may put a question to the user: none of the steps above waits for the
    // answer.
    offerPrivacyHelp(folder);
}

void ComVantorel_FerloFolderListStore::offerPrivacyHelp(const FolderPtr& folder)
{
    // An empty path never reaches the check. EACCES, an ordinary missing permission, and ENOENT, a
    // path that does not exist, both end here without a question.
    if (folder->path().isEmpty() || accessCheck_(folder->path()) != EPERM)
        return;
    pane_.askUser(privacyTitle(), privacyText(), tr("View Instructions"), tr("Cancel"), [](bool view) {
        if (view)
            QDesktopServices::openUrl(QUrl(privacyHelpAddress));
    });
}

void ComVantorel_FerloFolderListStore::didRemoveFolder(Controller& controller, const FolderPtr& folder)
{
    writeFolders(controller);
    pane_.removeDeploymentForFolder(folder);
    ComVantorel_FerloRuleSet::deleteRuleSetForFolder(folder);
    const QString database = ComVantorel_FerloCommon::dbPathForFolder(*folder);
    if (!database.isEmpty())
        QFile::remove(database);
    changed();
}

void ComVantorel_FerloFolderListStore::didReplaceFolder(Controller& controller, const FolderPtr& oldFolder,
                                                        const FolderPtr& newFolder)
{
    writeFolders(controller);
    // The rules are handed over by this call; treating the replacement as a removal and an
    // addition would delete the old rule set and generate a new one.
    ComVantorel_FerloRuleSet::changeRuleSetForFolder(oldFolder, newFolder);
    pane_.removeDeploymentForFolder(oldFolder);
    pane_.validateDeploymentForFolder(newFolder);
    changed();
}

QString ComVantorel_FerloFolderListStore::deleteFolderWarningMessageForFolder(Controller&, const FolderPtr& folder)
{
    return removeWarning().arg(folder->displayName());
}

void ComVantorel_FerloFolderListStore::didUpdateFolderList(Controller& controller)
{
    writeFolders(controller);
    pane_.validateAllDeployments();
    changed();
}

std::vector<ComVantorel_FerloFolderListStore::FolderPtr>
ComVantorel_FerloFolderListStore::quickFoldersListNeedsUpdate(Controller&)
{
    const FolderPtr candidates[] = {
        ComVantorel_FerloFolder::safariDownloadFolder(),       ComVantorel_FerloFolder::mailDownloadFolder(),
        ComVantorel_FerloFolder::firefoxDownloadFolder(),      ComVantorel_FerloFolder::operaDownloadFolder(),
        ComVantorel_FerloFolder::transmissionDownloadFolder(), ComVantorel_FerloFolder::uTorrentDownloadFolder(),
        ComVantorel_FerloFolder::chromeDownloadFolder(),       ComVantorel_FerloFolder::savedSearchesFolder(),
    };
    std::vector<FolderPtr> folders;
    // Null candidates are left out and the others keep the order above: if only mail and Chrome
    // are there, the answer is mail, then Chrome. With none, it is empty.
    for (const FolderPtr& folder : candidates)
        if (folder)
            folders.push_back(folder);
    return folders;
}

void ComVantorel_FerloFolderListStore::toggleFolderPause(Controller& controller)
{
    changeCurrentFolder(controller, [](ComVantorel_FerloFolder& folder) { folder.setPaused(!folder.isPaused()); });
}

void ComVantorel_FerloFolderListStore::toggleFolderPolling(Controller& controller)
{
    changeCurrentFolder(controller,
                        [](ComVantorel_FerloFolder& folder) { folder.setNeedsPolling(!folder.needsPolling()); });
}

void ComVantorel_FerloFolderListStore::changeCurrentFolder(Controller& controller,
                                                           const std::function<void(ComVantorel_FerloFolder&)>& change)
{
    const FolderPtr folder = controller.currentFolder();
    if (!folder)
        return;
    // The flag changes first, so that the redraw, the written list and the deployment check below
    // all work from the new value.
    change(*folder);
    controller.invalidateFolder(folder.get());
    writeFolders(controller);
    pane_.validateDeploymentForFolder(folder);
    pane_.syncSettings();
    changed();
}
