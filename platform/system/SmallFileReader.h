#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Reads configuration files that other programs (or anyone) may have written:
// only regular files (a FIFO, device or folder under a trusted name is refused
// without blocking), and only up to a size limit, so a hostile or runaway file
// costs neither a hang nor unbounded memory. Symbolic links are followed, as
// installed entries often are links.
class SmallFileReader {
public:
    // The whole content of `path` into `contents`. Fails (EFBIG) for a file
    // larger than `maxBytes`, also when it grows past the limit while read.
    static bool read(const QString& path, qint64 maxBytes, QByteArray* contents, Error* error);
};

} // namespace platform
