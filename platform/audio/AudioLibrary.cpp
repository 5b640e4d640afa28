#include "platform/audio/AudioLibrary.h"

#include "platform/core/ModuleLibrary.h"

namespace platform {

const AudioBackend* AudioLibrary::backend(Error* error)
{
    return ModuleLibrary::sharedBackend<AudioBackend>(audioModuleName, audioBackendFactoryName,
                                                QStringLiteral("Audio"), error);
}

} // namespace platform
