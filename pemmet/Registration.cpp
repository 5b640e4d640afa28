#include "pemmet/Registration.h"

#include "pemmet/FileAlias.h"
#include "pemmet/MediaContainerSpecifier.h"
#include "pemmet/Measurement.h"
#include "pemmet/PathSet.h"
#include "pemmet/Sequence.h"
#include "pemmet/Unit.h"

#include "platform/core/ClassRegistry.h"

#include <mutex>

void pemmetRegisterClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ClassRegistry::add<ComVantorel_PemmetUnit>();
        platform::ClassRegistry::add<ComVantorel_PemmetMeasurement>();
        platform::ClassRegistry::add<ComVantorel_PemmetSequence>();
        platform::ClassRegistry::add<ComVantorel_PemmetPathSet>();
        platform::ClassRegistry::add<ComVantorel_PemmetFileAlias>();
        platform::ClassRegistry::add<ComVantorel_PemmetMediaContainerSpecifier>();
    });
}
