#include "model/engine/ActionProcessNotes.h"

#include "model/engine/FileDB.h"
#include "platform/system/ProcessTable.h"

#include <chrono>
#include <thread>
#include <utility>

ComVantorel_FerloActionProcessNotes::ComVantorel_FerloActionProcessNotes(ComVantorel_FerloFileDB* database,
                                                                         QString itemPath, QString signature)
    : database_(database), itemPath_(std::move(itemPath)), signature_(std::move(signature))
{
}

std::shared_ptr<ComVantorel_FerloActionProcessNotes>
ComVantorel_FerloActionProcessNotes::inRunDictionary(const platform::Dictionary* runDictionary)
{
    if (!runDictionary)
        return nullptr;
    return runDictionary->value(runDictionaryKey).as<ComVantorel_FerloActionProcessNotes>();
}

bool ComVantorel_FerloActionProcessNotes::starting(qint64 pid)
{
    if (stallMs_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(stallMs_));
    if (!database_ || !database_->journalsItem(itemPath_))
        return true;
    // Its start time tells it from a later process given the same number;
    // fixed from fork on, so it is the one the script will run as.
    const std::optional<platform::ProcessTable::Facts> facts = platform::ProcessTable::facts(pid_t(pid));
    return facts && database_->journalActionProcess(itemPath_, signature_, pid, facts->startTicks);
}
