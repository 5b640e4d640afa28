#include "model/actions/Registration.h"

#include "model/actions/OSAScript.h"
#include "model/actions/ShellScript.h"

#include "pemmet/Registration.h"

#include "platform/core/ClassRegistry.h"

#include <mutex>

void ferloRegisterActionScriptClasses()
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
