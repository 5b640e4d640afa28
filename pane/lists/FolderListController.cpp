/*
 * Keeps three things in step: the rows of the model, the row selected in them, and current_, a
 * weak pointer to that row's folder. A click in the view arrives through the selection model's
 * signal; the flows here change rows and selection with selecting_ set, which mutes that signal,
 * and then settle the result through setCurrentFolder() or selectionChanged(). The latter reads
 * current_ back from the selected row and emits folderSelected. Rows are found by pointer,
 * duplicates by isEqual().
 */
#include "pane/lists/FolderListController.h"

ComVantorel_FerloFolderListController::ComVantorel_FerloFolderListController(QObject* parent)
    : QObject(parent), selection_(&model_)
{
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!selecting_)
            selectionChanged();
    });
}

void ComVantorel_FerloFolderListController::setFolderList(const std::vector<FolderPtr>& folders)
{
    // Held as a shared pointer so that the folder survives the reset and its address can be
    // compared with the new rows.
    const FolderPtr previous = currentFolder();
    model_.setFolders(folders);
    current_.reset();
    const int row = previous ? model_.rowOfFolder(previous.get()) : -1;
    selectRow(row);
    // Called even if the same folder is selected again; with no row selected, a null folder goes
    // out.
    selectionChanged();
}

int ComVantorel_FerloFolderListController::selectedRow() const
{
    const QModelIndexList rows = selection_.selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::vector<ComVantorel_FerloFolderListController::FolderPtr> ComVantorel_FerloFolderListController::quickFolders()
{
    // The optional tells "not asked yet" from an empty answer, so an empty list is kept too and
    // not asked for again.
    if (!quickFolders_)
        quickFolders_ = delegate_ ? delegate_->quickFoldersListNeedsUpdate(*this) : std::vector<FolderPtr>{};
    return *quickFolders_;
}

void ComVantorel_FerloFolderListController::insertFolder(const FolderPtr& folder, int index)
{
    if (!folder)
        return;
    if (!model_.containsFolder(folder) && (!delegate_ || delegate_->willAddFolder(*this, folder))) {
        // An index outside the list appends: with 3 folders, both -1 and 7 become 3.
        const int count = int(model_.folders().size());
        model_.insertFolder(index < 0 || index > count ? count : index, folder);
        if (delegate_)
            delegate_->didAddFolder(*this, folder);
    }
    // An equal folder already listed is the one that becomes current.
    for (const FolderPtr& listed : model_.folders())
        if (listed == folder || listed->isEqual(*folder)) {
            setCurrentFolder(listed);
            return;
        }
    // Reached when the folder is not in the list after all, as when the delegate refused it. It
    // has no row, so the selection is cleared.
    setCurrentFolder(folder);
}

int ComVantorel_FerloFolderListController::insertionIndexForNewFolder() const
{
    const int row = selectedRow();
    return row < 0 ? -1 : row + 1;
}

bool ComVantorel_FerloFolderListController::addFolderAtPath(const QString& path, platform::Error* error)
{
    const FolderPtr folder = ComVantorel_FerloFolder::sourceFolderWithPath(path, error);
    if (!folder)
        return false;
    // The result is true even if an equal folder was listed or the delegate refused; false means
    // that no folder could be made from the path.
    insertFolder(folder, insertionIndexForNewFolder());
    return true;
}

void ComVantorel_FerloFolderListController::moveFolder(int fromIndex, int toIndex)
{
    const int count = int(model_.folders().size());
    if (fromIndex < 0 || fromIndex >= count)
        return;
    selecting_ = true;
    const FolderPtr folder = model_.removeFolderAt(fromIndex);
    // toIndex names a gap in the list as it was before the removal, so a move down loses one: from
    // 1 to 3 lands at 2, while from 3 to 1 stays 1.
    int target = fromIndex < toIndex ? toIndex - 1 : toIndex;
    if (target < 0 || target > count - 1)
        target = count - 1;
    model_.insertFolder(target, folder);
    selecting_ = false;
    if (delegate_)
        delegate_->didUpdateFolderList(*this);
    // With the current folder forgotten, setCurrentFolder() sees a change and announces the folder
    // even if it was current before the move.
    current_.reset();
    setCurrentFolder(folder);
}

void ComVantorel_FerloFolderListController::setCurrentFolder(const FolderPtr& folder)
{
    const FolderPtr previous = currentFolder();
    const int row = folder ? model_.rowOfFolder(folder.get()) : -1;
    selectRow(row);
    current_ = row >= 0 ? folder : nullptr;
    // Folders are compared, not rows: after replaceFolder() the row can be the same while its
    // folder is another one.
    if (currentFolder() != previous)
        selectionChanged();
}

bool ComVantorel_FerloFolderListController::replaceFolder(const FolderPtr& oldFolder, const QString& path,
                                                          platform::Error* error)
{
    const int row = model_.rowOfFolder(oldFolder.get());
    if (row < 0)
        return false;
    const FolderPtr folder = ComVantorel_FerloFolder::sourceFolderWithPath(path, error);
    if (!folder)
        return false;
    // If an equal folder is already listed, oldFolder keeps its row and the listed one just
    // becomes current.
    if (!model_.containsFolder(folder)) {
        ComVantorel_FerloFolder::unregisterFolder(oldFolder);
        model_.replaceFolderAt(row, folder);
        if (delegate_)
            delegate_->didReplaceFolder(*this, oldFolder, folder);
    }
    for (const FolderPtr& listed : model_.folders())
        if (listed->isEqual(*folder))
            setCurrentFolder(listed);
    return true;
}

void ComVantorel_FerloFolderListController::showSyncOptions(int row)
{
    const FolderPtr folder = model_.folderAt(row);
    if (!folder)
        return;
    // The signal carries no folder, so the row has to be current before it is emitted.
    setCurrentFolder(folder);
    if (model_.index(row).data(ComVantorel_FerloFolderListModel::syncingRole).toBool())
        emit syncOptionsRequested();
}

void ComVantorel_FerloFolderListController::deleteFolder()
{
    const FolderPtr folder = model_.folderAt(selectedRow());
    if (!folder)
        return;
    const QString warning = delegate_ ? delegate_->deleteFolderWarningMessageForFolder(*this, folder) : QString();
    if (warning.isEmpty())
        deleteFolderAlertDidEnd(true, folder);
    else if (confirm_)
        confirm_(removeFolderTitle(), warning, [this, folder](bool remove) { deleteFolderAlertDidEnd(remove, folder); });
}

void ComVantorel_FerloFolderListController::deleteFolderAlertDidEnd(bool confirmed, const FolderPtr& folder)
{
    // The answer may come after the list has changed, so the row is looked up afresh, and a folder
    // gone by then needs no removal.
    const int row = model_.rowOfFolder(folder.get());
    if (!confirmed || row < 0)
        return;
    const bool wasCurrent = currentFolder() == folder;
    selecting_ = true;
    model_.removeFolderAt(row);
    selecting_ = false;
    ComVantorel_FerloFolder::unregisterFolder(folder);
    if (delegate_)
        delegate_->didRemoveFolder(*this, folder);
    const int count = int(model_.folders().size());
    if (count == 0) {
        setCurrentFolder(nullptr);
    } else if (wasCurrent) {
        // The last row gone: its predecessor, now the last, takes its place.
        current_.reset();
        setCurrentFolder(model_.folderAt(std::min(row, count - 1)));
    }
}

// Moves the selection without a report; the caller does that. The flag ends up false whatever it
// was before, so a call from inside another muted stretch would end that stretch early.
void ComVantorel_FerloFolderListController::selectRow(int row)
{
    selecting_ = true;
    if (row >= 0)
        selection_.setCurrentIndex(model_.index(row), QItemSelectionModel::ClearAndSelect);
    else
        selection_.clear();
    selecting_ = false;
}

void ComVantorel_FerloFolderListController::selectionChanged()
{
    const int row = selectedRow();
    current_ = model_.folderAt(row);
    // Disabling mutes only the signal; current_ follows the selection regardless.
    if (enabled_)
        emit folderSelected(currentFolder());
}
