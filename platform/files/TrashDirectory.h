#pragma once

#include "platform/core/Error.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/TrashInfo.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// One Trash directory of the user: a folder with "files" (the trashed items),
// "info" (one "<name>.trashinfo" per item) and, optionally, "directorysizes".
//
// The home Trash serves the volume of the user's data folder. Any other volume
// has its own, below its top directory (its mount point):
//   - "$topdir/.Trash/$uid" when "$topdir/.Trash" is a real folder (not a
//     symbolic link) with the sticky bit set, as an administrator provides it;
//   - otherwise "$topdir/.Trash-$uid".
// Either must be a real folder owned by the user, as must its "files" and
// "info" folders; anything else is never used, so another user cannot plant a
// Trash that receives this user's files.
class TrashDirectory {
public:
    enum class Kind { Home, VolumeShared, VolumeOwn };

    // Longest name a trashed item gets, so that "<name>.trashinfo" fits in a
    // directory entry; longer names are shortened (the info file keeps the
    // original path).
    static constexpr qsizetype maximumItemNameBytes = 255 - 10;

    // The home Trash at `path`; with `create`, missing folders are made (0700).
    static std::optional<TrashDirectory> home(const QString& path, bool create, Error* error);
    // The Trash to use on the volume whose top directory is `topDirectory`;
    // with `create`, the missing folders of the one to use are made.
    static std::optional<TrashDirectory> forVolume(const QString& topDirectory, bool create, Error* error);
    // Every usable Trash of the user that exists on that volume (both kinds can).
    static QList<TrashDirectory> existingOnVolume(const QString& topDirectory);
    // The volume Trash whose folder is `path` ("$topdir/.Trash-$uid" or
    // "$topdir/.Trash/$uid"), when it is a usable one.
    static std::optional<TrashDirectory> volumeTrashAt(const QString& path, Error* error);

    Kind kind() const { return kind_; }
    bool isHome() const { return kind_ == Kind::Home; }
    // The folder holding "files" and "info".
    const QString& path() const { return path_; }
    // The volume's top directory; empty for the home Trash.
    const QString& topDirectory() const { return topDirectory_; }
    QString filesPath() const;
    QString infoPath() const;
    QString itemPath(const QString& name) const;

    bool operator==(const TrashDirectory& other) const { return path_ == other.path_; }

    FileDescriptor openFiles(Error* error) const;
    FileDescriptor openInfo(Error* error) const;

    // What the info file stores for an item at `absolutePath`: the path itself in
    // the home Trash, the path below the top directory in a volume's Trash.
    QString storedPathFor(const QString& absolutePath) const;

    // Reserves a free name in files/ for an item called `preferredName` by
    // creating its info file exclusively and writing `info` into it: "name",
    // then "name 2", "name 3", ... (before the extension), shortened to
    // maximumItemNameBytes. The item itself is not moved. `beforeReserving`,
    // when given, is told each free-looking name before its info file is
    // created (to record the intent first); answering false stops with its
    // error.
    using ReservationStep = std::function<bool(const QString& name, Error* error)>;
    QString reserve(const QString& preferredName, const TrashInfo& info, Error* error,
                    const ReservationStep& beforeReserving = {}) const;
    // Removes the info file of a reservation that was not used.
    void releaseReservation(const QString& name) const;

    std::optional<TrashInfo> readInfo(const QString& name, Error* error) const;
    // The info file of `name` as it stands, unparsed (bounded by TrashInfo::maximumSize).
    std::optional<QByteArray> readInfoData(const QString& name, Error* error) const;
    // "<info folder>/<name>.trashinfo".
    QString infoFilePath(const QString& name) const;
    // Removes the info file of `name`; a missing one is no failure.
    bool removeInfo(const QString& name, Error* error) const;

    // The reserve() candidate for `name` with `counter` (1 = the name itself).
    static QString candidateName(const QString& name, int counter);

private:
    TrashDirectory(Kind kind, QString path, QString topDirectory)
        : kind_(kind), path_(std::move(path)), topDirectory_(std::move(topDirectory)) {}

    static QString volumeTrashPath(const QString& topDirectory, Kind kind);
    // Opens "files" or "info", checked as when the Trash was found.
    FileDescriptor openPart(const QString& name, Error* error) const;
    // Checks (and with `create` makes) the volume Trash of `kind` below the open top directory.
    static bool openVolumeTrash(int topFd, const QString& topDirectory, Kind kind, bool create, Error* error);

    Kind kind_ = Kind::Home;
    QString path_;
    QString topDirectory_;
};

} // namespace platform
