#pragma once

#include "model/files/Folder.h"

#include <QList>
#include <QString>

// What the pane controller needs from the folder list that owns the watched
// folders: their order, the selected one, and writing the list back. The
// folder list controller implements it; until one is set the pane keeps the
// stored list itself (ComVantorel_FerloStoredFolderList).
class ComVantorel_FerloFolderListAccess {
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;

    virtual ~ComVantorel_FerloFolderListAccess() = default;

    // The watched folders in the order the user sees them.
    virtual QList<FolderPtr> folders() const = 0;
    // The selected folder, none when the list is empty.
    virtual FolderPtr currentFolder() const = 0;
    // Selects the folder with that identifier; false when none has it.
    virtual bool selectFolderWithIdentifier(const QString& identifier) = 0;
    // Writes the list to "SourceDirectories" when any folder changed since
    // the last write; false when that write failed.
    virtual bool writeFoldersIfDirty() = 0;
};
