#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/stat.h>

namespace platform {

// Whole-file reads and writes for every file we own.
//
// A write never leaves a partly written target: the data goes to a new
// hidden temporary file in the target's folder (opened O_EXCL|O_CLOEXEC),
// is synced to disk, renamed over the target, and the folder is synced so
// that the rename itself survives a crash. Readers see the old content or
// the new, never a mixture; on failure the target is as it was and the
// temporary file is removed.
//
// A symbolic link at the target's path: the two writers differ, and the
// file decides which one it is written with.
//  - writeReplacingLink() for every file the settings window writes (the
//    preference domain, the folders' rules files and local rules databases,
//    shared rules files, exports, backups of converted rules, the desktop
//    and D-Bus entries, the text cache, the Trash's size cache) and for any
//    file at a path others write: the link is replaced and what it points
//    at is never written, so a link put there by a sync tool or another
//    user cannot turn a save into a write elsewhere.
//  - write() and writeStreamed() only for the background programs' own
//    files in their own folders (the folders' file databases, the helper's
//    sweep record, the uninstall log, which sets a link aside itself): a
//    link there is followed and the file it points at replaced, as a user
//    who keeps that data elsewhere by a link expects.
class AtomicFile {
public:
    // Replaces the content of `path` with `data`. An existing target keeps
    // its permission bits; a new one gets 0666 less the umask. When `path`
    // is a symbolic link the file it points at is replaced and the link
    // stays. Errors are POSIX errors ("NSPOSIXErrorDomain", code = errno)
    // naming the file.
    static bool write(const QString& path, const QByteArray& data, Error* error = nullptr);
    // write() of a file the settings window writes or that is kept at a path
    // others may write (see above): whatever stands at `path` is replaced by
    // the new file and never followed, so a symbolic link put there is
    // replaced and the file it points at stays untouched; a folder there
    // fails (EISDIR). The mode bits are kept only from a regular file there.
    static bool writeReplacingLink(const QString& path, const QByteArray& data, Error* error = nullptr);

    // Hands each piece to the file; answers false when it could not be written.
    using PieceWriter = std::function<bool(const QByteArray& piece)>;
    // The same, with the content made piece by piece while it is written, so
    // that a large file needs no buffer of its size: `produce` passes its
    // pieces to the writer it is given. When `produce` answers false the
    // target is left as it was; `error` then describes the failed write, or
    // is left to what `produce` made of it when no write failed.
    static bool writeStreamed(const QString& path, const std::function<bool(const PieceWriter&)>& produce,
                              Error* error = nullptr);

    // The whole content of the regular file at `path` into `contents`.
    // Fails with ENOENT when it is missing, EFBIG when it holds (or grows to)
    // more than `maxBytes`, EINVAL or EISDIR when it is not a regular file (a
    // FIFO is refused without blocking). `status`, when given, receives the
    // fstat of the descriptor read, so it describes exactly the content answered.
    static bool read(const QString& path, qint64 maxBytes, QByteArray* contents, Error* error = nullptr,
                     struct stat* status = nullptr);
    // read() of a file that must not be reached through a symbolic link in
    // its place: such a link fails with ELOOP instead of being followed.
    static bool readWithoutFollowingLink(const QString& path, qint64 maxBytes, QByteArray* contents,
                                         Error* error = nullptr, struct stat* status = nullptr);

    // The regular file at `path` opened for reading (O_CLOEXEC, without
    // blocking on a FIFO; `flags` adds e.g. O_NOFOLLOW), with the checks and
    // errors of read(): a descriptor the caller closes, with its fstat in
    // `status`, or -1 with `error` set.
    static int openForReading(const QString& path, int flags, qint64 maxBytes, struct stat* status,
                              Error* error = nullptr);

private:
    enum class AtLink { follow, replace };
    static bool writeStreamedAt(const QString& path, AtLink atLink,
                                const std::function<bool(const PieceWriter&)>& produce, Error* error);
    static bool readOpened(const QString& path, int flags, qint64 maxBytes, QByteArray* contents, Error* error,
                           struct stat* status);
};

} // namespace platform
