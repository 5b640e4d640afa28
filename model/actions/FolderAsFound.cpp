/*
 * Keeps a path read once beside the folder it belongs to: the display path is worked out from that
 * stored path, while name and icon are asked of the folder at each call.
 */
#include "model/actions/FolderAsFound.h"

#include "model/files/Folder.h"

#include "pemmet/ThreadSafeManager.h"

// The folder must not be null: displayName() and icon() dereference it unchecked.
ComVantorel_FerloFolderAsFound::ComVantorel_FerloFolderAsFound(std::shared_ptr<ComVantorel_FerloFolder> folder,
                                                               QString path)
    : folder_(std::move(folder)), path_(std::move(path))
{
}

QString ComVantorel_FerloFolderAsFound::displayName() const
{
    return folder_->displayName();
}

QString ComVantorel_FerloFolderAsFound::icon() const
{
    return folder_->icon();
}

QString ComVantorel_FerloFolderAsFound::displayPath() const
{
    return pemmetThreadSafeManager().pemmetDisplayPathForPath(path_);
}
