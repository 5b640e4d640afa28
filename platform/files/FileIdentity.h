#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct stat;
struct statx;

namespace platform {

// An item as the file system knows it, whatever path reaches it: its device
// (dev_t as the kernel packs it), inode and, where the file system records
// one and it was read, its birth time. Two paths lead to one item when their
// identities are equal; a folder renamed keeps its identity, one put in its
// place (or a link to another) has another.
//
// Equality asks the birth times only where both sides know one: an inode
// number freed (a file deleted, or moved to another volume) and taken by a
// new file shows there. Every read of an item from statx asks for its birth
// time, so whether an identity holds one is a matter of its volume, not of
// the read: on a volume that keeps birth times every side has one, on one
// that keeps none no side has, and equality is transitive. (Identities of
// `struct stat` reads hold none; they are compared only with each other.)
// Where the volume keeps no birth time, only an item that is still linked
// somewhere, or held open, vouches for its inode.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    // Nanoseconds since 1970.
    std::optional<qint64> birth;

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode
               && (!birth || !other.birth || *birth == *other.birth);
    }

    static FileIdentity of(const struct stat& info);
    // With the birth time when `info` holds one (STATX_BTIME in its mask).
    static FileIdentity of(const struct statx& info);
    // The identity of an item read with statx (link not followed, basic
    // stats and birth time asked), none when `info` holds no inode.
    static std::optional<FileIdentity> ofItem(const struct statx& info);
    // Whether `now` is the item read earlier as `before`: both reads hold an
    // identity, and it is one.
    static bool sameItem(const struct statx& now, const struct statx& before);

    // The identity of the item at `path`. With `followLinks` a final link
    // answers for the item it leads to; without, for itself. Nothing, with
    // *error, when the item cannot be read (it is gone, say). No automount is
    // triggered.
    enum class Links { follow, noFollow };
    static std::optional<FileIdentity> ofPath(const QString& path, Links links, Error* error = nullptr);
    static std::optional<FileIdentity> ofNativePath(const QByteArray& path, Links links, Error* error = nullptr);
};

} // namespace platform
