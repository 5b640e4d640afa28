#include "model/actions/MoveAction.h"

#include "model/actions/FolderTransfer.h"

#include "platform/core/ClassRegistry.h"

#include <mutex>

void ComVantorel_FerloMoveAction::registerKind()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ClassRegistry::add<ComVantorel_FerloMoveAction>({ComVantorel_FerloAction::archivedClassName()});
        platform::ClassRegistry::registerAlias(QStringLiteral("FerloMoveAction"), archivedClassName());
        registerActionClass(QStringLiteral("move"), archivedClassName(),
                            [] { return std::make_shared<ComVantorel_FerloMoveAction>(); });
    });
}

bool ComVantorel_FerloMoveAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    return ComVantorel_FerloFolderTransfer::execute(*this, ComVantorel_FerloFolderTransfer::Kind::move, file,
                                                    runDictionary);
}

bool ComVantorel_FerloMoveAction::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!ComVantorel_FerloAction::initWithCoder(coder))
        return false;
    ComVantorel_FerloFolderTransfer::upgradeLegacyOption(*this);
    return true;
}
