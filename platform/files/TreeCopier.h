#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QHash>

#include <sys/stat.h>

namespace platform {

// Copies one item to a new name: a regular file, a folder with everything in
// it, or a symbolic link (as a link, never followed). The copy keeps extended
// attributes, permission bits, times to the nanosecond and, where the user
// may set them, owner and group. Every file is flushed to disk and read back
// against its source (size and bytes) before the copy counts as done.
//
// The copy is built under a hidden temporary name beside the target and then
// renamed into place without replacing anything, so the target name shows
// nothing or the complete copy, and a target that exists (or appears) is never
// touched. On any failure the partial copy is removed and the source is left
// as it was. A source item that changes while it is copied fails the copy.
//
// Not copied, and failing the copy: FIFOs, sockets and device files, and trees
// nested deeper than maxDepth. Hard links inside a folder become separate
// files. Extended attributes in the "user." namespace must all arrive unless
// the target's file system keeps none at all (then they are dropped, as mv
// does); those of other namespaces (ACLs, security labels) are copied where
// the kernel lets us.
class TreeCopier {
public:
    // Each item the copy read, by its path from the source's own name down
    // ("photos", "photos/a.jpg"), with its attributes as read. A move removes
    // exactly these source items, and only while they are unchanged.
    using Manifest = QHash<QByteArray, struct stat>;

    static constexpr int maxDepth = 256;

    // Copies `source` to `target`, which must not exist. `manifest` may be null.
    // The copy is built under `partialName` (from newPartialCopyName(), so
    // that a caller can record it before the copy begins), or under a free
    // name of its own choice when empty.
    static bool copy(const QByteArray& source, const QByteArray& target, Manifest* manifest, Error* error,
                     const QByteArray& partialName = QByteArray());

    // Whether a directory entry is a copy still being built (hidden, named
    // ".ferlo-partial-" and a random suffix); such entries are not work for
    // the rules.
    static bool isPartialCopyName(const QByteArray& name);
    // A new random partial copy name.
    static QByteArray newPartialCopyName();

    // Whether two attribute snapshots show the same item with the same
    // contents: identity, type, size and modification and change times.
    static bool isUnchanged(const struct stat& before, const struct stat& after);
};

} // namespace platform
