#pragma once

#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/files/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <optional>

// A lasting reference to one file or folder: its path together with what
// names the item itself, its (device, inode), the identity of its volume
// (platform::Volume::identity) and its birth time where the file system
// records one. A link is referred to as the link, never its target.
//
// path() answers where the item is now:
// 1. the stored path, while it still holds the same item;
// 2. otherwise the item is looked for by its inode, reading only a few
//    folders: the folder of the stored path (a rename in place), and the
//    items folders of the Trash directories that could hold it (those of its
//    volume and the home Trash, from ComVantorel_PemmetSystemInfo): a move
//    to the Trash. A find becomes the stored path and makes the alias dirty;
// 3. otherwise, when another item now stands at the stored path on the
//    alias's own volume (a file saved by writing a new copy and renaming it
//    over the old), that item is taken as the new identity (dirty as well);
// 4. otherwise nothing. When the alias's volume is not mounted (the stored
//    path now lands on another volume) the alias is inaccessible as well.
// Not followed: moves into other folders, renames of a folder above the item,
// moves across volumes (a copy is another item), a Trash whose items folder
// cannot be read, and an item whose new name is not valid text (logged).
//
// Identity: the inode must match, on the same device or, when the device
// number changed (after a re-mount), on a volume with the same identity; the
// birth time must match when both sides know one. An alias decoded without
// device and inode (an older or foreign archive) refers to its path alone.
//
// Equality: two aliases with an identity are equal when their inodes match
// and their volumes do (by identity when both know one, else by device); two
// without are equal when their stored paths are; the hash follows the inode,
// or the path. Step 3 above changes the identity, and with it equality.
//
// An unmounted volume only comes back with a mount, so an alias that found
// its volume missing does not search again until the mount state changes:
// callers report mounts and unmounts with invalidate(). The stored path is
// still checked on every call, so an item back at its stored path on a
// volume that returned unreported is seen.
//
// Bookmark data is the alias's own keyed archive (class
// "ComVantorel_PemmetFileAlias") with the keys "path" (string, absolute),
// "device" and "inode" (integers, both or neither; inode not 0),
// "volumeIdentity" (string, optional) and "birthTime" (nanoseconds since
// 1970, optional). Decoding refuses anything else with a clear error.
// An archive made host-independent (platform::KeyedArchiver's context, for
// exports and shared rules files) holds the path alone, a path in the home
// folder written "~" or "~/...", which decoding expands against the reading
// user's home, so that the alias refers to the same place there.
//
// One alias may be used from several threads; its own state is guarded.
class ComVantorel_PemmetFileAlias final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_PemmetFileAlias"); }

    // An alias of the item at `path` (made absolute and cleaned, not resolved:
    // a link is the link); none, with *error, when nothing is there.
    static std::shared_ptr<ComVantorel_PemmetFileAlias> fileAliasWithPath(const QString& path,
                                                                          platform::Error* error = nullptr);
    // The alias stored in bookmark data; none, with *error, when the data is
    // not a sound archive of one.
    static std::shared_ptr<ComVantorel_PemmetFileAlias> fileAliasWithBookmarkData(const QByteArray& data,
                                                                                  platform::Error* error = nullptr);
    QByteArray bookmarkData(platform::Error* error = nullptr) const;

    // Drops what aliases remember about missing volumes; call it when a
    // volume is mounted or unmounted.
    static void invalidate();

    // While on (for the loading of settings from an older version), every
    // alias decoded is dirty, so that its owner writes it again.
    static void setRegenerateBookmarksMode(bool on);
    static bool regenerateBookmarksMode();

    // For decoding; an alias without a path resolves to nothing.
    ComVantorel_PemmetFileAlias() = default;
    ComVantorel_PemmetFileAlias(const ComVantorel_PemmetFileAlias& other);
    ComVantorel_PemmetFileAlias& operator=(const ComVantorel_PemmetFileAlias&) = delete;

    // The item's current path, or empty when it cannot be found (see above).
    QString path();
    // Whether the item could not be found because its volume is not mounted.
    // Resolves like path().
    bool isInaccessible();
    // One look at the stored path, for a caller about to use the item there:
    // when the item stands at its stored path (path() would answer it
    // without following anything, and the item is not inaccessible), that
    // path with the attributes the look read (link not followed; type,
    // inode and birth time asked). None otherwise, when path() tells where
    // the item went or that it is gone.
    struct InPlace {
        QString path;
        struct statx attributes;
    };
    std::optional<InPlace> lookInPlace();
    // The path stored when the item was last found (or as made or decoded).
    QString lastResolvedPath() const;
    // Replaces the stored path; the identity stays.
    void setLastResolvedPath(const QString& path);

    // Raised when resolving changed what the alias stores, and by decoding in
    // regeneration mode; the owner lowers it after writing the alias out.
    bool isDirty() const;
    void setDirty(bool dirty);

    bool hasIdentity() const;

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    // <ComVantorel_PemmetFileAlias "/stored/path">
    QString description() const override;
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

    // What names the item: the item as the file system knows it, and the
    // lasting identity of its volume, which tells it again after a re-mount
    // numbered the device anew; public for the resolving code.
    struct Identity {
        platform::FileIdentity item;
        QString volume;
    };

private:
    struct State {
        QString path;
        // The path as the system calls spell it, kept with it: every path()
        // checks the stored path first, and most find the item there.
        QByteArray nativePath;
        std::optional<Identity> identity;
        bool dirty = false;
        bool inaccessible = false;
        // The mount generation at which the volume was found missing.
        std::optional<quint64> missingVolumeGeneration;
    };

    // Brings state_ up to date with the file system and answers the current
    // path (empty when none); mutex_ held.
    QString resolveLocked();
    static void setPath(State& state, const QString& path);
    State snapshot() const;

    mutable std::mutex mutex_;
    State state_;
};
