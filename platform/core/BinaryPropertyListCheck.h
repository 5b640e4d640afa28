#pragma once

#include "platform/core/Error.h"

#include <QByteArray>

namespace platform {

// Checks the object graph of a binary property list before
// BinaryPropertyListReader decodes it. That reader follows references
// recursively and reads a container anew each time it is referenced, so a
// deeply nested list would overflow the stack and a few hundred bytes whose
// containers refer to each other would expand exponentially. A list passes
// when its trailer, its offset table and every reference of every container
// reachable from the top object lie within the data, no container holds
// itself, containers nest at most `maxDepth` deep, and expanding every
// reference makes no more values than the data has bytes (a list without
// shared containers never does: each reference takes a byte). Dictionary
// keys must be strings without U+0000, which no list can be written with
// again. Scalars are checked by the reader.
class BinaryPropertyListCheck {
public:
    static bool check(const QByteArray& data, int maxDepth, Error* error);
};

} // namespace platform
