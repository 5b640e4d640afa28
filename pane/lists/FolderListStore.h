#pragma once

#include "pane/lists/FolderListControllerDelegate.h"
#include "pane/lists/ListsPane.h"

#include <QString>

#include <functional>

// Makes every change of the folder list durable: the list is written to
// "SourceDirectories" at once, a new folder gets a blank rule set, a removed
// folder loses its rule set, its database and its deployment for good, and
// a replaced folder hands its rules to its successor. Pausing and periodic
// runs are folder flags, written with the list.
class ComVantorel_FerloFolderListStore final : public ComVantorel_FerloFolderListControllerDelegate {
public:
    static inline const QString removeWarning = QStringLiteral(
        "Do you really want to remove folder \"%1\" and all its rules from Ferlo? This operation cannot be undone.");

    explicit ComVantorel_FerloFolderListStore(ComVantorel_FerloListsPane& pane) : pane_(pane) {}

    void didAddFolder(Controller& controller, const FolderPtr& folder) override;
    void didRemoveFolder(Controller& controller, const FolderPtr& folder) override;
    void didReplaceFolder(Controller& controller, const FolderPtr& oldFolder, const FolderPtr& newFolder) override;
    QString deleteFolderWarningMessageForFolder(Controller& controller, const FolderPtr& folder) override;
    void didUpdateFolderList(Controller& controller) override;
    std::vector<FolderPtr> quickFoldersListNeedsUpdate(Controller& controller) override;

    // The current folder's flags, flipped and saved.
    void toggleFolderPause(Controller& controller);
    void toggleFolderPolling(Controller& controller);
    // Called after the stored list or a rule set changed (the remove button, ...).
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    static bool writeFolders(const Controller& controller);

private:
    // Flags are folder properties: the change is written with the list and deployed.
    void changeCurrentFolder(Controller& controller, const std::function<void(ComVantorel_FerloFolder&)>& change);
    void changed()
    {
        if (changed_)
            changed_();
    }

    ComVantorel_FerloListsPane& pane_;
    std::function<void()> changed_;
};
