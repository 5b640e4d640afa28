#pragma once

#include "platform/core/Error.h"
#include "platform/files/MountEntry.h"
#include "platform/files/MountTable.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace platform {

// A mounted volume: one visible entry of the mount table, with the identity and
// address that other code keys its data by.
class Volume {
public:
    // Where udev keeps one symlink per file-system UUID, pointing at the device node.
    static QString defaultDiskByUuidDirectory();

    explicit Volume(MountEntry entry, QString diskByUuidDirectory = defaultDiskByUuidDirectory());

    // The volume that holds `path`. Symlinks are resolved first; a path that does
    // not exist yet belongs to the volume where it would be created.
    static std::optional<Volume> containingPath(const QString& path, const MountTable& table, Error* error,
                                                const QString& diskByUuidDirectory = defaultDiskByUuidDirectory());

    const MountEntry& entry() const { return entry_; }
    QString mountPoint() const { return entry_.mountPoint; }
    QString filesystemType() const { return entry_.filesystemType; }
    dev_t device() const { return entry_.device; }

    // The file system's own UUID as udev lists it (its symlink resolves to the
    // mount's device node or to the mount's source), else as the superblock
    // of the block device the mount's source names holds it (libblkid; when
    // that device can be read); empty when it has none (tmpfs, network and
    // FUSE mounts) or none can be read.
    QString filesystemUuid() const;

    // An identity that survives reboots and re-mounts: the file-system UUID when
    // there is one; otherwise a name-based (version 5) UUID of the file-system
    // type, the mount source and the mount point, so a tmpfs or a network share
    // mounted at the same place from the same source keeps its identity.
    QString identity() const;

    // The network address of a remote volume: nfs://host/path for NFS,
    // smb://host/share for CIFS/SMB, sftp://[user@]host/path for sshfs
    // (a path relative to the remote home becomes /~/path), the mount source
    // itself for davfs. Empty for local volumes and for remote kinds with no
    // host in their source.
    QUrl url() const;

private:
    MountEntry entry_;
    QString diskByUuidDirectory_;
};

} // namespace platform
