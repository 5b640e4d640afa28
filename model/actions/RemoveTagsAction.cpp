/*
 * Takes the tags named by the action's parameter off a file, or clears them all, and writes the
 * resulting list back in one call.
 */
#include "model/actions/RemoveTagsAction.h"

#include "model/actions/MetadataWrites.h"
#include "model/files/Array.h"
#include "model/files/FileData.h"

#include "pemmet/Logging.h"

using Writes = ComVantorel_FerloMetadataWrites;

QStringList ComVantorel_FerloRemoveTagsAction::referencedTags() const
{
    return Writes::strings(parameter());
}

QList<platform::ObjectPtr> ComVantorel_FerloRemoveTagsAction::dynamicTags() const
{
    return Writes::tagTokens(parameter());
}

bool ComVantorel_FerloRemoveTagsAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    const platform::Value value = parameter();
    // Counts as success, but leaves the run flag unset because the file was not touched.
    if (value.isNull()) {
        PemmetLog(QStringLiteral("DEBUG: Nil parameter for remove tags action"));
        return true;
    }
    const platform::Array elements = value.toArray();
    if (!elements.isEmpty() && elements.at(0).isNull()) {
        file->setTags({});
    } else {
        QStringList tags = file->tags()->strings();
        // Tags a, b, a with the name a leave b. Names the file does not carry change nothing, yet
        // the flag below is still set.
        for (const QString& name : Writes::tagNames(elements, file))
            tags.removeAll(name);
        file->setTags(tags);
    }
    setRunFlag(runDictionary, fileChangedKey);
    return true;
}
