#pragma once

#include "platform/core/Error.h"

#include <QString>

#include <atomic>
#include <limits>
#include <optional>

namespace platform {

// The size of an item's contents in bytes: a file's size, a link's own size
// (links are never followed), a folder's the sum over everything inside it at
// any depth (folders themselves add nothing; a file with several hard links
// counts once per name). Hidden entries (names beginning with ".") and all
// they hold are skipped unless `includeHidden`; the measured item itself
// always counts.
//
// The walk stops as soon as the running total exceeds `limit`: limitReached is
// then set and bytes is only a lower bound. When any part of a folder cannot
// be read the answer is nothing, with *error: a partial sum is never given as
// the whole. Entries removed while the walk runs are simply gone.
class ContentSize {
public:
    struct Result {
        quint64 bytes = 0;
        bool limitReached = false;
    };

    static constexpr quint64 noLimit = std::numeric_limits<quint64>::max();

    static std::optional<Result> measure(const QString& path, quint64 limit, bool includeHidden, Error* error);
    // The same walk, given up before the next entry once `*stop` is set
    // (a display that no longer wants the size): nothing, with ECANCELED.
    static std::optional<Result> measure(const QString& path, quint64 limit, bool includeHidden,
                                         const std::atomic_bool* stop, Error* error);
};

} // namespace platform
