// The progress of a rule's actions on an item: where each action left it
// (the rule's output as much as what the last action made), the journal's
// lines of a rule of several actions, and what a kill left of a rule in the
// item's record, gone on with or dropped.

#include "worker/WorkerItemEvaluation.h"
#include "worker/WorkerRun.h"

#include "model/actions/Action.h"
#include "model/actions/ActionPaths.h"
#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"
#include "model/files/FileData.h"
#include "model/rules/RuleSet.h"
#include "pemmet/Logging.h"

using Keys = ComVantorel_FerloFileDB::Keys;
using Action = ComVantorel_FerloAction;
using Paths = ComVantorel_FerloActionPaths;
using platform::Dictionary;
using platform::Value;

std::optional<ComVantorel_FerloWorkerRun::Resumption>
ComVantorel_FerloWorkerRun::resumption(ItemEvaluation& item, const RuleFacts& facts)
{
    const Value& cut = item.record.value(Keys::actionsDone);
    if (!cut.isDictionary())
        return std::nullopt;
    Dictionary progress = cut.toDictionary();
    const Value& stored = progress.value(facts.signature);
    if (stored.isNull())
        return std::nullopt;
    ComVantorel_FerloFileDB::CutRule rule = ComVantorel_FerloFileDB::cutRule(stored);
    if (!rule.begunChange.isEmpty()) {
        if (database_ && database_->leftoverScriptRuns(rule.process, rule.processStart))
            return Resumption{rule.done, {}, true};
        const QString path = item.file->path();
        // Judged once: a later walk goes on from here.
        ComVantorel_FerloFileDB::judgeActionUnderWay(rule, path, statActedItemNow(path), item.name());
        progress.setValue(facts.signature, ComVantorel_FerloFileDB::cutRuleValue(rule));
        databaseDirty_ = true;
    }
    if (rule.done < 0 || rule.done > facts.actionCount)
        return std::nullopt;
    return Resumption{rule.done, rule.handedValues, false};
}

ComVantorel_FerloWorkerRun::CutRuleFate
ComVantorel_FerloWorkerRun::fateOfCutRule(const QString& signature, const QString& stored,
                                          const ComVantorel_FerloRuleListSnapshot::List& rules, std::size_t reached)
{
    bool named = false;
    for (std::size_t index = 0; rules && index < rules->size(); ++index) {
        const ComVantorel_FerloRule& rule = *(*rules)[index].rule;
        if (factsOf(rule).signature == signature) {
            const QString name = stored.isEmpty() ? rule.name() : stored;
            if (!ruleSet_->isRuleActive(rule) || rule.isKeptAsStored())
                return {name, QStringLiteral("is switched off")};
            return {name, index < reached ? QStringLiteral("no longer matches it")
                                          : QStringLiteral("was not reached (a rule before it took the file)")};
        }
        named = named || rule.name() == stored;
    }
    return {stored.isEmpty() ? signature : stored,
            named ? QStringLiteral("was edited since") : QStringLiteral("was removed since")};
}

void ComVantorel_FerloWorkerRun::dropCutRules(ItemEvaluation& item, const ComVantorel_FerloRuleListSnapshot::List& rules)
{
    const Value& cut = item.record.value(Keys::actionsDone);
    if (!cut.isDictionary())
        return;
    Dictionary progress = cut.toDictionary();
    QSet<QString> dropped;
    for (const auto& [signature, stored] : progress) {
        // A rule that went on in this evaluation and failed keeps its progress.
        if (item.ranRules.contains(signature))
            continue;
        const ComVantorel_FerloFileDB::CutRule rule = ComVantorel_FerloFileDB::cutRule(stored);
        const CutRuleFate fate = fateOfCutRule(signature, rule.ruleName, rules, item.rulesReached);
        PemmetLog(QStringLiteral("%1: rule %2 %3 after %4 of its actions and %5: the actions after action %4 are not "
                                 "run.")
                      .arg(item.name(), fate.name, rule.howCut(), QString::number(rule.done), fate.reason));
        dropped.insert(signature);
    }
    if (dropped.isEmpty())
        return;
    progress.removeKeys(dropped);
    if (progress.isEmpty())
        item.record.remove(Keys::actionsDone);
    databaseDirty_ = true;
}

void ComVantorel_FerloWorkerRun::noteActionStep(ActionRun& run, const ComVantorel_FerloRule& rule,
                                                const RuleFacts& facts, int done, const QString& left,
                                                const std::optional<struct statx>& leftNow)
{
    if (leftNow && left != run.itemPath) {
        // Left at the same place again, it may be another item there (a
        // rewrite after a move): the latest stands for the place.
        if (const std::optional<platform::FileIdentity> identity = platform::FileIdentity::ofItem(*leftNow)) {
            if (!run.itemsLeft.empty() && run.itemsLeft.back().first == left)
                run.itemsLeft.back().second = *identity;
            else
                run.itemsLeft.emplace_back(left, *identity);
        }
    }
    // The last action's line is the rule's completed line.
    if (!database_ || done >= facts.actionCount)
        return;
    journalNewOutputs(run, facts.signature);
    ComVantorel_FerloFileDB::ActionStep line{run.itemPath, run.itemID, facts.signature, rule.name(), done,
                                             facts.actionCount, left};
    if (leftNow) {
        line.leftID = left == run.itemPath && done == run.firstAction
                          ? run.itemID
                          : ComVantorel_FerloRuleEngine::fileIDForStat(left, *leftNow);
        line.leftChange = ComVantorel_FerloFileDB::changeStamp(*leftNow);
    }
    if (rule.hasCustomTokens())
        line.handedValues = rule.handedValues();
    database_->journalActionStep(line);
}

QStringList ComVantorel_FerloWorkerRun::standingItemsLeft(const ActionRun& run)
{
    // Only where the item still stands: a later action may have taken it on
    // (a second rename), and a name it left is free for a new file.
    QStringList standing;
    for (const auto& [path, identity] : run.itemsLeft) {
        if (Paths::identityOf(path) == identity)
            standing.append(path);
    }
    return standing;
}

void ComVantorel_FerloWorkerRun::claimItemsLeft(ActionRun& run)
{
    for (const QString& path : standingItemsLeft(run)) {
        Action::appendToRunList(&run.runDictionary, Action::createdPathsKey, path);
        run.claimedLeft.append(path);
    }
}

void ComVantorel_FerloWorkerRun::journalNewOutputs(ActionRun& run, const QString& signature)
{
    const platform::Array paths = run.runDictionary.value(Action::createdPathsKey).toArray();
    const platform::Array identities = run.runDictionary.value(Action::outputIdentitiesKey).toArray();
    if (paths.count() == run.journaledPaths && identities.count() == run.journaledIdentities)
        return;
    QStringList newPaths;
    QStringList newIdentities;
    for (qsizetype i = run.journaledPaths; i < paths.count(); ++i)
        newPaths.append(paths.at(i).toString());
    for (qsizetype i = run.journaledIdentities; i < identities.count(); ++i)
        newIdentities.append(identities.at(i).toString());
    database_->journalOutputs(run.itemPath, signature, newPaths, newIdentities);
    run.journaledPaths = paths.count();
    run.journaledIdentities = identities.count();
}

void ComVantorel_FerloWorkerRun::goOnOutsideTheWalk(ComVantorel_FerloFileDB& database)
{
    for (ComVantorel_FerloFileDB::ProgressOutside& left : database.takeProgressOutsideTheWalk()) {
        if (aborted_) {
            database.keepProgressOutside(left);
            continue;
        }
        try {
            goOnOutsideTheWalk(database, left);
        } catch (const RecordsUnkept& stop) {
            stopForUnkeptRecords(left.path, stop);
            database.keepProgressOutside(left);
        }
    }
}

void ComVantorel_FerloWorkerRun::goOnOutsideTheWalk(ComVantorel_FerloFileDB& database,
                                                    ComVantorel_FerloFileDB::ProgressOutside& left)
{
    const Value stored = ComVantorel_FerloFileDB::cutRuleValue(left.cut);
    const ComVantorel_FerloRuleListSnapshot::List rules = ruleSet_ ? ruleSet_->ruleSnapshot() : nullptr;
    ComVantorel_FerloRule* rule = nullptr;
    for (std::size_t index = 0; rules && index < rules->size() && !rule; ++index) {
        if (factsOf(*(*rules)[index].rule).signature == left.signature)
            rule = (*rules)[index].rule.get();
    }
    const std::optional<struct statx> now = statItemNow(left.path, AT_NO_AUTOMOUNT);
    if (!now || (!left.itemID.isEmpty() && ComVantorel_FerloRuleEngine::fileIDForStat(left.path, *now) != left.itemID)) {
        ComVantorel_FerloFileDB::logProgressNotRun(left.signature, stored, left.path,
                                                   QStringLiteral("which is no longer where it was left"), QString());
        return;
    }
    if (!rule || !ruleSet_->isRuleActive(*rule) || rule->isKeptAsStored()) {
        ComVantorel_FerloFileDB::logProgressNotRun(
            left.signature, stored, left.path,
            rule ? QStringLiteral("whose rule is switched off") : QStringLiteral("whose rule was edited or removed since"),
            left.path);
        return;
    }
    // Busy as a walked item is: a script of it still running, a failure
    // waiting for its retry, the file open in another program.
    if (database.leftoverScriptRuns(left.cut.process, left.cut.processStart) || waitsForErrorRetry(left.path)
        || isOpenElsewhereNow(left.path, now)) {
        database.keepProgressOutside(left);
        return;
    }
    const RuleFacts facts = factsOf(*rule);
    const QString name = rule->name();
    left.cut.ruleName = name;
    ComVantorel_FerloFileDB::judgeActionUnderWay(left.cut, left.path, now, left.path);
    // Journaled as the run it goes on with, begun where that began: a kill
    // now leaves it to go on from the action then under way.
    ActionRun run = beginActionRun(left.startPath, left.startID, facts, left.record);
    run.firstAction = left.cut.done;
    if (run.firstAction < facts.actionCount) {
        PemmetLog(QStringLiteral("%1: rule %2 %3 after %4 of its actions: going on with action %5 where the actions "
                                 "left the file.")
                      .arg(left.path, name, left.cut.howCut())
                      .arg(run.firstAction)
                      .arg(run.firstAction + 1));
        actingRule_ = name;
        const FilePtr file = ComVantorel_FerloFileData::fileDataWithPath(left.path);
        if (!performRuleActions(run, *rule, facts, file, now, left.path, &left.cut.handedValues)) {
            PemmetLog(QStringLiteral("The actions of rule %1 could not be completed on file %2.").arg(name, left.path));
            keepFailedProgress(database, left, *rule, run.done, file->path());
            return;
        }
        // What it made and where it left the item inside the folder (a
        // move back in) learn that the rule is done on them, as after a
        // walked item's run.
        claimItemsLeft(run);
        const platform::Array known = left.record.value(Keys::ruleSignature).toArray();
        carryRunOutputs(run, left.signature, known.isEmpty() ? platform::Array{left.signature} : known, file);
        storeCarriedSignatures(Dictionary());
    }
    if (database_) {
        journalNewOutputs(run, left.signature);
        database_->journalCompletedAction(run.itemPath, run.itemID, left.signature);
    }
    if (!left.record.isEmpty()) {
        ComVantorel_FerloFileDB::completeRule(left.record, left.signature);
        databaseDirty_ = true;
    }
}

void ComVantorel_FerloWorkerRun::keepFailedProgress(ComVantorel_FerloFileDB& database,
                                                    ComVantorel_FerloFileDB::ProgressOutside& left,
                                                    const ComVantorel_FerloRule& rule, int done, const QString& at)
{
    // Nothing is under way: the action that failed ended. Its step line
    // stays in the journal, so a kill before the database is written leaves
    // it to be judged, and run again on its untouched file.
    left.cut.done = done;
    left.cut.endUnderWay();
    left.cut.failed = true;
    left.cut.handedValues = rule.handedValues();
    if (at != left.path) {
        left.path = at;
        left.record = Dictionary();
    }
    // Also where it stayed: a rewrite in place (sed -i) left another file
    // there, the one the retry goes on with, whose record (in a subfolder)
    // it is.
    left.itemID = ComVantorel_FerloRuleEngine::fileIDForPath(at);
    if (!left.record.isEmpty() && !left.itemID.isEmpty())
        left.record.setValue(Keys::fileID, left.itemID);
    database.keepProgressOutside(left);
    // Retried along the error sequence, counted from the first failure in this run.
    errorRetryDue_.insert(left.path, recordExecutionError(outsideFailures_[left.path], true));
    PemmetLog(QStringLiteral("%1: rule %2 goes on from action %3 at its next try.")
                  .arg(left.path, rule.name())
                  .arg(done + 1));
}

bool ComVantorel_FerloWorkerRun::goesOnAsLeft(ItemEvaluation& item, const ComVantorel_FerloRule& rule)
{
    if (!item.heldProgress)
        return false;
    const Value& cut = item.record.value(Keys::actionsDone);
    if (!cut.isDictionary())
        return false;
    const Value& stored = cut.toDictionary().value(factsOf(rule).signature);
    if (stored.isNull())
        return false;
    const ComVantorel_FerloFileDB::CutRule progress = ComVantorel_FerloFileDB::cutRule(stored);
    if (progress.standingChange().isEmpty() || progress.done <= 0)
        return false;
    const QString path = item.file->path();
    const std::optional<struct statx> now = statActedItemNow(path);
    if (!now || ComVantorel_FerloFileDB::changeStamp(*now) != progress.standingChange()
        || ComVantorel_FerloRuleEngine::fileIDForStat(path, *now) != progress.standingID())
        return false;
    PemmetLog(QStringLiteral("%1: rule %2 no longer matches the file, which stands as its action %3 left it: the "
                             "rule goes on with it.")
                  .arg(item.name(), rule.name())
                  .arg(progress.done));
    return true;
}

void ComVantorel_FerloWorkerRun::markDoneInsideTheFolder(ItemEvaluation& item, const ActionRun& run,
                                                          const QString& signature)
{
    // The walked item is done for it by the signature its evaluation stores;
    // one an action moved within the folder first (into a subfolder the walk
    // enters) is done where it stands, as the replay of a kill there has it.
    // Else the walk meets it there as new and runs the rule again.
    QString inside;
    for (const QString& path : standingItemsLeft(run)) {
        if (database_ && !database_->recordSteps(path).isEmpty())
            inside = path;
    }
    if (inside.isEmpty())
        return;
    platform::Array done = item.record.value(Keys::ruleSignature).toArray().copy();
    ComVantorel_FerloFileDB::appendMissing(done, platform::Array{signature});
    carrySignatures(inside, done);
}

Dictionary ComVantorel_FerloWorkerRun::keepFailedRunProgress(ItemEvaluation& item, const ComVantorel_FerloRule& rule,
                                                             const RuleFacts& facts, const ActionRun& run)
{
    // With none done, the retry runs the rule from its first action.
    if (run.alwaysRunOnly || run.done <= 0 || run.done >= facts.actionCount)
        return {};
    const QString at = item.file->path();
    const std::optional<struct statx> now = statItemNow(at, AT_NO_AUTOMOUNT);
    if (!now)
        return {};
    ComVantorel_FerloFileDB::CutRule cut{run.done, rule.name()};
    cut.actionCount = facts.actionCount;
    cut.handedValues = rule.handedValues();
    cut.leftID = ComVantorel_FerloRuleEngine::fileIDForStat(at, *now);
    cut.leftChange = ComVantorel_FerloFileDB::changeStamp(*now);
    cut.failed = true;
    PemmetLog(QStringLiteral("%1: rule %2 goes on from action %3 at its next try.")
                  .arg(at, rule.name())
                  .arg(run.done + 1));
    if (database_ && database_->recordSteps(at).isEmpty()) {
        // Outside the folder: gone on with after the walk, along the same
        // error retries; the item in the folder is done with.
        ComVantorel_FerloFileDB::ProgressOutside left{at,   cut.leftID, facts.signature, cut, Dictionary(),
                                                      run.itemPath, run.itemID};
        database_->keepProgressOutside(left);
        Dictionary& failures = outsideFailures_[at];
        for (const QString& key : {Keys::firstExecutionErrorTime, Keys::lastErrorTime, Keys::lastExecutionErrorTime})
            failures.setValue(key, item.record.value(key));
        item.record.remove(Keys::actionsFailed);
        markDoneInsideTheFolder(item, run, facts.signature);
        return {};
    }
    Dictionary state = ComVantorel_FerloFileDB::progressCarried(facts.signature, cut);
    // The walked item's record is the item's where the walk met it; one an
    // earlier rule of this evaluation renamed (before a Continue) has its
    // record at its new name by now, which the retry finds it by.
    if (at == item.file->originalPath())
        return state;
    // Its record follows it there with the failure, whose retry it keeps.
    ComVantorel_FerloFileDB::carryRecord(state, ComVantorel_FerloFileDB::failureCarried(item.record));
    carryRecordState(at, state);
    // The rules done on it before (one whose Continue led to this rule) stay
    // done where it went, as they do when the rule completes.
    if (const Value& known = item.record.value(Keys::ruleSignature); known.isArray() && !known.toArray().isEmpty())
        carrySignatures(at, known.toArray());
    // In a subfolder that no rule may enter, the retry goes on after the walk.
    if (const QStringList steps = database_ ? database_->recordSteps(at) : QStringList(); steps.size() > 1)
        database_->noteProgressInSubfolder(steps, facts.signature);
    return {};
}
