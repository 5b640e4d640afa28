#pragma once

#include "model/files/Folder.h"

#include <QString>

#include <vector>

class ComVantorel_FerloFolderListController;

// Receives every change of the folder list, so that it can be made durable
// (the stored list, rule sets, databases, what the helper schedules). Every
// method has a default that does nothing and lets the change proceed.
class ComVantorel_FerloFolderListControllerDelegate {
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;
    using Controller = ComVantorel_FerloFolderListController;

    virtual ~ComVantorel_FerloFolderListControllerDelegate() = default;

    // false refuses the folder (it is then only selected, if listed).
    virtual bool willAddFolder(Controller&, const FolderPtr&) { return true; }
    virtual void didAddFolder(Controller&, const FolderPtr&) {}
    virtual void didRemoveFolder(Controller&, const FolderPtr&) {}
    virtual void didReplaceFolder(Controller&, const FolderPtr& /*oldFolder*/, const FolderPtr& /*newFolder*/) {}
    // The confirmation text shown before removing; empty removes without asking.
    virtual QString deleteFolderWarningMessageForFolder(Controller&, const FolderPtr&) { return {}; }
    // After the order of the list changed.
    virtual void didUpdateFolderList(Controller&) {}
    // Asked once, the first time the add-folder panel offers quick folders.
    virtual std::vector<FolderPtr> quickFoldersListNeedsUpdate(Controller&) { return {}; }
};
