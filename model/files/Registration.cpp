#include "model/files/Registration.h"

#include "model/files/AppData.h"
#include "model/files/DefaultAppData.h"
#include "model/files/Folder.h"

#include "pemmet/Registration.h"

#include "platform/core/ClassRegistry.h"

#include <mutex>

namespace {

void registerApplicationReferences()
{
    platform::ClassRegistry::add<ComVantorel_FerloAppData>();
    platform::ClassRegistry::add<ComVantorel_FerloDefaultAppData>({ComVantorel_FerloAppData::archivedClassName()});
}

} // namespace

void ferloRegisterFileModelClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        pemmetRegisterClasses();
        registerApplicationReferences();
        ComVantorel_FerloFolder::registerClasses();
    });
}
