#pragma once

#include "platform/core/Error.h"
#include "platform/files/MountEntry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace platform {

// The mounts of this process as /proc/self/mountinfo lists them, in mount order
// (a later entry on the same mount point hides an earlier one).
class MountTable {
public:
    // Where the kernel publishes the table; tests pass their own file instead.
    static QString defaultSource();
    // A source that lists no mounts at all: what is known of no volume.
    static QString emptySource() { return QStringLiteral("/dev/null"); }
    // Larger sources are refused rather than read without bound.
    static constexpr qsizetype maximumSourceSize = 16 * 1024 * 1024;

    MountTable() = default;
    explicit MountTable(std::vector<MountEntry> entries) : entries_(std::move(entries)) {}

    // Reads and parses the table at `source`.
    static std::optional<MountTable> read(const QString& source, Error* error);
    // Parses mountinfo text. A malformed line fails the whole parse, naming the line.
    static std::optional<MountTable> parse(const QByteArray& text, Error* error);

    const std::vector<MountEntry>& entries() const { return entries_; }
    // Mount points in mount order; hidden (over-mounted) ones are listed once.
    QStringList mountPoints() const;

    // The mount that holds `path`: the visible mount with the longest mount point
    // that contains the path as whole components. `path` must be absolute and is
    // taken as it stands; use resolvedPath() first for paths with symlinks.
    const MountEntry* entryForPath(const QString& path) const;
    // The visible mount whose mount point is exactly `mountPoint`.
    const MountEntry* entryForMountPoint(const QString& mountPoint) const;

    // `path` made absolute with symlinks, "." and ".." resolved. A tail that does
    // not exist yet is kept as written (cleaned), so the result names where the
    // item would be. Empty, with `error` set, when no part of it resolves.
    static QString resolvedPath(const QString& path, Error* error);

    // Whether `path` is `directory` or lies below it, comparing whole components.
    static bool pathIsInside(const QString& path, const QString& directory);

private:
    std::vector<MountEntry> entries_;
};

} // namespace platform
