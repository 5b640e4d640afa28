#include "model/actions/CounterLock.h"

#include "model/files/Common.h"
#include "model/files/FileData.h"

#include "pemmet/Logging.h"

#include <unistd.h>

void ComVantorel_FerloCounterLock::begin(const ComVantorel_FerloAction::FilePtr& file, const QString& folder)
{
    file_ = file;
    folder_ = folder;
    descriptor_ = ComVantorel_FerloCommon::lockFileAtPath(folder, true);
    if (descriptor_ == -1)
        PemmetLog(QStringLiteral("Could not lock folder %1 for its counter.").arg(folder));
    file->startCounterSessionForPath(folder);
}

void ComVantorel_FerloCounterLock::commit()
{
    if (file_)
        file_->endCounterSessionForPath(folder_);
    release();
}

void ComVantorel_FerloCounterLock::release()
{
    file_.reset();
    if (descriptor_ == -1)
        return;
    if (::close(descriptor_) != 0)
        PemmetLog(QStringLiteral("Error closing lock file."));
    descriptor_ = -1;
}
