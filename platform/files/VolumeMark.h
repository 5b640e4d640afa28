#pragma once

#include "platform/core/Value.h"
#include "platform/files/MountTable.h"

#include <QString>

#include <optional>

namespace platform {

// What tells the volume a folder stands on, read while what a program keeps
// about the folder's items is made, so that a later look can tell whether
// the path still leads to that volume. A removable disk unplugged, or a
// share not mounted, leaves its mount point behind as an empty folder of
// the volume above: taken for the folder, it would look as if every item
// had gone.
//
// "The same volume" must hold across a re-plug and a reboot, which hand out
// device numbers and device names (/dev/sdc1, /dev/loop3) anew, so neither
// is compared. The readings, strongest first:
// - the folder was a mount point (its device unlike its parent's) and no
//   longer is: its volume is away, whatever the mount table says;
// - the mount point of the volume holding the folder, and its file-system
//   type: another one means another volume (an empty mount point lies on
//   the volume above, mounted elsewhere);
// - the file system's UUID (Volume::filesystemUuid) when both readings have
//   one: another UUID at the same place is another disk;
// - without a UUID, the mount's source unless it names a device node
//   (a share's "//host/share" or "host:/export", a tmpfs's name).
// A reading that cannot be made (no mount table) compares by the first
// alone. Each wrong guess of "away" only delays the work until the volume is
// back; a wrong "same" would take an empty mount point for the folder.
//
// Stored as a dictionary: "Mount Point" (string), "File System" (type),
// "Source" (string), "UUID" (string, absent when none was read), "Is Mount
// Point" (boolean). A dictionary without "Mount Point" holds no reading.
class VolumeMark {
public:
    QString mountPoint;
    QString filesystemType;
    QString source;
    QString uuid;
    bool folderIsMountPoint = false;

    // The reading of the folder at `folder` (an existing folder; links
    // followed) against `table`; none when the folder cannot be read. The
    // table's part is left empty when no mount of it holds the folder.
    static std::optional<VolumeMark> read(const QString& folder, const std::optional<MountTable>& table);
    static std::optional<VolumeMark> fromDictionary(const Value& stored);
    Dictionary toDictionary() const;

    enum class Verdict {
        same,
        // Another file system (another UUID) mounted where the recorded one
        // was, of the same type.
        otherAtSamePlace,
        away,
    };
    // What `now` is to `recorded`; *why (when given) says how they differ.
    static Verdict compare(const VolumeMark& recorded, const VolumeMark& now, QString* why = nullptr);

    bool operator==(const VolumeMark&) const = default;
};

} // namespace platform
