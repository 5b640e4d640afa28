#pragma once

#include "platform/core/Error.h"

#include <QByteArray>

#include <optional>

namespace platform {

// What a move, copy, trashing or working folder in progress is about to change, as the
// FileOperationJournal keeps it: enough for another process to finish or undo
// the operation when the one that began it was killed. Paths are native
// (bytes) and absolute.
//
// Stored as lines of "<key> <percent-encoded value>" after a first line
// "ferlo-operation 1"; keys it does not know are passed over.
class FileOperationRecord {
public:
    enum class Kind {
        Move,    // source to target; across file systems through a copy at `temporary`
        Copy,    // source to target through a copy at `temporary`
        Trash,   // an item going into a Trash: `trashInfo` reserved for `trashItem`
        Restore, // an item leaving a Trash: `trashInfo` belongs to `trashItem`
        // A copy of `source` going into a Trash: built at `temporary` in the
        // Trash's "files" folder, `trashInfo` reserved for it as `trashItem`
        TrashCopy,
        // A hidden working folder at `source` (ScratchFolder) that holds only
        // what the operation itself put there: it goes with all it holds
        WorkFolder,
        // A folder made at `source` to take the name `target` once the item
        // holding that name has left it: its empty folders go; holding more,
        // it takes that name when free and else stays as it is
        ParkedFolder,
    };

    static constexpr qsizetype maximumSize = 64 * 1024;

    Kind kind = Kind::Move;
    QByteArray source;
    QByteArray target;
    // The hidden name the copy is built under (TreeCopier); empty when none.
    QByteArray temporary;
    // The item's place in the Trash's "files" folder and its ".trashinfo"
    // file, with the exact bytes that file was (or is to be) given; the info
    // file is ours only while it holds these bytes or a beginning of them.
    QByteArray trashItem;
    QByteArray trashInfo;
    QByteArray trashInfoData;

    QByteArray toData() const;
    static std::optional<FileOperationRecord> parse(const QByteArray& data, Error* error);

    bool operator==(const FileOperationRecord&) const = default;
};

} // namespace platform
