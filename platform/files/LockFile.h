#pragma once

#include "platform/core/Error.h"
#include "platform/files/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// An exclusive advisory lock (flock) on a lock file, held while this object
// lives. Locks are per open file: two LockFiles on one path exclude each other
// even inside one process, and a process that ends drops its locks.
//
// Lock files have the extension "ferlolock". A folder is locked through the
// hidden file ".ferlolock" inside it; anything else (a file, or a path where
// nothing exists) through the hidden file ".<name>.ferlolock" beside it. Lock
// files are never deleted, and never count as work for the rules
// (isLockFileName).
class LockFile {
public:
    enum class Wait { No, Yes };

    static constexpr char extension[] = "ferlolock";
    // The permission bits of a newly made lock file.
    static constexpr unsigned defaultMode = 0700;

    // The lock file that locks `path`: "<path>/.ferlolock" when `path` is an
    // existing folder (a link to one counts), else "<parent>/.<name>.ferlolock".
    static QString lockFilePathFor(const QString& path);

    // Whether a directory entry of this name is a lock file.
    static bool isLockFileName(const QByteArray& name);
    static bool isLockFilePath(const QString& path);

    // Opens (creating it when absent) the lock file at `lockFilePath` without
    // following a symbolic link, and locks it. With Wait::No a lock held
    // elsewhere fails at once (code EWOULDBLOCK); with Wait::Yes the call
    // waits until it is free. An unlocked LockFile and *error on failure.
    static LockFile acquire(const QString& lockFilePath, Wait wait, Error* error, unsigned mode = defaultMode);

    // Takes the exclusive flock of a descriptor opened elsewhere, as acquire()
    // does (retried after signals); false with errno set (EWOULDBLOCK when
    // held elsewhere and Wait::No).
    static bool lockDescriptor(int fd, Wait wait);

    // acquire() on lockFilePathFor(path).
    static LockFile lockPath(const QString& path, Wait wait, Error* error);

    // Whether some open file (in this or another process) holds a lock on the
    // lock file; false when it does not exist. The probe takes and drops a
    // shared lock, so a non-blocking acquire elsewhere at that very moment can
    // fail once.
    static std::optional<bool> isHeld(const QString& lockFilePath, Error* error);

    LockFile() = default;
    LockFile(LockFile&&) noexcept = default;
    LockFile& operator=(LockFile&&) noexcept = default;

    bool isLocked() const { return fd_.isValid(); }
    int descriptor() const { return fd_.get(); }

    // Hands the locked descriptor to the caller, whose close() releases the lock.
    int release() { return fd_.release(); }
    void unlock() { fd_.reset(); }

private:
    explicit LockFile(FileDescriptor fd) : fd_(std::move(fd)) {}

    FileDescriptor fd_;
};

} // namespace platform
