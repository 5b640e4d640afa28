// The one way a rule's actions run, on an item the walk met or on one a rule
// a kill cut goes on with after the walk: the notes of its copies and
// scripts, the journal's step line before its first action and after each,
// the values a run that goes on is handed, the stop at an item gone between
// two actions, and, once it completed, what it made and where it left the
// item, which the records inside the folder learn.

#include "worker/WorkerItemEvaluation.h"
#include "worker/WorkerRun.h"

#include "model/actions/Action.h"
#include "model/engine/ActionProcessNotes.h"
#include "model/engine/CopyDestinationNotes.h"
#include "model/engine/FileDB.h"
#include "pemmet/Logging.h"

#include <fcntl.h>

using Action = ComVantorel_FerloAction;
using platform::Dictionary;
using platform::Value;

ComVantorel_FerloWorkerRun::ActionRun ComVantorel_FerloWorkerRun::beginActionRun(const QString& itemPath,
                                                                                 const QString& itemID,
                                                                                 const RuleFacts& facts,
                                                                                 const Dictionary& record)
{
    ActionRun run;
    run.itemPath = itemPath;
    run.itemID = itemID;
    if (!database_)
        return run;
    // Where the rule's copies go is noted before each begins: a kill before
    // this run is journaled as done must not make the next run copy again.
    run.runDictionary.setValue(ComVantorel_FerloCopyDestinationNotes::runDictionaryKey,
                               platform::ObjectPtr(std::make_shared<ComVantorel_FerloCopyDestinationNotes>(
                                   database_, run.itemPath, run.itemID, facts.signature, record)));
    const auto processNotes =
        std::make_shared<ComVantorel_FerloActionProcessNotes>(database_, run.itemPath, facts.signature);
    processNotes->setStallBeforeNoting(scriptStartStallMs_);
    run.runDictionary.setValue(ComVantorel_FerloActionProcessNotes::runDictionaryKey,
                               platform::ObjectPtr(processNotes));
    return run;
}

bool ComVantorel_FerloWorkerRun::performRuleActions(ActionRun& run, ComVantorel_FerloRule& rule,
                                                    const RuleFacts& facts, const FilePtr& file,
                                                    const std::optional<struct statx>& fileNow, const QString& shown,
                                                    const Dictionary* handed)
{
    run.done = run.firstAction;
    // The action about to begin is known, and on what item as it stands: a
    // kill before it ends leaves it to be judged, not run blindly again.
    // Not known, it does not begin.
    noteActionStep(run, rule, facts, run.firstAction, file->path(), fileNow);
    if (journalUnwritable())
        throw RecordsUnkept{rule.name(), run.done};
    // The actions done before a kill or a failure hand the later ones what they handed then.
    if (handed)
        rule.restoreHandedValues(*handed);
    ComVantorel_FerloRule::ActionStep journaled;
    if (facts.actionCount > 1) {
        journaled = [&](int done) {
            // One look at where the action left the item serves its note and its line.
            run.done = done;
            const QString left = file->path();
            const std::optional<struct statx> leftNow = statItemNow(left, AT_NO_AUTOMOUNT);
            noteActionStep(run, rule, facts, done, left, leftNow);
            if (journalUnwritable())
                run.runDictionary.setValue(Action::stopKey, true);
            else if (!leftNow && done < facts.actionCount)
                stopAtGoneItem(shown, rule.name(), done, run.runDictionary);
        };
    }
    const bool completed = rule.performActionsOnObject(file, &run.runDictionary, run.firstAction, journaled);
    // Stopped before the next action, or an action that could not note
    // what it was about to do (a copy's destination) did not begin.
    if (journalUnwritable())
        throw RecordsUnkept{rule.name(), run.done};
    return completed;
}

void ComVantorel_FerloWorkerRun::stopForUnkeptRecords(const QString& shown, const RecordsUnkept& stop)
{
    PemmetLog(QStringLiteral("%1: the actions of rule %2 stop after %3 of them: the journal of what they do could "
                             "not be written (the disk holding it is full or read-only), and an action whose record "
                             "cannot be kept would be done again by a later run. Nothing more is done in this run.")
                  .arg(shown, stop.ruleName)
                  .arg(stop.done));
    aborted_ = true;
}

void ComVantorel_FerloWorkerRun::stopAtGoneItem(const QString& shown, const QString& ruleName, int done,
                                                Dictionary& runDictionary)
{
    // Run on a name nothing stands at, the next actions would make a new
    // file there (an append) and file it as if it were the rule's.
    PemmetLog(QStringLiteral("%1: the file is gone after action %2 of rule %3 (deleted, or moved where it is not "
                             "followed): the actions after action %2 are not run.")
                  .arg(shown)
                  .arg(done)
                  .arg(ruleName));
    runDictionary.setValue(Action::stopKey, true);
}

void ComVantorel_FerloWorkerRun::carryRunOutputs(const ActionRun& run, const QString& signature,
                                                 const platform::Array& itself, const FilePtr& file)
{
    for (const Value& created : run.runDictionary.value(Action::createdPathsKey).toArray())
        carrySignatures(created.toString(), platform::Array{signature});
    if (run.runDictionary.value(Action::trackOutputFileKey).toBool())
        carrySignatures(file->path(), itself);
    for (const QString& left : run.claimedLeft)
        carrySignatures(left, itself);
    if (!database_)
        return;
    // The item the rule acted on, found elsewhere by its identity (a script
    // filed it, linked it, kept it as a backup), is still the item those
    // rules were done on.
    for (const Value& output : run.runDictionary.value(Action::outputIdentitiesKey).toArray())
        database_->noteOutputIdentity(output.toString(), signature,
                                      output.toString() == run.itemID ? itself : platform::Array());
}
