#include "platform/system/SmallFileReader.h"

#include "platform/core/AtomicFile.h"

namespace platform {

// The bounded, non-blocking whole-file read is the one our own files use.
bool SmallFileReader::read(const QString& path, qint64 maxBytes, QByteArray* contents, Error* error)
{
    return AtomicFile::read(path, maxBytes, contents, error);
}

} // namespace platform
