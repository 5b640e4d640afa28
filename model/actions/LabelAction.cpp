/*
 * Writes the label number held in the parameter to the file and marks the file as changed only
 * once the write succeeded.
 */
#include "model/actions/LabelAction.h"

#include "model/actions/MetadataWrites.h"
#include "model/files/FileData.h"

bool ComVantorel_FerloLabelAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    // Read signed so that a negative number is caught before the cast: -1 would become 4294967295.
    // The check then skips setLabelColor, leaving the error unset, hence the EINVAL made below.
    const qint64 colour = parameter().toInteger();
    platform::Error error;
    if (colour < 0 || !file->setLabelColor(unsigned(colour), &error))
        return ComVantorel_FerloMetadataWrites::reportRefusedWrite(
            file, error.isSet() ? error : platform::Error{QStringLiteral("Ferlo"), EINVAL, QStringLiteral("No colour label %1.").arg(colour)},
            "Could not set color label", "Could not set the color label of %@.", runDictionary);
    setRunFlag(runDictionary, fileChangedKey);
    return true;
}
