#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// The disk space an item takes, as "du -B1" counts it: the allocated blocks of
// the item and, for a folder, of everything in it, hard-linked files once and
// symbolic links as themselves (never followed).
class DiskUsage {
public:
    // Of the entry `name` of the open folder `directoryFd`; `displayPath` only
    // names items in errors.
    static std::optional<quint64> ofEntry(int directoryFd, const QByteArray& name, const QString& displayPath,
                                          Error* error);
};

} // namespace platform
