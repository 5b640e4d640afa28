#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QStringList>

namespace platform {

// Packs items into a new ZIP archive through libarchive. Each item is stored
// under its own name at the top of the archive (a folder with everything in
// it, below "name/"); symbolic links are stored as links, never followed, and
// sockets, pipes and devices are left out. Items are read through folder
// descriptors without following links, so an item swapped for a link while
// it is packed is never read through.
//
// The archive file is created exclusively (an existing file is never
// replaced) and flushed to disk before the call answers; a failed call
// removes what it wrote.
class ZipArchiveWriter {
public:
    // What an archive holds, for checking it after writing.
    struct Contents {
        qint64 entries = 0;
        qint64 bytes = 0; // file data, unpacked
    };

    static bool create(const QStringList& paths, const QString& archivePath, Contents* written, Error* error);

    // The same, but the archive gets its name only once it is complete: it is
    // written as an unnamed file in the archive's folder (O_TMPFILE; where the
    // file system has none, under a hidden name removed on failure), read back
    // completely when `verify` asks, flushed, and only then linked under
    // `archivePath`, never replacing anything. A process killed on the way
    // leaves no partial archive behind.
    static bool createWhenComplete(const QStringList& paths, const QString& archivePath, bool verify, Error* error);

    // Reads the whole archive back (every entry's data, whose checksums
    // libarchive checks) and answers whether it holds exactly `expected`.
    static bool verify(const QString& archivePath, const Contents& expected, Error* error);
};

} // namespace platform
