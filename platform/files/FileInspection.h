#pragma once

#include "platform/core/Error.h"

#include <QString>

#include <optional>

namespace platform {

// Questions about one item's state that conditions and actions ask. Each
// answers nothing, with *error, when it cannot tell.
class FileInspection {
public:
    // Whether the folder holds no entries. Hidden entries count, our own lock
    // files (LockFile) do not. A link, even to a folder, is not a folder here.
    static std::optional<bool> isDirectoryEmpty(const QString& path, Error* error);

    // Whether both paths lead (through links) to one item: same device and
    // inode. Names are never compared, so case-insensitive file systems and
    // hard links are told apart correctly.
    static std::optional<bool> isSameFile(const QString& first, const QString& second, Error* error);

    // Whether the item carries the immutable or append-only flag (chattr +i /
    // +a), which forbid renaming, removing and rewriting it. A link, or an item
    // on a file system without such flags, carries none.
    static std::optional<bool> hasImmutableFlags(const QString& path, Error* error);

    // hasImmutableFlags(), or the item's lock file (LockFile::lockFilePathFor)
    // is held by some process.
    static std::optional<bool> isLocked(const QString& path, Error* error);
};

} // namespace platform
