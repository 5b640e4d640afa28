/*
 * Logs the reason a kind cannot run, records it on the file as an ENOTSUP error, then reports
 * failure with the title and format the subclass supplies.
 */
#include "model/actions/UnavailableKindAction.h"

#include "model/files/FileData.h"

#include "pemmet/Logging.h"

#include <cerrno>

bool ComVantorel_FerloUnavailableKindAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    const QString reason = unavailableReason();
    PemmetLog(QStringLiteral("%1 %2").arg(file->path(), reason));
    file->setLastError(platform::Error{QStringLiteral("Ferlo"), ENOTSUP, reason});
    return reportFileError(failureTitle(), failureFormat(), file, runDictionary);
}
