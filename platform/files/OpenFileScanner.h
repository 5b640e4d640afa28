#pragma once

#include "platform/core/Error.h"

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
    static std::optional<bool> isBusy(const QString& path, Error* error);
};

} // namespace platform
