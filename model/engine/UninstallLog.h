#pragma once

#include "platform/core/Date.h"
#include "platform/core/Value.h"
#include "platform/files/LockFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The uninstall log: the applications the user's worker swept, so that the
// helper can tell when Trash runs have something to look at and old entries
// can be purged.
//
// It lives in the user's own shared folder ($XDG_DATA_HOME/Ferlo-shared,
// ComVantorel_FerloCommon::ferloSharedPath) as "Uninstall Log". Unlike a
// machine-wide log it is per user: the folder is made 0700 and the log 0600,
// so no other account can plant entries, read them, or move the check date,
// which lives on the log itself.
//
// File layout: 4 bytes format version (1, big-endian), then a binary
// property list (an array of entry dictionaries) compressed with gzip and
// enciphered with pemmetEncipherData (AES-256-GCM). A 0-byte file is a valid,
// empty log.
//
// The log is hostile input all the same: it is opened without following a
// symbolic link, read only up to maxLogBytes, inflated only up to
// maxPlainBytes, and every entry is validated (sanitizedEntry): a log that
// fails any of these is damaged, is never trusted, and is set aside as
// "Uninstall Log.damaged" (or "Uninstall Log 2.damaged", ...) by the next
// append rather than overwritten.
//
// Entry keys: "Event Type" (integer, 0 = moved to the Trash), "User" (the
// short name), "Date", "App Principal Name" (the software's file name),
// "App Names" and "Identifiers" (arrays of strings), and optionally "App
// Display Name" and "App Icon" (image bytes, at most maxIconBytes).
//
// Read-modify-write cycles hold the exclusive lock of the hidden lock file
// beside the log (platform::LockFile: opened O_NOFOLLOW, never world
// writable), taken with blocking, so workers and the helper of the user
// never lose each other's entries. Within one object the lock is re-entrant.
class ComVantorel_FerloUninstallLog {
public:
    static constexpr quint32 formatVersion = 1;
    static constexpr qint64 maxLogBytes = 16 * 1024 * 1024;
    static constexpr qsizetype maxPlainBytes = 64 * 1024 * 1024;
    static constexpr qsizetype maxEntries = 20000;
    static constexpr qsizetype maxNamesPerEntry = 64;
    static constexpr qsizetype maxTextLength = 1024;
    static constexpr qsizetype maxIconBytes = 256 * 1024;
    static constexpr double purgeAge = 2592000.0; // 30 days
    // The extended attribute on the log that holds the last check date.
    static const QByteArray checkDateAttribute;

    // "<ferloSharedPath>/Uninstall Log".
    static QString defaultPath();

    explicit ComVantorel_FerloUninstallLog(QString path = defaultPath()) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    // Locking fails when the log does not exist or the lock file cannot be
    // had (a link in its place, no permission).
    bool lock();
    void unlock() { lock_.unlock(); }
    bool isLocked() const { return lock_.isLocked(); }

    // With the lock held. A missing or 0-byte log reads as an empty array;
    // a damaged one (see above) as none, with the reason logged.
    std::optional<platform::Array> readEntries();
    bool writeEntries(const platform::Array& entries);

    // Adds the entries at the end, making the folder and the log when
    // missing; false for an empty list or on failure. Entries that fail
    // sanitizedEntry are not written.
    bool appendEntries(const platform::Array& entries);
    bool appendEntry(const platform::Dictionary& entry) { return appendEntries(platform::Array{entry}); }

    std::optional<platform::Array> entries();
    // The entries whose "Date" is missing or not earlier than `date`, in log
    // order; none when the log was not modified since `date` or cannot be read.
    std::optional<platform::Array> entriesSinceDate(platform::Date date);
    // The same since lastCheckDate; then now becomes the check date.
    std::optional<platform::Array> entriesSinceLastCheck();
    // Whether the log changed at or after `date` (YES when it is missing).
    bool hasEntriesSinceDate(platform::Date date);
    bool hasEntriesSinceLastCheck() { return hasEntriesSinceDate(lastCheckDate()); }
    // Drops the oldest entries dated more than 30 days before now.
    void purgeEntries();

    // Whole seconds, "yyyy-MM-dd HH:mm:ss +0000"; the distant past when unset.
    platform::Date lastCheckDate() const;
    void writeOutLastCheckDate(platform::Date date);

    // The entry reduced to its known keys with values of the right kinds,
    // or none when a required key is missing or unusable. Names are cut to
    // one checked path component (their last one); an oversized icon is
    // dropped.
    static std::optional<platform::Dictionary> sanitizedEntry(const platform::Value& entry);
    // The last path component of `name` when it is one usable file name
    // (not empty, ".", "..", without NUL, at most 255 bytes), else "".
    static QString reducedComponent(const QString& name);

private:
    bool prepareFolderAndLog();
    bool setAsideDamagedLog();
    std::optional<platform::Array> decodeEntries(const QByteArray& contents);
    std::optional<platform::Date> modificationDate() const;

    QString path_;
    platform::LockFile lock_;
};
