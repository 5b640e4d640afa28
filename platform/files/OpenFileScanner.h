#pragma once

#include "platform/core/Error.h"

#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

namespace platform {

// Whether another process has an item open, e.g. a download still being
// written. Every descriptor under /proc/<pid>/fd is compared by device and
// inode with the item.
//
// Only processes whose descriptor tables we may read are seen: those of the
// same user (all of them with root privileges). Other users' processes, and a
// file that is only memory-mapped with its descriptor closed, are not seen.
// This process's own descriptors do not count. A link is looked at itself,
// and since a link cannot be open it is never busy.
class OpenFileScanner {
public:
    // (device, inode) of an open item.
    using FileKey = QPair<quint64, quint64>;

    static std::optional<bool> isBusy(const QString& path, Error* error);

    // Every item that another process has open at this moment, in one scan:
    // for a walk that asks about many items, one scan per stretch of the walk
    // instead of one per item.
    static std::optional<QSet<FileKey>> openFiles(Error* error);
};

} // namespace platform
