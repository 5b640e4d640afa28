#pragma once

#include "platform/core/Error.h"

#include <QString>

namespace platform {

// Moving and copying items for the actions. Neither ever replaces an existing
// item: when something of the target's name exists the call fails (EEXIST)
// and leaves both items alone; callers pick a free name first (UniqueName).
class FileTransfer {
public:
    // Moves `source` (a file, a folder with its contents, or a link itself) to
    // `target`. Within one file system this is a rename. Across file systems the
    // item is copied (TreeCopier: attributes, permissions and times kept,
    // flushed and verified), and only then is the source removed, item by item
    // and only where unchanged since it was copied. A failed copy leaves the
    // source untouched and no partial copy behind. When the copy is complete but
    // part of the source could not be removed (or changed meanwhile), the call
    // fails with both in place, and the error says so.
    //
    // A copy across file systems is recorded in the FileOperationJournal
    // before it begins, so that a process killed half way leaves nothing
    // that the next move or copy (of any process) does not settle: it removes
    // the partial copy, or finishes the move whose copy carries its name. Each
    // call first settles what killed processes left.
    static bool move(const QString& source, const QString& target, Error* error);

    // Copies `source` to `target` with the same care; the source stays.
    static bool copy(const QString& source, const QString& target, Error* error);

    // Settles what killed processes left in the journal, as move() and copy()
    // do before they begin; what cannot be settled yet is logged.
    static void settleAbandonedOperations();
};

} // namespace platform
