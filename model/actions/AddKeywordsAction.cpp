/*
 * Passes the file's present keywords, the parameter's strings and the replace flag to writeList,
 * along with a lambda through which the new list reaches the file; writeList's answer is the
 * action's result.
 */
#include "model/actions/AddKeywordsAction.h"

#include "model/actions/MetadataWrites.h"
#include "model/files/Array.h"
#include "model/files/FileData.h"

using Writes = ComVantorel_FerloMetadataWrites;

bool ComVantorel_FerloAddKeywordsAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    return Writes::writeList(
        file, file->keywords()->strings(), Writes::strings(parameter()), option(),
        [&file](const QStringList& list, platform::Error* error) { return file->setKeywords(list, error); },
        "Could not set keywords", "Could not set the keywords of %@.", runDictionary);
}
