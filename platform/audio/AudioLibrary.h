#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/core/Error.h"

namespace platform {

// The audio module, opened the first time a sound is read (see
// AudioBackend.h), once per process (thread-safe) and never closed.
class AudioLibrary {
public:
    AudioLibrary() = delete;

    // The module's backend; null when the module cannot be opened or lacks
    // its factory, with *error (domain "Audio") saying why.
    static const AudioBackend* backend(Error* error);
};

} // namespace platform
