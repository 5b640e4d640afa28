#pragma once

#include <QString>

#include <sys/types.h>

namespace platform {

// One line of /proc/self/mountinfo, with its escapes (\040 and the like) undone.
// Paths are decoded with the local 8-bit codec, so they compare equal to the
// paths the rest of the program builds from file names.
struct MountEntry {
    int mountId = 0;
    int parentId = 0;
    dev_t device = 0;       // makedev(major, minor) of the mounted file system
    QString root;           // the directory of the file system that is mounted here ("/" unless a bind mount)
    QString mountPoint;     // where it is mounted
    QString mountOptions;   // per-mount options ("rw,relatime")
    QString filesystemType; // "ext4", "tmpfs", "nfs4", "fuse.sshfs", ...
    QString source;         // "/dev/sda1", "server:/export", "//server/share", "tmpfs", ...
    QString superOptions;   // per-file-system options

    // Whether the mount or its file system is mounted read-only.
    bool isReadOnly() const;
    bool operator==(const MountEntry&) const = default;
};

} // namespace platform
