#pragma once

#include "model/files/Folder.h"
#include "pane/lists/FolderListControllerDelegate.h"
#include "pane/lists/FolderListModel.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Owns the ordered list of watched folders and the selection in it, runs
// the add, replace, reorder and remove flows, and reports every change to
// its delegate. The view shows `model()` with `selectionModel()`; the
// panels and alerts that the flows need come from the widget through the
// two callbacks, so the flows themselves run without a window.
class ComVantorel_FerloFolderListController : public QObject {
    Q_OBJECT
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;
    using Delegate = ComVantorel_FerloFolderListControllerDelegate;
    // Asks the user to confirm a removal ("Remove" / "Cancel"); the answer
    // (true for "Remove") may come later, from a sheet.
    using Confirmation = std::function<void(const QString& title, const QString& text, std::function<void(bool)> answer)>;

    static QString removeFolderTitle() { return tr("Remove Folder"); }

    explicit ComVantorel_FerloFolderListController(QObject* parent = nullptr);

    ComVantorel_FerloFolderListModel* model() { return &model_; }
    QItemSelectionModel* selectionModel() { return &selection_; }

    // Replaces the whole list (once, with the stored folders) and forwards the selection.
    void setFolderList(const std::vector<FolderPtr>& folders);
    const std::vector<FolderPtr>& folderList() const { return model_.folders(); }
    FolderPtr currentFolder() const { return current_.lock(); }
    // The folder of the selected row, if one is selected.
    int selectedRow() const;

    Delegate* delegate() const { return delegate_; }
    void setDelegate(Delegate* delegate) { delegate_ = delegate; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void setConfirmation(Confirmation confirmation) { confirm_ = std::move(confirmation); }

    std::vector<FolderPtr> quickFolders();
    void setQuickFolders(std::vector<FolderPtr> folders) { quickFolders_ = std::move(folders); }

    // Adds the folder at `index` (-1: at the end) unless an equal folder is
    // listed, then makes the listed one current.
    void insertFolder(const FolderPtr& folder, int index);
    void setObjectValue(const FolderPtr& folder) { insertFolder(folder, -1); }
    // The index of a folder chosen in the add panel: after the selected row, or -1.
    int insertionIndexForNewFolder() const;
    // Adds the folder at the path (a smart folder for a saved search).
    bool addFolderAtPath(const QString& path, platform::Error* error);
    void moveFolder(int fromIndex, int toIndex);
    void setCurrentFolder(const FolderPtr& folder);
    // The missing `oldFolder` gives way to the folder at `path`.
    bool replaceFolder(const FolderPtr& oldFolder, const QString& path, platform::Error* error);
    // The remove button and the delete key: asks the delegate's text, confirms, removes.
    void deleteFolder();
    void deleteFolderAlertDidEnd(bool confirmed, const FolderPtr& folder);

    // The row's sync button: selects the row and, when the folder's rules
    // live in a shared file, asks for its sync options (syncOptionsRequested).
    void showSyncOptions(int row);

    void invalidateFolder(const ComVantorel_FerloFolder* folder) { model_.invalidateFolder(folder); }
    void invalidateAllFolders() { model_.invalidateAllFolders(); }
    bool folderNameIsUnique(const ComVantorel_FerloFolder& folder) const { return model_.folderNameIsUnique(folder); }

signals:
    // The selection changed while enabled (the table's own action).
    void folderSelected(ComVantorel_FerloFolder::Ptr folder);
    // The sync options of the current folder are wanted (its sync button).
    void syncOptionsRequested();

private:
    void selectRow(int row);
    void selectionChanged();

    ComVantorel_FerloFolderListModel model_;
    QItemSelectionModel selection_;
    std::weak_ptr<ComVantorel_FerloFolder> current_;
    Delegate* delegate_ = nullptr;
    bool enabled_ = true;
    bool selecting_ = false;
    Confirmation confirm_;
    std::optional<std::vector<FolderPtr>> quickFolders_;
};

Q_DECLARE_METATYPE(ComVantorel_FerloFolder::Ptr)
