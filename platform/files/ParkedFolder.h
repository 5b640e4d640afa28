#pragma once

#include "platform/core/Error.h"
#include "platform/files/FileOperationJournal.h"

#include <QString>

namespace platform {

// A folder made under a free name ("report 2") that is to take the name of
// an item beside it ("report") once that item has moved into it: sorting an
// item into a subfolder named like itself. Its intent is recorded in the
// FileOperationJournal before the folder is made, so that a process killed
// half way leaves nothing half done once recovery has run: a folder that
// received nothing goes, one that holds the item takes its final name (see
// FileOperationRecovery).
class ParkedFolder {
public:
    // Makes the folder in `directory` under the first free variant of
    // `baseName` (UniqueName), to become `finalPath`, and answers its path;
    // "" with *error when it cannot be made or recorded.
    static QString create(const QString& directory, const QString& baseName, const QString& finalPath,
                          FileOperationJournal::Intent* intent, Error* error);
    // The operation failed: the folders it made inside go as long as they
    // are empty (anything holding an item stays), and the record ends.
    static void discard(const QString& path, FileOperationJournal::Intent* intent);
};

} // namespace platform
