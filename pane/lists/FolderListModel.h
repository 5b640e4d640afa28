#pragma once

#include "model/files/Folder.h"
#include "platform/core/NotificationCenter.h"

#include <QAbstractListModel>
#include <QHash>

#include <algorithm>
#include <QString>

#include <vector>

// The watched folders in display order, as rows of a list view.
//
// Row texts: the folder's display name, or, when another listed folder has
// the same display name, "<name> — <parent name>" so that the two can be
// told apart. The tooltip says where the folder is and whether it is
// offline, missing or paused; the status text is the read or sync error of
// the folder's rule set. Positions go by identity, membership by equality
// (a second object for a listed path is the same folder).
//
// A listed folder is observed for changes of its path (its alias found the
// folder moved): its old name leaves the name count before the change, the
// new one enters after it, and the rows are redrawn both times.
class ComVantorel_FerloFolderListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;

    enum Role {
        pausedRole = Qt::UserRole + 1, // bool
        statusMessageRole,             // the rule set's read or sync error text, "" without one
        syncingRole,                   // bool: the rules live in a shared file
        markerToolTipRole,             // what the error or sync marker says, "" without a marker
    };

    static QString offlineNote()
    {
        return tr("This folder is offline. You can edit its rules but they will not be run until the drive on which "
                  "it is located is reconnected.");
    }
    static QString missingNote() { return tr("Folder at %1 cannot be found. Click on it to select a new one."); }
    static QString pausedNote() { return tr("Rules processing has been paused for this folder."); }
    static QString localCopyNote() { return tr("Using local copy of rules."); }
    // Arguments: the shared file's path, when it last synced.
    static QString syncNote() { return tr("Syncing to %1\n\nLast Synced: %2"); }
    static QString neverSyncedNote() { return tr("Never"); }

    explicit ComVantorel_FerloFolderListModel(QObject* parent = nullptr);
    ~ComVantorel_FerloFolderListModel() override;

    const std::vector<FolderPtr>& folders() const { return folders_; }
    void setFolders(std::vector<FolderPtr> folders);
    FolderPtr folderAt(int row) const;
    // The row of this very object, -1 when it is not listed.
    int rowOfFolder(const ComVantorel_FerloFolder* folder) const;
    // Whether an equal folder is listed.
    bool containsFolder(const FolderPtr& folder) const;

    void insertFolder(int row, const FolderPtr& folder);
    FolderPtr removeFolderAt(int row);
    void replaceFolderAt(int row, const FolderPtr& folder);
    // Redraws the folder's row (after its flags or its rule set changed).
    void invalidateFolder(const ComVantorel_FerloFolder* folder);
    void invalidateAllFolders();

    // Exactly one listed folder has this folder's display name.
    bool folderNameIsUnique(const ComVantorel_FerloFolder& folder) const;
    QString rowName(const ComVantorel_FerloFolder& folder) const;
    QString toolTip(const ComVantorel_FerloFolder& folder) const;
    static QString statusMessage(const FolderPtr& folder);
    // The marker's text: the status message, else for a folder whose rules
    // live in a shared file, which file and when it last synced.
    static QString markerToolTip(const FolderPtr& folder);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void countName(const ComVantorel_FerloFolder& folder, int delta);
    // Counts the name and observes the folder's path changes; or the reverse.
    void registerFolder(const FolderPtr& folder);
    void unregisterFolder(const FolderPtr& folder);

    std::vector<FolderPtr> folders_;
    QHash<const ComVantorel_FerloFolder*, QList<platform::NotificationCenter::Token>> observers_;
    QHash<QString, int> nameCounts_;
};
