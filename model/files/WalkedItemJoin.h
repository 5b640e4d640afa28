#pragma once

#include "model/files/FileData.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ComVantorel_FerloDescendantWalk;
class ComVantorel_FerloFileDBEntryLookup;
class ComVantorel_FerloRecordChanges;

// Joins the items of one walk of a folder to their records, as
// ComVantorel_FerloFileData::fileDataForWalkedDescendant joins a path, but
// doing once per walk what holds for the whole walk (the folder's record,
// context, file map, lookup and depth) and once per folder what holds for
// its items: a folder's record is the one the lookup gave when the walk
// offered the folder, and serves its contents from then on, where the path
// lookup would ask again for each item, one step and one read of the
// folder's path at a time.
//
// Whenever that record might no longer be the one the path lookup would
// find (it no longer stands under the folder's name in the table above it,
// or it tells of a move, whose record the lookup may replace), the item
// goes through the path lookup instead. So do all the items of a walk whose
// folder is no folder by its own attributes, or whose paths are not as the
// walk spells them (links left to resolve, a path that is not plainly
// absolute).
//
// A join serves one walk on one thread, item after item, in the walk's order.
class ComVantorel_FerloWalkedItemJoin {
public:
    using FileDataPtr = std::shared_ptr<ComVantorel_FerloFileData>;

    // The join of a walk of `root`'s descendants, whose items lie in paths
    // below `root`'s with `facts`.
    ComVantorel_FerloWalkedItemJoin(FileDataPtr root, ComVantorel_FerloFileData::WalkedItemFacts facts);
    ~ComVantorel_FerloWalkedItemJoin();

    // The file data of the item `walk` returned last, whose path is `path`.
    FileDataPtr itemOf(const ComVantorel_FerloDescendantWalk& walk, const QString& path);

private:
    // A folder the walk is inside: its name, its record and the path the
    // lookup knows its items' folder by.
    struct Folder {
        QString name;
        platform::Dictionary record;
        QString lookupPath;
    };

    // Set up at the first item, as the path lookup sets up the folder's
    // record and context; false when every item takes the path lookup.
    bool start();
    // Brings the folders in line with the walk at `level`; false when the
    // records of the folders above the item cannot be vouched for.
    bool followFolders(int level);
    static bool standsUnder(const platform::Dictionary& table, const Folder& folder);
    FileDataPtr pathLookup(const ComVantorel_FerloDescendantWalk& walk, const QString& path);
    void remember(QString name, std::optional<platform::Dictionary> record, int level);

    FileDataPtr root_;
    ComVantorel_FerloFileData::WalkedItemFacts facts_;
    bool started_ = false;
    bool usable_ = false;
    platform::Dictionary context_;
    Folder top_;
    std::optional<platform::Dictionary> fileMap_;
    std::shared_ptr<const ComVantorel_FerloFileDBEntryLookup> lookup_;
    // Told of the records the lookup moves (the pass's facts say where).
    ComVantorel_FerloRecordChanges* changes_ = nullptr;
    // The subfolder level of the root's own entries.
    quint64 firstLevel_ = 0;
    // The folders between the root and the item returned last, outermost first.
    std::vector<Folder> folders_;
    // The item returned last, which becomes a folder when the walk enters it.
    QString lastName_;
    std::optional<platform::Dictionary> lastRecord_;
    int lastLevel_ = 0;
};
