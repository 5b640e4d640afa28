#pragma once

#include "platform/core/Error.h"
#include "platform/files/DirectoryNameList.h"
#include "platform/files/FileDescriptor.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct stat;
struct statx;

namespace platform {

// Helpers for walking folders through descriptors: each level is opened
// relative to its parent without following links, so a folder swapped for a
// link during a walk can never lead the walk (or a removal) elsewhere. Names
// stay bytes (see NativePath).
class DirectoryEntries {
public:
    // The entry names of the folder open at `dirFd`, without "." and "..",
    // sorted by bytes.
    static std::optional<QList<QByteArray>> list(int dirFd, const QString& displayPath, Error* error);
    // The same names packed, for a caller that holds them a while (a walk).
    static std::optional<DirectoryNameList> listPacked(int dirFd, const QString& displayPath, Error* error);

    // Calls `visit` with each entry name (not "." or "..") in the order the
    // folder gives them, until `visit` answers false.
    static bool forEach(int dirFd, const QString& displayPath, const std::function<bool(const QByteArray&)>& visit,
                        Error* error);
    // The same with the inode number each entry gives (on some file
    // systems, overlayfs among them, not the one statx would tell).
    using InodeVisit = std::function<bool(const QByteArray& name, quint64 inode)>;
    static bool forEachWithInode(int dirFd, const QString& displayPath, const InodeVisit& visit, Error* error);

    // Opens `name` inside `dirFd` (or a path when `dirFd` is AT_FDCWD) as a
    // folder, refusing a link.
    static FileDescriptor openDirectory(int dirFd, const QByteArray& name, const QString& displayPath,
                                        Error* error);

    // Opens the folder `name` inside `dirFd` (refusing a link) and calls
    // `visit` with its descriptor, each entry name in list() order and that
    // entry's display path ("displayPath/name"), until `visit` answers false.
    using ChildVisit = std::function<bool(int folderFd, const QByteArray& child, const QString& childPath)>;
    static bool forEachChild(int dirFd, const QByteArray& name, const QString& displayPath, const ChildVisit& visit,
                             Error* error);

    // lstat of `name` inside `dirFd`.
    static bool statEntry(int dirFd, const QByteArray& name, struct stat* info, const QString& displayPath,
                          Error* error);
    // The same through statx, with the birth time where the file system
    // keeps one (basic stats and STATX_BTIME; no automount triggered).
    static bool statxEntry(int dirFd, const QByteArray& name, struct statx* info, const QString& displayPath,
                           Error* error);
    // The same for a name held elsewhere (NUL-terminated), as a walk holds
    // the names of its folders.
    static bool statxEntry(int dirFd, const char* name, struct statx* info, const QString& displayPath, Error* error);
    // `info` as lstat tells it.
    static struct stat statOf(const struct statx& info);
};

} // namespace platform
