#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

// The "directorysizes" cache of a Trash directory: one line per trashed folder,
//
//   <size in bytes> <mtime of its .trashinfo, seconds since 1970> <percent-encoded name>
//
// so that a Trash size can be summed without walking every trashed folder. The
// file is rewritten whole and atomically, under a lock (LockFile beside it,
// ".directorysizes.ferlolock") that every change of ours takes, so that two
// processes trashing at once both keep their lines; lines that do not parse
// are dropped (it is a cache: a missing line only means the size is computed
// again).
class TrashDirectorySizes {
public:
    static constexpr const char* fileName = "directorysizes";
    static constexpr qsizetype maximumSize = 16 * 1024 * 1024;

    struct Entry {
        quint64 size = 0;
        qint64 modificationTime = 0;
        QByteArray name; // the folder's name in files/, as bytes
        bool operator==(const Entry&) const = default;
    };

    // The entries of the cache in `trashPath`; empty when it has no cache.
    static std::optional<QList<Entry>> read(const QString& trashPath, Error* error);

    // Records `entry`, replacing any line for the same name. Lines for names no
    // longer in files/ go at the same time.
    static bool set(const QString& trashPath, const Entry& entry, Error* error);
    // Forgets the line for `name` (no cache, or no line, is no failure).
    static bool remove(const QString& trashPath, const QByteArray& name, Error* error);

    static QByteArray format(const QList<Entry>& entries);
    static QList<Entry> parse(const QByteArray& data);

private:
    static bool rewrite(const QString& trashPath, const QByteArray& replacedName, const Entry* added, Error* error);
};

} // namespace platform
