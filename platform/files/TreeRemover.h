#pragma once

#include "platform/core/Error.h"
#include "platform/files/TreeCopier.h"

#include <QByteArray>

namespace platform {

// Removes an item and everything in it through folder descriptors, never
// following a link (a link is removed, not what it points to). It goes on past
// a failure, removing what it can, and reports the first failure.
class TreeRemover {
public:
    struct Options {
        // Give folders owner write and search permission before emptying them:
        // for our own partial copies, whose folders may already carry the
        // read-only permissions of their sources.
        bool makeFoldersWritable = false;
        // Overwrite the data of each regular file with zeros, and flush it,
        // before removing it. A file with other hard links is only unlinked:
        // its data still belongs to the other names.
        bool overwriteFiles = false;
        // Remove only the items of this manifest (paths from the item's own
        // name down), and only while unchanged since they were recorded;
        // anything new or changed stays in place and is reported.
        const TreeCopier::Manifest* onlyUnchanged = nullptr;
    };

    static bool remove(const QByteArray& path, const Options& options, Error* error);
};

} // namespace platform
