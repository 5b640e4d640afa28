#include "model/engine/ActionProcessNotes.h"

#include "model/engine/FileDB.h"
#include "platform/system/ProcessTable.h"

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

void ComVantorel_FerloActionProcessNotes::started(qint64 pid)
{
    // Its start time tells it from a later process given the same number.
    const std::optional<platform::ProcessTable::Facts> facts = platform::ProcessTable::facts(pid_t(pid));
    if (database_ && facts)
        database_->journalActionProcess(itemPath_, signature_, pid, facts->startTicks);
}
