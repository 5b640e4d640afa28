/*
 * Runs the "move" kind by handing the whole job to the shared folder transfer, and adds one step
 * of its own to decoding.
 */
#include "model/actions/MoveAction.h"

#include "model/actions/FolderTransfer.h"

void ComVantorel_FerloMoveAction::registerKind()
{
    registerKindClass<ComVantorel_FerloMoveAction>(QStringLiteral("move"), {QStringLiteral("FerloMoveAction")});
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
    // Works on the decoded action, so it has to come after the base has read it.
    ComVantorel_FerloFolderTransfer::upgradeLegacyOption(*this);
    return true;
}
