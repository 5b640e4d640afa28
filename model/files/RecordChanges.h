#pragma once

#include <QString>

// Where the entry lookup of a file database tells the changes it makes to a
// folder's records as it follows the folder's items (renamed by the user,
// saved over, kept under a backup name). The database journals each, so that
// a kill before it writes its file leaves the records as the run held them:
// the replay applies the same change with the same function the lookup used.
//
// Told on the walking thread, as the lookup makes the change.
class ComVantorel_FerloRecordChanges {
public:
    struct Change {
        enum class Kind {
            // The record of the item `itemID` left `otherName` for `name`,
            // the name the item stands at now (renamed); onto a record of the
            // same item there (a hard link's), it left that one what it knew.
            followed,
            // The record at `name` is now that of `itemID`, which stands there
            // in place of its item (the old one saved over).
            given,
            // A new record for `itemID` at `name` took the place of one whose
            // item left the name.
            fresh,
            // The new record of `itemID` at `name` learned the rules done of
            // the record at `otherName`: the item is the original kept beside
            // the file at that name under a backup name.
            learned,
        };
        Kind kind = Kind::followed;
        // The folder's absolute path.
        QString directory;
        QString name;
        QString itemID;
        QString otherName;
    };

    virtual ~ComVantorel_FerloRecordChanges() = default;
    virtual void recordChanged(const Change& change) = 0;
};
