#pragma once

#include "platform/core/Value.h"

#include <QString>

namespace platform {

// An object whose attributes a key-path expression can read. Key paths are
// answered by the object itself, never found by reflection: an object that
// does not implement this interface has no attributes for predicates.
//
// A model object that takes part in predicates derives from platform::Object
// and from this interface; Expression finds it through the Value it sits in.
class KeyValueSource {
public:
    virtual ~KeyValueSource() = default;

    // The value at `keyPath` (a key, or keys joined with "."), or null when
    // there is none. May compute and cache, hence not const. May throw a
    // platform::FerloException when the attribute cannot be read; the
    // exception passes through the predicate evaluation to its caller.
    virtual Value valueForKeyPath(const QString& keyPath) = 0;

protected:
    KeyValueSource() = default;
    KeyValueSource(const KeyValueSource&) = default;
    KeyValueSource& operator=(const KeyValueSource&) = default;
};

} // namespace platform
