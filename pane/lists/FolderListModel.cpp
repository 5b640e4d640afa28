/*
 * Serves the folders as a flat list and works out the texts and states of a row whenever data() is
 * asked, so a change elsewhere shows once the row is invalidated. Beside the list it keeps a count
 * of each display name, which decides whether a row needs its context added, and observers that
 * follow path changes. Each folder that enters the list passes through registerFolder() and each
 * one that leaves through unregisterFolder(); the counts are right only while these calls stay
 * paired.
 */
#include "pane/lists/FolderListModel.h"

#include "model/files/DateExtensions.h"
#include "model/rules/RuleSet.h"
#include "pemmet/ThreadSafeManager.h"

#include "pane/lists/ListIcons.h"

ComVantorel_FerloFolderListModel::ComVantorel_FerloFolderListModel(QObject* parent) : QAbstractListModel(parent) {}

// The observers' callbacks hold a plain pointer to this model, so they have to be removed before
// it goes.
ComVantorel_FerloFolderListModel::~ComVantorel_FerloFolderListModel()
{
    for (const FolderPtr& folder : folders_)
        unregisterFolder(folder);
}

void ComVantorel_FerloFolderListModel::setFolders(std::vector<FolderPtr> folders)
{
    beginResetModel();
    for (const FolderPtr& folder : folders_)
        unregisterFolder(folder);
    folders_.clear();
    for (FolderPtr& folder : folders) {
        // Null entries are dropped here because the rest of the class dereferences the listed
        // folders unchecked.
        if (!folder)
            continue;
        // Registered before the move, which leaves this pointer empty.
        registerFolder(folder);
        folders_.push_back(std::move(folder));
    }
    endResetModel();
}

ComVantorel_FerloFolderListModel::FolderPtr ComVantorel_FerloFolderListModel::folderAt(int row) const
{
    return row >= 0 && row < int(folders_.size()) ? folders_[size_t(row)] : nullptr;
}

// Compares addresses only: an equal folder that is another object gives -1, although
// containsFolder() finds it.
int ComVantorel_FerloFolderListModel::rowOfFolder(const ComVantorel_FerloFolder* folder) const
{
    for (size_t row = 0; row < folders_.size(); ++row)
        if (folders_[row].get() == folder)
            return int(row);
    return -1;
}

bool ComVantorel_FerloFolderListModel::containsFolder(const FolderPtr& folder) const
{
    for (const FolderPtr& listed : folders_)
        if (listed == folder || (folder && listed->isEqual(*folder)))
            return true;
    return false;
}

void ComVantorel_FerloFolderListModel::insertFolder(int row, const FolderPtr& folder)
{
    row = std::clamp(row, 0, int(folders_.size()));
    beginInsertRows({}, row, row);
    folders_.insert(folders_.begin() + row, folder);
    // The name has to be counted before endInsertRows(), since views may then ask for the new
    // row's text.
    registerFolder(folder);
    endInsertRows();
    // Another folder's row may now need its parent's name, or no longer.
    invalidateAllFolders();
}

ComVantorel_FerloFolderListModel::FolderPtr ComVantorel_FerloFolderListModel::removeFolderAt(int row)
{
    if (row < 0 || row >= int(folders_.size()))
        return nullptr;
    beginRemoveRows({}, row, row);
    // This copy keeps the folder alive past the erase, for unregistering and for the caller.
    FolderPtr folder = folders_[size_t(row)];
    folders_.erase(folders_.begin() + row);
    unregisterFolder(folder);
    endRemoveRows();
    invalidateAllFolders();
    return folder;
}

void ComVantorel_FerloFolderListModel::replaceFolderAt(int row, const FolderPtr& folder)
{
    if (row < 0 || row >= int(folders_.size()))
        return;
    // The old folder's name is uncounted before the new one is counted. The row itself stays, so
    // views see changed data and a selection on it survives.
    unregisterFolder(folders_[size_t(row)]);
    folders_[size_t(row)] = folder;
    registerFolder(folder);
    invalidateAllFolders();
}

void ComVantorel_FerloFolderListModel::invalidateFolder(const ComVantorel_FerloFolder* folder)
{
    const int row = rowOfFolder(folder);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

void ComVantorel_FerloFolderListModel::invalidateAllFolders()
{
    if (!folders_.empty())
        emit dataChanged(index(0), index(int(folders_.size()) - 1));
}

// Meant for listed folders: one that is not listed, and whose name no listed folder has, counts 0
// and is not unique either.
bool ComVantorel_FerloFolderListModel::folderNameIsUnique(const ComVantorel_FerloFolder& folder) const
{
    return nameCounts_.value(folder.displayName()) == 1;
}

QString ComVantorel_FerloFolderListModel::rowName(const ComVantorel_FerloFolder& folder) const
{
    if (folderNameIsUnique(folder))
        return folder.displayName();
    // Two folders named Inbox count 2, so both rows get their context, as in "Inbox — Work".
    // Passing all arguments in one call keeps a "%1" within a folder's name from being replaced.
    return QStringLiteral("%1 %2 %3").arg(folder.displayName(), QChar(0x2014), folder.displayContext());
}

QString ComVantorel_FerloFolderListModel::toolTip(const ComVantorel_FerloFolder& folder) const
{
    QString tip;
    // Validity is tested first, so a folder that is neither valid nor accessible is described as
    // missing. The note on pausing is added in all three cases.
    if (!folder.isValid())
        tip = missingNote().arg(folder.displayPath());
    else if (!folder.isAccessible())
        tip = folder.displayPath() + QStringLiteral("\n\n") + offlineNote();
    else
        tip = folder.displayPath();
    if (folder.isPaused())
        tip += QStringLiteral("\n\n") + pausedNote();
    return tip;
}

// A read error goes before a sync error. The text also switches on the error marker, which the
// row's delegate shows whenever this is not empty.
QString ComVantorel_FerloFolderListModel::statusMessage(const FolderPtr& folder)
{
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    if (!set)
        return {};
    if (const auto& readError = set->readError()) {
        // Rules with a modification time exist despite the failed read, so the message adds the
        // note on the local copy.
        if (set->lastModificationTime())
            return QStringLiteral("%1 %2").arg(readError->description, localCopyNote());
        return readError->description;
    }
    if (const auto& syncError = set->syncError())
        return syncError->description;
    return {};
}

// An error text replaces the sync note. The result is empty for a folder with neither an error nor
// a shared file, and then the marker has no tooltip of its own.
QString ComVantorel_FerloFolderListModel::markerToolTip(const FolderPtr& folder)
{
    if (QString status = statusMessage(folder); !status.isEmpty())
        return status;
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    if (!set || !set->usesSharedFile())
        return {};
    const auto synced = set->lastSyncTime();
    return syncNote().arg(pemmetThreadSafeManager().pemmetDisplayPathForPath(set->filePath()),
                          synced ? ferloDateDisplayValue(*synced) : neverSyncedNote());
}

int ComVantorel_FerloFolderListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children; a list model must answer 0 for a valid parent.
    return parent.isValid() ? 0 : int(folders_.size());
}

QVariant ComVantorel_FerloFolderListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, for which folderAt() gives null, so it needs no test of its
    // own.
    const FolderPtr folder = folderAt(index.row());
    if (!folder || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return rowName(*folder);
    case Qt::ToolTipRole:
        return toolTip(*folder);
    case Qt::DecorationRole:
        return ComVantorel_FerloListIcons::folderIcon(folder->icon());
    case pausedRole:
        return folder->isPaused();
    case statusMessageRole:
        return statusMessage(folder);
    case markerToolTipRole:
        return markerToolTip(folder);
    case syncingRole: {
        const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
        return set && set->usesSharedFile();
    }
    default:
        return {};
    }
}

// A name not in the table counts as 0. Going from 1 to 0 removes the entry, so names no longer in
// use do not pile up.
void ComVantorel_FerloFolderListModel::countName(const ComVantorel_FerloFolder& folder, int delta)
{
    const QString name = folder.displayName();
    const int count = nameCounts_.value(name) + delta;
    if (count > 0)
        nameCounts_.insert(name, count);
    else
        nameCounts_.remove(name);
}

// Counts the folder's name and keeps the count right through path changes, which can change the
// name. For a rename from A to B, the first notification takes one from A while the folder still
// has that name, and the second adds one to B.
void ComVantorel_FerloFolderListModel::registerFolder(const FolderPtr& folder)
{
    countName(*folder, 1);
    auto& center = platform::NotificationCenter::defaultCenter();
    // The callbacks hold the folder weakly, so that observing it does not keep it alive.
    const std::weak_ptr<ComVantorel_FerloFolder> weak = folder;
    const auto follow = [this, weak](int delta) {
        if (const FolderPtr changing = weak.lock()) {
            countName(*changing, delta);
            // All rows are refreshed, since another folder may have gained or lost a namesake.
            invalidateAllFolders();
        }
    };
    observers_[folder.get()] = {
        center.addObserver(ComVantorel_FerloFolder::pathWillChangeNotification, folder,
                           [follow](const platform::Notification&) { follow(-1); }),
        center.addObserver(ComVantorel_FerloFolder::pathDidChangeNotification, folder,
                           [follow](const platform::Notification&) { follow(1); }),
    };
}

// Undoes registerFolder() and must run once for each call of it. The count is taken from the
// present display name, which is the counted one because the observers followed each change until
// now.
void ComVantorel_FerloFolderListModel::unregisterFolder(const FolderPtr& folder)
{
    for (const platform::NotificationCenter::Token token : observers_.take(folder.get()))
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    countName(*folder, -1);
}
