/*
 * Holds a folder's lock file and the file's counter session together while an action numbers a
 * name. A caller runs begin(), renders and moves, then calls commit(); leaving early lets the
 * destructor release the lock without ending the session, so the stored counter is not written.
 */
#include "model/actions/CounterLock.h"

#include "model/files/Common.h"
#include "model/files/FileData.h"

#include "pemmet/Logging.h"

#include <unistd.h>

bool ComVantorel_FerloCounterLock::begin(const ComVantorel_FerloAction::FilePtr& file, const QString& folder,
                                        platform::Error* error)
{
    file_ = file;
    folder_ = folder;
    descriptor_ = ComVantorel_FerloCommon::lockFileAtPath(folder, true);
    if (descriptor_ == -1)
        PemmetLog(QStringLiteral("Could not lock folder %1 for its counter.").arg(folder));
    if (file->startCounterSessionForPath(folder, error))
        return true;
    release();
    return false;
}

bool ComVantorel_FerloCounterLock::reportRefusal(const char* title, const ComVantorel_FerloAction::FilePtr& file,
                                                const platform::Error& error, platform::Dictionary* runDictionary)
{
    PemmetLog(QStringLiteral("Leaving %1 as it is: %2").arg(file->path(), error.description));
    file->setLastError(error);
    return ComVantorel_FerloAction::reportFileError(
        title, "Could not number %@: its folder's counter has no number left.", file, runDictionary);
}

void ComVantorel_FerloCounterLock::commit()
{
    // The session must end before release(), which drops the file pointer and would let another
    // process in.
    if (file_)
        file_->endCounterSessionForPath(folder_);
    release();
}

void ComVantorel_FerloCounterLock::release()
{
    file_.reset();
    // With no descriptor there is nothing to close. This also makes the destructor's second
    // release() after commit() harmless.
    if (descriptor_ == -1)
        return;
    if (::close(descriptor_) != 0)
        PemmetLog(QStringLiteral("Error closing lock file."));
    descriptor_ = -1;
}
