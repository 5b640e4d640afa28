#pragma once

#include "platform/core/Error.h"
#include "platform/files/FileOperationRecord.h"

namespace platform {

// Settles an operation whose process died half way, from its record: the
// items end as if the operation had completed or had never begun, and nothing
// of it is left behind. Settling is safe to repeat and never removes the only
// complete copy of anything:
//   - a partial copy (the record's hidden temporary name) is removed; the
//     source it was made from is still whole, since a move removes its source
//     only after the copy carries its final name;
//   - of a moved item found at both source and target, each source item goes
//     only where the target holds it identically (type; for files the size,
//     modification time and every byte; for links the target text), so what
//     changed since stays where it is;
//   - a ".trashinfo" file of the record whose item is not in the Trash's
//     "files" folder is removed, but only while it holds the bytes the
//     operation wrote into it (another program may have reused the name);
//     so a copy going into the Trash ends as nothing, or as the complete
//     copy under its name with its info file;
//   - a working folder goes with all it holds (it holds nothing else);
//   - a parked folder holding only empty folders goes; holding the item it
//     was made for, it takes its final name when that is free, and else
//     stays where it is.
class FileOperationRecovery {
public:
    // True when nothing is left to do and the record may go; false with
    // *error when part of it must be tried again later.
    static bool settle(const FileOperationRecord& record, Error* error);
};

} // namespace platform
