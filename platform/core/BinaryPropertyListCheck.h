#pragma once

#include "platform/core/Error.h"

#include <QByteArray>

namespace platform {

// Checks the object graph of a binary property list before libplist 2.2
// decodes it. That decoder follows references recursively and copies every
// container each time it is referenced, so a deeply nested list overflows the
// stack and a few hundred bytes whose containers refer to each other expand
// exponentially. A list passes when its trailer, its offset table and every
// reference of every container reachable from the top object lie within the
// data, no container holds itself, containers nest at most `maxDepth` deep,
// and expanding every reference makes no more values than the data has bytes
// (a list without shared containers never does: each reference takes a byte).
// Dictionary keys must be strings without U+0000, as libplist's key getter
// aborts the process on one. Other scalars are left to libplist, which checks them.
class BinaryPropertyListCheck {
public:
    static bool check(const QByteArray& data, int maxDepth, Error* error);
};

} // namespace platform
