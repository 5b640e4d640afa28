#include "model/actions/RecurseAction.h"

#include "model/files/FileData.h"

#include "platform/core/ClassRegistry.h"

#include <mutex>

void ComVantorel_FerloRecurseAction::registerKind()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ClassRegistry::add<ComVantorel_FerloRecurseAction>({ComVantorel_FerloAction::archivedClassName()});
        registerActionClass(QStringLiteral("recurse"), archivedClassName(),
                            [] { return std::make_shared<ComVantorel_FerloRecurseAction>(); });
    });
}

bool ComVantorel_FerloRecurseAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    if (!file->isFolder())
        return false;
    setRunFlag(runDictionary, recurseKey);
    return true;
}
