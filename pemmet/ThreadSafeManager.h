#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The file manager every thread of a program may share: it holds no state of
// its own, and each call hands its work to the platform layer
// (platform/files, platform/system), so calls from several threads at once
// are as safe as the file system makes them. The Trash, the home folder and
// the mount table come from the process's system information
// (ComVantorel_PemmetSystemInfo::sharedInstance), so tests can move them into
// temporary folders.
//
// Failures are answered as values: false, an empty string or nothing, with
// *error set when an Error is passed.
class ComVantorel_PemmetThreadSafeManager {
public:
    // Existence. A symbolic link counts as itself, dangling or not, unless
    // `followLastLink` asks for what it points to (links in the folders
    // above are always followed). *isDirectory tells a folder; a link to a
    // folder is one only when followed.
    bool pemmetFileExistsAtPath(const QString& path, bool followLastLink = false) const;
    bool pemmetFileExistsAtPath(const QString& path, bool* isDirectory, bool followLastLink = false) const;

    // The size of an item's contents in bytes (see platform::ContentSize:
    // links are not followed, hidden entries count only with
    // `includeHiddenFiles`). With a limit the walk stops once the total
    // exceeds it, so an answer above the limit is only a lower bound.
    std::optional<quint64> pemmetSizeOfContentsAtPath(const QString& path, bool includeHiddenFiles,
                                                      platform::Error* error = nullptr) const;
    std::optional<quint64> pemmetSizeOfContentsAtPath(const QString& path, quint64 limit, bool includeHiddenFiles,
                                                      platform::Error* error = nullptr) const;

    // Moves the item to the Trash of its volume the freedesktop.org way, with
    // the info file that lets a file manager put it back (platform::Trash).
    // Both forms are the same move; the second is kept for callers that
    // name it.
    bool pemmetRecyclePath(const QString& path, platform::Error* error = nullptr) const;
    bool pemmetPosixRecyclePath(const QString& path, platform::Error* error = nullptr) const;

    // Overwrites and removes the item (platform::SecureRemoval, a best effort
    // on journaling and flash storage).
    bool pemmetSecureRemovePath(const QString& path, platform::Error* error = nullptr) const;

    // The value of the extended attribute `key` (a full Linux name such as
    // "user.xdg.comment"). An item without it, or on a file system without
    // extended attributes, answers nothing with *error cleared; any other
    // failure answers nothing with *error set, so callers tell "no value"
    // from "could not read" by the error.
    std::optional<QByteArray> pemmetXattrValueForKey(const QString& key, const QString& path,
                                                     platform::Error* error = nullptr) const;

    // The item's comment (platform::FileAnnotations, "user.xdg.comment"); an
    // empty comment removes it.
    bool pemmetSetFinderComment(const QString& comment, const QString& path,
                                platform::Error* error = nullptr) const;
    std::optional<QString> pemmetFinderCommentForFile(const QString& path, platform::Error* error = nullptr) const;

    // Whether another process has the item open (platform::OpenFileScanner).
    std::optional<bool> pemmetIsFileBusyAtPath(const QString& path, platform::Error* error = nullptr) const;
    // Whether the item is locked: immutable or append-only, or its lock file
    // is held (platform::FileInspection::isLocked).
    std::optional<bool> pemmetIsFileBSDLockedAtPath(const QString& path, platform::Error* error = nullptr) const;

    // A name derived from `baseName` that is free in `directory`
    // (platform::UniqueName), or empty when none is.
    QString pemmetUniqueNameInDirectory(const QString& directory, const QString& baseName,
                                        platform::Error* error = nullptr) const;
    // Makes a new folder under such a name and answers its path.
    QString pemmetCreateUniqueDirectoryInDirectory(const QString& directory, const QString& baseName,
                                                   platform::Error* error = nullptr) const;

    // Move and copy that never replace an existing item (platform::FileTransfer;
    // across volumes: copied, verified, then the source removed).
    bool pemmetMovePath(const QString& source, const QString& target, platform::Error* error = nullptr) const;
    bool pemmetCopyPath(const QString& source, const QString& target, platform::Error* error = nullptr) const;

    // Packs the items into a new ZIP archive at `archivePath`, which must not
    // exist and must be a usable name: the archive is written unnamed, read
    // back completely when `verify` asks (every entry and byte that was
    // packed), and only then given its name, never replacing anything
    // (platform::ZipArchiveWriter::createWhenComplete). A failure leaves no
    // file behind (ThreadSafeManagerArchives.cpp).
    bool pemmetCreateArchiveOfPaths(const QStringList& paths, const QString& archivePath, bool verify,
                                    platform::Error* error = nullptr) const;
    // Unpacks the archive at `path` (with the other parts of a multi-part
    // archive) into `directory` the safe way of platform::ArchiveUnpacker,
    // within the free space of the directory's volume. *unarchivedPath
    // receives what it became, *inputFiles the archive files it read.
    bool pemmetUnpackArchiveAtPath(const QString& path, const QString& directory, QString* unarchivedPath,
                                   platform::Error* error = nullptr, QStringList* inputFiles = nullptr) const;

    // Whether both paths lead to one item (same device and inode).
    std::optional<bool> pemmetIsSameFile(const QString& first, const QString& second,
                                         platform::Error* error = nullptr) const;
    // Whether the folder holds no entries (hidden ones count, lock files not).
    std::optional<bool> pemmetIsDirectoryEmptyAtPath(const QString& path, platform::Error* error = nullptr) const;

    // The volume that holds `path` (a path that does not exist yet: where it
    // would be made). The "UUID" is the volume's lasting identity
    // (platform::Volume::identity): the file system's UUID, or for volumes
    // without one (tmpfs, network shares) a UUID made from their type, source
    // and mount point. The URL is the network address of a remote volume and
    // the file URL of the mount point for a local one.
    QString pemmetMountPointForVolumeWithPath(const QString& path, platform::Error* error = nullptr) const;
    QString pemmetUUIDForDiskWithPath(const QString& path, platform::Error* error = nullptr) const;
    QUrl pemmetURLForVolumeWithPath(const QString& path, platform::Error* error = nullptr) const;
    QString pemmetFilesystemTypeAtPath(const QString& path, platform::Error* error = nullptr) const;

    // Lowers (or gives back) the disk priority of the calling thread and of
    // the threads it starts afterwards (platform::ThreadIoPriority).
    static bool pemmetUseLowPriorityIO(bool low, platform::Error* error = nullptr);

    // The path for showing: "~" for the home folder, "~/..." below it, any
    // other path as it stands.
    QString pemmetDisplayPathForPath(const QString& path) const;
    // The other way: "~" and "~/..." made absolute against the home folder,
    // cleaned; any other path as it stands. Empty for a "~" form when there
    // is no home folder to expand it against.
    QString pemmetPathByExpandingTilde(const QString& path) const;
};

// The process's one file manager.
const ComVantorel_PemmetThreadSafeManager& pemmetThreadSafeManager();
