#include "model/tokens/Registration.h"

#include "model/files/Registration.h"
#include "model/tokens/TimeRecurrence.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/IndexSet.h"

#include <mutex>

void ferloRegisterTokenClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ferloRegisterFileModelClasses();
        platform::IndexSet::registerClass();
        platform::ClassRegistry::add<ComVantorel_FerloTimeRecurrence>();
    });
}
