#include "model/actions/CopyAction.h"

#include "model/actions/FolderTransfer.h"

#include "platform/core/ClassRegistry.h"

#include <mutex>

void ComVantorel_FerloCopyAction::registerKind()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ClassRegistry::add<ComVantorel_FerloCopyAction>({ComVantorel_FerloAction::archivedClassName()});
        registerActionClass(QStringLiteral("copy"), archivedClassName(),
                            [] { return std::make_shared<ComVantorel_FerloCopyAction>(); });
    });
}

bool ComVantorel_FerloCopyAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    return ComVantorel_FerloFolderTransfer::execute(*this, ComVantorel_FerloFolderTransfer::Kind::copy, file,
                                                    runDictionary);
}

bool ComVantorel_FerloCopyAction::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!ComVantorel_FerloAction::initWithCoder(coder))
        return false;
    ComVantorel_FerloFolderTransfer::upgradeLegacyOption(*this);
    return true;
}
