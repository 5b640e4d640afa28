#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QStringList>

namespace platform {

// Unpacks an archive (zip, tar with any compression, 7z, rar, ... as
// libarchive reads them; never a manifest that only names files, such as
// mtree) next to it, treating its contents as hostile:
//
// - Everything is written into a new hidden folder inside the destination
//   (a ScratchFolder, so one that a killed process left is cleared later),
//   through folder descriptors, one component at a time, never following a
//   link; a name that is absolute, holds "..", or is not a usable name
//   (NativePath::checkNewName) refuses the whole archive.
// - A symbolic link whose target is absolute or leads out of the unpacked
//   folder refuses the archive; so does a hard link to anything but a file
//   unpacked before it. Pipes, sockets and devices are left out.
// - Stored modes are taken less the umask, as tar does for a user (a member
//   stored writable by all is not unpacked so); set-id bits are dropped;
//   the user keeps read and write permission.
// - The data written is counted: past Limits::maximumBytes (or more than
//   Limits::maximumEntries entries) the unpacking stops, so an archive that
//   unpacks to far more than it holds cannot fill the disk.
//
// Only when all of it unpacked is the result moved into place, never
// replacing anything ("name 2" when the name is taken): a single item at the
// top of the archive becomes that item; several become a folder named after
// the archive. A failure removes the hidden folder and leaves nothing behind.
class ArchiveUnpacker {
public:
    struct Limits {
        quint64 maximumBytes = 0;
        qint64 maximumEntries = 200000;
    };

    // What may be unpacked into `directory`: the free space of its volume
    // less a reserve (5% of the volume, at most 1 GiB), so that unpacking
    // never takes the last of it.
    static Limits limitsForDirectory(const QString& directory, Error* error);

    // The files that make up the archive at `path`, first part first:
    // "name.part1.rar", "name.part2.rar", ...; "name.rar", "name.r00", ...;
    // "name.7z.001", "name.7z.002", ...; else the path alone.
    static QStringList partsOfArchive(const QString& path);

    // The name of the folder that holds several unpacked items: the archive's
    // name without its archive extensions ("photos.tar.gz" -> "photos").
    static QString folderNameForArchive(const QString& path);

    // Unpacks the archive made of `parts` into `directory` and answers the
    // path of what it became; empty, with *error, when it failed.
    static QString unpack(const QStringList& parts, const QString& directory, const Limits& limits, Error* error);
};

} // namespace platform
