// The hooks through which the Trash upkeep joins a run. Until that upkeep is
// built they change nothing, so a Trash run walks its directories, keeps its
// databases and reports to the scheduler, but neither purges, trims nor
// sweeps.

#include "worker/WorkerRun.h"

bool ComVantorel_FerloWorkerRun::processTrashItem(const FilePtr&, const std::optional<platform::Dictionary>&,
                                                  const std::optional<platform::Dictionary>&)
{
    return false;
}

bool ComVantorel_FerloWorkerRun::trimTrashToSize(ComVantorel_FerloFileDB&)
{
    return false;
}

bool ComVantorel_FerloWorkerRun::processUninstallLogEntries(ComVantorel_FerloFileDB&)
{
    return false;
}

bool ComVantorel_FerloWorkerRun::restoreSweptFilesIfReinstalled(const QString&, platform::Dictionary&)
{
    return false;
}
