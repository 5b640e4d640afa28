#pragma once

#include "pane/lists/FolderListController.h"
#include "pane/shell/FolderListAccess.h"

// The pane controller's access to the watched folders once the folder list
// runs: the list's order and selection, and writing it when a folder changed.
class ComVantorel_FerloControllerFolderListAccess final : public ComVantorel_FerloFolderListAccess {
public:
    explicit ComVantorel_FerloControllerFolderListAccess(ComVantorel_FerloFolderListController& controller)
        : controller_(controller)
    {
    }

    QList<FolderPtr> folders() const override;
    FolderPtr currentFolder() const override { return controller_.currentFolder(); }
    bool selectFolderWithIdentifier(const QString& identifier) override;
    bool writeFoldersIfDirty() override;

private:
    ComVantorel_FerloFolderListController& controller_;
};
