/*
 * Merges the tag names rendered for this file into the tags it already has, then marks the file as
 * changed. Execution has no failing path: it stores, sets the flag and answers true.
 */
#include "model/actions/AddTagsAction.h"

#include "model/actions/MetadataWrites.h"
#include "model/files/Array.h"
#include "model/files/FileData.h"

using Writes = ComVantorel_FerloMetadataWrites;

QStringList ComVantorel_FerloAddTagsAction::referencedTags() const
{
    return Writes::strings(parameter());
}

QList<platform::ObjectPtr> ComVantorel_FerloAddTagsAction::dynamicTags() const
{
    return Writes::tagTokens(parameter());
}

bool ComVantorel_FerloAddTagsAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    file->setTags(Writes::addedTo(file->tags()->strings(), Writes::tagNames(parameter().toArray(), file)));
    setRunFlag(runDictionary, fileChangedKey);
    return true;
}
