#pragma once

#include "pane/shell/FolderListAccess.h"

// The watched folders as stored under "SourceDirectories", for a pane whose
// folder list controller is not set: the order of the list, the first folder
// selected.
class ComVantorel_FerloStoredFolderList final : public ComVantorel_FerloFolderListAccess {
public:
    explicit ComVantorel_FerloStoredFolderList(QList<FolderPtr> folders);
    // Reads "SourceDirectories".
    static std::shared_ptr<ComVantorel_FerloStoredFolderList> load();

    QList<FolderPtr> folders() const override { return folders_; }
    FolderPtr currentFolder() const override { return current_; }
    bool selectFolderWithIdentifier(const QString& identifier) override;
    bool writeFoldersIfDirty() override;

private:
    QList<FolderPtr> folders_;
    FolderPtr current_;
};
