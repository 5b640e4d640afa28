#pragma once

#include "platform/core/Error.h"
#include "platform/files/FileOperationJournal.h"

#include <QString>

namespace platform {

// Hidden working folders that an operation makes inside a user's folder (on
// the same volume, so that its results can be renamed into place), named
// ".<prefix>-<process id>-XXXXXX". Making one first removes those of the same
// prefix whose process has ended: a process killed half way leaves its
// folder behind, and the next one clears it, so they never pile up. A folder
// of a process that still runs is never touched.
class ScratchFolder {
public:
    // A new, empty folder (mode 0700) in `directory`; "" with *error when it
    // cannot be made.
    static QString create(const QString& directory, const QString& prefix, Error* error);

    // The same, recorded in the FileOperationJournal (*intent) before it is
    // made: should the process be killed before remove(), the next recovery
    // removes it with all it holds, wherever it is and whatever runs next.
    static QString create(const QString& directory, const QString& prefix, FileOperationJournal::Intent* intent,
                          Error* error);
    // Removes such a folder with all it holds and ends its record; a folder
    // that cannot be removed keeps its record for the next recovery.
    static bool remove(const QString& path, FileOperationJournal::Intent* intent, Error* error);

    // Removes the folders of `prefix` in `directory` whose process has ended.
    static void removeAbandoned(const QString& directory, const QString& prefix);
};

} // namespace platform
