/*
 * Passes each request to the live folder list controller and keeps no copy, so answers reflect the
 * list at the time of the call.
 */
#include "pane/lists/ControllerFolderListAccess.h"

#include "pane/lists/FolderListStore.h"

QList<ComVantorel_FerloControllerFolderListAccess::FolderPtr> ComVantorel_FerloControllerFolderListAccess::folders() const
{
    return QList<FolderPtr>(controller_.folderList().begin(), controller_.folderList().end());
}

bool ComVantorel_FerloControllerFolderListAccess::selectFolderWithIdentifier(const QString& identifier)
{
    for (const FolderPtr& folder : controller_.folderList())
        if (folder->identifier() == identifier) {
            // The first match wins, and returning at once means the loop does not go on after the
            // selection changes.
            controller_.setCurrentFolder(folder);
            return true;
        }
    return false;
}

bool ComVantorel_FerloControllerFolderListAccess::writeFoldersIfDirty()
{
    const auto& folders = controller_.folderList();
    const bool dirty = std::any_of(folders.begin(), folders.end(), [](const FolderPtr& folder) { return folder->isDirty(); });
    // One dirty folder causes a write. With none, the write is skipped and the answer is true.
    return !dirty || ComVantorel_FerloFolderListStore::writeFolders(controller_);
}
