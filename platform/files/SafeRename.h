#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Renames and moves within one file system that never replace an existing
// item: when something of the target's name exists, whatever its type, the
// call fails with EEXIST and both items stay as they are. A target on another
// file system fails with EXDEV (FileTransfer copies in that case).
class SafeRename {
public:
    static bool rename(const QString& source, const QString& target, Error* error);
    static bool nativeRename(const QByteArray& source, const QByteArray& target, Error* error);

    // The way taken where the file system has no RENAME_NOREPLACE: a file (or
    // link) gets a hard link at the target, which the kernel refuses over an
    // existing name, and then loses its old name. A folder, or a file on a file
    // system without hard links, is renamed after checking that the target is
    // free; that check and the rename are two steps, so an item created at the
    // target in between can be replaced. Public so that it can be exercised on
    // any file system.
    static bool nativeRenameWithoutKernelSupport(const QByteArray& source, const QByteArray& target,
                                                 Error* error);

    static bool isTargetExisting(const Error& error);
    static bool isCrossDevice(const Error& error);
};

} // namespace platform
