#pragma once

#include "platform/core/Date.h"
#include "platform/core/Error.h"
#include "platform/files/FileOperationJournal.h"
#include "platform/files/MountTable.h"
#include "platform/files/TrashDirectory.h"

#include <QList>
#include <QString>

#include <optional>

namespace platform {

// The user's Trash, kept the freedesktop.org way so that file managers show,
// restore and empty what we trash (and we what they trash).
//
// An item goes to the Trash of its own volume: the home Trash for the volume
// that holds it, "$topdir/.Trash/$uid" or "$topdir/.Trash-$uid" elsewhere (see
// TrashDirectory). Only when a volume has no usable Trash does the item travel
// to the home Trash across volumes (copied, verified, then removed: see
// FileTransfer); a restore to another volume travels the same way. Items in the Trash are named by their path
// in a Trash directory's "files" folder.
//
// Nothing here ever replaces an existing item: a name taken in the Trash gets a
// new one ("name 2"), and a restore onto an existing item fails and leaves both.
//
// Trashings, restores and new Trash folders record their intent in the
// FileOperationJournal before the info file is reserved (or the item leaves),
// so that one which a killed process left half done leaves no info file
// without its item once the next file operation has settled it.
class Trash {
public:
    // $XDG_DATA_HOME/Trash ($HOME/.local/share/Trash when unset).
    static QString defaultHomeTrashPath();

    // `homeTrashPath` and `mountTableSource` say where the home Trash is and
    // which mount table decides what a volume is; tests pass their own.
    explicit Trash(QString homeTrashPath = defaultHomeTrashPath(),
                   QString mountTableSource = MountTable::defaultSource());

    const QString& homeTrashPath() const { return homeTrashPath_; }
    const QString& mountTableSource() const { return mountTableSource_; }

    // The home Trash; with `create`, its folders are made when missing.
    std::optional<TrashDirectory> homeTrash(bool create, Error* error) const;

    // Every Trash directory of the user that exists now: the home Trash first,
    // then those of the mounted volumes (each once, also when a volume is
    // mounted twice). Pseudo file systems are not looked at. *error reports an
    // unreadable mount table; the home Trash is listed all the same.
    QList<TrashDirectory> trashDirectories(Error* error) const;

    // The Trash that an item at `path` goes to. With `create`, the volume's
    // Trash is made when missing, and the home Trash stands in for a volume
    // that cannot have one; without it, only an existing Trash is answered.
    std::optional<TrashDirectory> trashDirectoryForPath(const QString& path, bool create, Error* error) const;

    // Moves the item at `path` (a link is moved as the link) to the Trash and
    // answers its new path. Refused: a missing item, a mount point, an item on
    // a read-only volume, the Trash itself or an item already in it.
    QString moveToTrash(const QString& path, Error* error) const;

    // Trashes a copy of the item at `path` (a link is copied as the link) and
    // answers the copy's path; the item stays. The copy goes where a move
    // would send the item, with an info file that restores it to the item's
    // place. It is built under a partial name in the Trash's "files" folder
    // (TreeCopier: flushed and verified) and recorded in the
    // FileOperationJournal, so that a killed process leaves, once settled,
    // either nothing or the complete copy with its info file. Refused: a
    // missing item, a mount point, the Trash itself or an item already in it.
    // An item of a read-only volume may be copied: its copy goes to the home
    // Trash, since that volume can hold no Trash.
    QString copyToTrash(const QString& path, Error* error) const;

    // When the trashed item `trashedPath` was trashed, from its info file.
    std::optional<Date> deletionDate(const QString& trashedPath, Error* error) const;
    // Where the trashed item came from, from its info file.
    QString originalPath(const QString& trashedPath, Error* error) const;

    // Puts the trashed item back where it came from and answers that path. Fails,
    // changing nothing, when something exists there or its folder is gone.
    QString restore(const QString& trashedPath, Error* error) const;

    // Deletes the trashed item for good (a folder with all it holds, links not
    // followed) together with its info file and its line in "directorysizes".
    // An item already gone only loses those.
    bool remove(const QString& trashedPath, Error* error) const;
    // The same, but the data of every regular file is overwritten first
    // (SecureRemoval: a best effort only, see there). The info file goes only
    // once the item is gone, so an item that could not be overwritten stays
    // restorable.
    bool removeSecurely(const QString& trashedPath, Error* error) const;

    // Deletes the trashed folder `trashedPath` for good when it is empty:
    // the folder first, then its info file and its line in
    // "directorysizes". Anything but an empty folder is refused, also one
    // that something entered just before its removal, and stays a whole
    // item with its info file (a folder without one no listing shows).
    bool removeEmptyFolder(const QString& trashedPath, Error* error) const;

    // The Trash directory whose "files" folder is `filesPath` (the home
    // Trash or a usable volume Trash), or none with *error.
    std::optional<TrashDirectory> trashDirectoryWithFilesFolder(const QString& filesPath, Error* error) const;

    // Makes a new, empty folder in `trash` named `baseName` (or "baseName 2",
    // ...), with an info file that sends it to the home folder (home Trash) or
    // the volume's top directory when restored. Answers its path.
    QString makeDirectory(const TrashDirectory& trash, const QString& baseName, Error* error) const;

private:
    struct Located {
        TrashDirectory trash;
        QString name;
    };
    // An item about to go into `trash`, by its resolved path and its name.
    struct Leaving {
        TrashDirectory trash;
        QString itemPath;
        QString name;
        bool isFolder = false;
    };
    // Checks the item at `path` for a trashing (`moving`: of the item
    // itself, else of a copy) and picks its Trash.
    std::optional<Leaving> prepare(const QString& path, bool moving, Error* error) const;
    QString trashItem(const QString& path, bool moving, Error* error) const;
    std::optional<Located> locate(const QString& trashedPath, Error* error) const;
    bool removeLocated(const QString& trashedPath, bool secure, Error* error) const;
    std::optional<TrashDirectory> chooseTrash(const QString& resolvedPath, const MountTable& table, bool create,
                                              Error* error) const;
    // Reserves a name in `trash` for the item at `itemPath` (TrashDirectory::reserve),
    // recording the intent in `intent` first: `record` with the name's item
    // and info file filled in.
    QString reserveRecorded(const TrashDirectory& trash, const FileOperationRecord& record,
                            const QString& preferredName, const TrashInfo& info,
                            FileOperationJournal::Intent* intent, Error* error) const;
    bool moveInto(const TrashDirectory& trash, const QString& itemPath, const QString& preferredName,
                  QString* reservedName, Error* error) const;
    bool copyInto(const TrashDirectory& trash, const QString& itemPath, const QString& preferredName,
                  QString* reservedName, Error* error) const;
    void recordDirectorySize(const TrashDirectory& trash, const QString& name) const;

    QString homeTrashPath_;
    QString mountTableSource_;
};

} // namespace platform
