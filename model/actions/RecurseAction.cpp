/*
 * Flags the run so that a matching folder's contents are processed too, and answers false without
 * a report for other items.
 */
#include "model/actions/RecurseAction.h"

#include "model/files/FileData.h"

void ComVantorel_FerloRecurseAction::registerKind()
{
    registerKindClass<ComVantorel_FerloRecurseAction>(QStringLiteral("recurse"));
}

bool ComVantorel_FerloRecurseAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    if (!file->isFolder())
        return false;
    setRunFlag(runDictionary, recurseKey);
    return true;
}
