#pragma once

#include "model/files/FileData.h"
#include "model/files/HiddenItems.h"
#include "platform/files/FileIdentity.h"

#include <QStringList>

#include <sys/stat.h>

#include <memory>
#include <optional>

class ComVantorel_FerloDescendantWalk;
class ComVantorel_FerloWalkedItemJoin;

// Walks the descendants of a folder, or the results of a saved search, as
// file data: each item joined to its record in the folder's file database and
// sharing the root's execution context (see fileDataForDescendantAtURL; a
// folder's walk joins its items through ComVantorel_FerloWalkedItemJoin,
// which gives the same records with less work per item).
//
// A folder is walked deep, a folder before its contents, each folder's
// entries in the byte order of their names, into file systems mounted below
// it but never round a loop of bind mounts (ComVantorel_FerloDescendantWalk
// says what it leaves out: our lock files and copies being built, names that
// are not valid UTF-8, and hidden items when the caller leaves them out).
// Hidden items are offered unless the caller says otherwise: a pass decides
// from its "Scan Invisibles" and passes its choice in. No folder is a package
// on this system, so every folder is entered unless the caller skips its
// descendants. A saved search ("savedSearch" extension) offers its result
// paths, each once, hidden ones too.
//
// Each item raises the context's "Max Subdir Level" to its subfolderLevel.
// An enumerator lives for one walk on one thread.
class ComVantorel_FerloChildFileDataEnumerator {
public:
    using ErrorHandler = ComVantorel_FerloFileData::DescendantErrorHandler;

    // The enumerator of `root`'s descendants. None, after telling `handler`
    // (when given) why, when the folder or saved search cannot be read: the
    // root is missing, unmounted or not a folder. Given `expectedRoot`, a
    // folder walk is of that very folder or of none (see
    // ComVantorel_FerloDescendantWalk::open).
    static std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator>
    initWithFileData(const std::shared_ptr<ComVantorel_FerloFileData>& root, ErrorHandler handler,
                     ComVantorel_FerloHiddenItems hidden = ComVantorel_FerloHiddenItems::included,
                     const platform::FileIdentity* expectedRoot = nullptr);
    ~ComVantorel_FerloChildFileDataEnumerator();

    // The next item, or none at the end (and from then on); the item
    // returned before is let go.
    std::shared_ptr<ComVantorel_FerloFileData> nextObject();

    const std::shared_ptr<ComVantorel_FerloFileData>& rootFile() const { return rootFile_; }
    const std::shared_ptr<ComVantorel_FerloFileData>& currentFile() const { return currentFile_; }

    // Leaves out the contents of the folder returned last (both spellings).
    void skipDescendants();
    void skipDescendents() { skipDescendants(); }
    // How deep the item returned last lies below the root: 1 for the root's
    // own entries and for every result of a saved search; 0 when there is no
    // current item.
    int level() const;
    // The attributes (lstat) of the item returned last and of the walked
    // folder; none for a saved search, whose results carry none.
    std::optional<struct stat> fileAttributes() const;
    std::optional<struct stat> directoryAttributes() const;
    // The same as statx read them (see ComVantorel_FerloDescendantWalk::fileStatx),
    // valid until the next item.
    const std::optional<struct statx>& fileStatx() const;
    // Whether the item returned last is the root of another file system than
    // the folder holding it (a mounted volume, which the walk enters).
    bool isVolumeRoot() const;

    // Whether acting by path on the item returned last acts in the folder
    // the walk read it from (see
    // ComVantorel_FerloDescendantWalk::currentFolderStillAtItsPath); always
    // true for a saved search, whose results stand anywhere.
    bool currentFolderStillAtItsPath() const;
    // The same asked once per folder of the walk (see
    // ComVantorel_FerloDescendantWalk::currentFolderFoundAtItsPath): for a
    // caller that reads items, and asks the question above only of those it
    // acts on.
    bool currentFolderFoundAtItsPath();
    // The attributes of the item returned last read now, when `path` names
    // it (see ComVantorel_FerloDescendantWalk::currentItemNow); nothing for
    // a saved search or another path.
    std::optional<bool> currentItemNow(const QString& path, struct statx* attributes) const;
    // Makes the walked folder the process's current folder through its
    // descriptor (never through a path that might lead elsewhere by now);
    // false when there is none or the change fails.
    bool changeToRootFolder() const;

private:
    ComVantorel_FerloChildFileDataEnumerator() = default;
    std::shared_ptr<ComVantorel_FerloFileData> nextResult();
    void raiseMaxSubdirLevel(const ComVantorel_FerloFileData& file);

    std::shared_ptr<ComVantorel_FerloFileData> rootFile_;
    ComVantorel_FerloFileData::WalkedItemFacts rootFacts_;
    std::shared_ptr<ComVantorel_FerloFileData> currentFile_;
    std::unique_ptr<ComVantorel_FerloDescendantWalk> walk_;
    std::unique_ptr<ComVantorel_FerloWalkedItemJoin> join_;
    // The highest "Max Subdir Level" this walk has found or set in the
    // context, which nothing lowers: an item no deeper needs no look.
    std::optional<quint64> maxLevelSeen_;
    QStringList results_;
    qsizetype nextResult_ = 0;
};
