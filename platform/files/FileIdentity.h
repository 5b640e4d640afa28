#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct stat;
struct statx;

namespace platform {

// An item as the file system knows it, whatever path reaches it: its device
// (dev_t as the kernel packs it) and inode. Two paths lead to one item when
// their identities are equal; a folder renamed keeps its identity, one put in
// its place (or a link to another) has another.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileIdentity&) const = default;

    static FileIdentity of(const struct stat& info);
    static FileIdentity of(const struct statx& info);

    // The identity of the item at `path`. With `followLinks` a final link
    // answers for the item it leads to; without, for itself. Nothing, with
    // *error, when the item cannot be read (it is gone, say). No automount is
    // triggered.
    enum class Links { follow, noFollow };
    static std::optional<FileIdentity> ofPath(const QString& path, Links links, Error* error = nullptr);
    static std::optional<FileIdentity> ofNativePath(const QByteArray& path, Links links, Error* error = nullptr);
};

} // namespace platform
