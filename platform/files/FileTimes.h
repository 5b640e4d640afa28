#pragma once

#include "platform/core/Date.h"
#include "platform/core/Error.h"

#include <QString>

#include <optional>

struct statx;
struct statx_timestamp;

namespace platform {

// The times statx reads of an item, as the dates shown to the user and
// compared by rules. An item's identity keeps the raw birth time
// (FileIdentity): a date made up where there is none must never tell two
// items apart.
class FileTimes {
public:
    static Date dateOf(const struct statx_timestamp& time);

    // When the item was made: its birth time where the file system records
    // one. Elsewhere (ext4 with 128-byte inodes, many FUSE and network file
    // systems; a zero birth time is none either) the earlier of its
    // modification and status-change times: an item was not made after it
    // was last written or changed, and a copy that kept an old modification
    // time passes for made then. Reading "unknown" as the distant past
    // instead would put every new download before any date. None only when
    // `info` holds none of these times.
    static std::optional<Date> creationDate(const struct statx& info);

    // The same read from the item at `path` (a final link described itself,
    // no automount triggered); none, with *error, when it cannot be read.
    static std::optional<Date> creationDateOfPath(const QString& path, Error* error = nullptr);
};

} // namespace platform
