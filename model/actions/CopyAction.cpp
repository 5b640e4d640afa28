/*
 * Delegates the copy to the shared folder transfer, selecting it with Kind::copy. When decoding,
 * the base class must succeed first, because the legacy option is upgraded on the data it has just
 * read into this action.
 */
#include "model/actions/CopyAction.h"

#include "model/actions/FolderTransfer.h"

void ComVantorel_FerloCopyAction::registerKind()
{
    registerKindClass<ComVantorel_FerloCopyAction>(QStringLiteral("copy"));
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
