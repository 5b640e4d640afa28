#include "model/scripts/Registration.h"

#include "model/scripts/OSAScript.h"
#include "model/scripts/ShellScript.h"

#include "pemmet/Registration.h"

#include "platform/core/ClassRegistry.h"

#include <mutex>

void ferloRegisterScriptClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        pemmetRegisterClasses();
        // Decoding replaces both fields, so the factory skips the default
        // shell's account lookup.
        platform::ClassRegistry::registerClass(ComVantorel_FerloShellScript::archivedClassName(), {}, [] {
            return std::make_shared<ComVantorel_FerloShellScript>(QString(), QByteArray());
        });
        platform::ClassRegistry::add<ComVantorel_FerloOSAScript>();
    });
}
