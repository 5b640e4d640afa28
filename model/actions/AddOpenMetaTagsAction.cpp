/*
 * Takes the same route through writeList as the keyword kind, but stores through setOpenMetaTags;
 * this class defines no option() of its own, so the replace flag comes from the base class.
 */
#include "model/actions/AddOpenMetaTagsAction.h"

#include "model/actions/MetadataWrites.h"
#include "model/files/Array.h"
#include "model/files/FileData.h"

using Writes = ComVantorel_FerloMetadataWrites;

bool ComVantorel_FerloAddOpenMetaTagsAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    return Writes::writeList(
        file, file->openMetaTags()->strings(), Writes::strings(parameter()), option(),
        [&file](const QStringList& list, platform::Error* error) { return file->setOpenMetaTags(list, error); },
        "Could not set OpenMeta tags", "Could not set the OpenMeta tags of %@.", runDictionary);
}
