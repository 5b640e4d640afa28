#pragma once

#include "platform/core/Value.h"

#include <cstdint>

namespace platform {

// One object as a keyed archive stored it: the archive's object table and the
// object's entry in it. An object that holds a stored value this program does
// not know keeps itself in this form (KeyedUnarchiver::archivedObject), so
// that it can be written back unchanged (KeyedArchiver::encodeArchivedFields).
struct KeyedArchivedObject {
    Array objects;
    std::uint64_t uid = 0;

    bool isEmpty() const { return objects.isEmpty(); }
    // The same stored object (the same table and entry), or both empty.
    bool operator==(const KeyedArchivedObject& other) const
    {
        if (isEmpty() || other.isEmpty())
            return isEmpty() == other.isEmpty();
        return objects.isSameObject(other.objects) && uid == other.uid;
    }
};

} // namespace platform
