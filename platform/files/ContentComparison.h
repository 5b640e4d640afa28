#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Whether two items hold the same contents, for duplicate detection. Both must
// be of the same type: regular files of the same size and bytes; symbolic
// links with the same target text (links are never followed, also not at the
// top); folders with the same entry names (compared as bytes, hidden ones
// included) whose entries compare equal in turn. Names of the two items
// themselves, permissions, times and attributes do not count. An item compared
// with itself (same device and inode) is equal.
//
// Answers nothing, with *error, when the contents cannot be read, when a
// FIFO, socket or device file is met (they have no contents to compare), or
// for folders nested deeper than TreeCopier::maxDepth.
class ContentComparison {
public:
    static std::optional<bool> contentsEqual(const QString& first, const QString& second, Error* error);
    // The same for native (byte) paths.
    static std::optional<bool> nativeContentsEqual(const QByteArray& first, const QByteArray& second, Error* error);
};

} // namespace platform
