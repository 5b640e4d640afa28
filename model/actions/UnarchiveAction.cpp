/*
 * Unpacks an archive beside itself, recycles the archive's files and then points the file data at
 * the result. The steps run strictly in that order: the originals are touched only once unpacking
 * has succeeded, and the file data changes last.
 */
#include "model/actions/UnarchiveAction.h"

#include "model/files/FileData.h"
#include "model/files/String.h"

#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"

#include <QUrl>

bool ComVantorel_FerloUnarchiveAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    // Copied now because setURL later makes the file data stand for the unpacked item, while the
    // event at the end still has to name the archive.
    const QString archive = file->path();
    QString unpacked;
    QStringList parts;
    platform::Error error;
    if (!pemmetThreadSafeManager().pemmetUnpackArchiveAtPath(archive, file->directory()->stringValue(), &unpacked,
                                                             &error, &parts)) {
        // Unpacking can fail without a set error; the file's last error is then left alone and
        // only the general failure is reported.
        if (error.isSet()) {
            PemmetLog(QStringLiteral("Error unarchiving file at path %1: %2").arg(archive, error.description));
            file->setLastError(error);
        }
        return reportFileError("Unarchive failed", "Failed to unpack archive for %@.", file, runDictionary);
    }
    // With no parts listed, the archive itself is the one file to recycle.
    if (parts.isEmpty())
        parts = QStringList{archive};
    // A part that cannot be recycled is logged and stays where it is; the loop goes on and the
    // action still succeeds, since the unpacked item is in place.
    for (const QString& part : parts)
        if (!pemmetThreadSafeManager().pemmetRecyclePath(part, &error))
            PemmetLog(QStringLiteral("Could not remove original file %1. (%2)").arg(part, error.description));
    file->setURL(QUrl::fromLocalFile(unpacked));
    // The attributes held so far belonged to the archive, not to the item the file data now stands
    // for.
    file->setFerloAttributes(std::nullopt);
    reportFileEvent("File unarchived", "%@ unarchived to %@.", platform::Array{archive, unpacked}, file);
    setRunFlag(runDictionary, trackOutputFileKey);
    setRunFlag(runDictionary, fileChangedKey);
    return true;
}
