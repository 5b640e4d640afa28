/*
 * Holds the folders read from the stored list and a current one among them, null when the list is
 * empty. Selecting only moves current_; writing hands over the full list.
 */
#include "pane/shell/StoredFolderList.h"

#include "model/files/Common.h"

// current_ reads the member, not the moved-from parameter; this relies on folders_ being declared
// first.
ComVantorel_FerloStoredFolderList::ComVantorel_FerloStoredFolderList(QList<FolderPtr> folders)
    : folders_(std::move(folders)), current_(folders_.isEmpty() ? nullptr : folders_.first())
{
}

std::shared_ptr<ComVantorel_FerloStoredFolderList> ComVantorel_FerloStoredFolderList::load()
{
    QList<FolderPtr> folders;
    for (const platform::Value& item : ComVantorel_FerloCommon::sourceFolders()) {
        if (auto folder = item.as<ComVantorel_FerloFolder>())
            folders.append(std::move(folder));
    }
    return std::make_shared<ComVantorel_FerloStoredFolderList>(std::move(folders));
}

bool ComVantorel_FerloStoredFolderList::selectFolderWithIdentifier(const QString& identifier)
{
    for (const FolderPtr& folder : folders_) {
        if (folder->identifier() == identifier) {
            current_ = folder;
            return true;
        }
    }
    return false;
}

bool ComVantorel_FerloStoredFolderList::writeFoldersIfDirty()
{
    bool dirty = false;
    platform::Array list;
    // Every folder is collected, dirty or not, since one changed folder means the whole list is
    // written.
    for (const FolderPtr& folder : folders_) {
        dirty = dirty || folder->isDirty();
        list.append(folder);
    }
    return !dirty || ComVantorel_FerloCommon::writeSourceFolders(list);
}
