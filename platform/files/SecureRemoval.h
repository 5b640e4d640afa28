#pragma once

#include "platform/core/Error.h"

#include <QString>

namespace platform {

// Removal that first overwrites the data of every regular file (with zeros,
// flushed to disk) and then unlinks it; folders are emptied the same way and
// removed, links are removed without touching what they point to.
//
// This is a best effort only. Journaling and copy-on-write file systems,
// snapshots, backups and the wear levelling of SSDs and flash media may keep
// the old blocks, so the data may still be recoverable afterwards. A file
// with other hard links is only unlinked, since its data still belongs to
// them. A file that cannot be overwritten is left in place and reported.
class SecureRemoval {
public:
    static bool remove(const QString& path, Error* error);
};

} // namespace platform
