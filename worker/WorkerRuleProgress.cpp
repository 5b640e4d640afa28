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
#include "pemmet/Logging.h"

using Keys = ComVantorel_FerloFileDB::Keys;
using Action = ComVantorel_FerloAction;
using Paths = ComVantorel_FerloActionPaths;
using platform::Dictionary;
using platform::Value;

int ComVantorel_FerloWorkerRun::actionsDoneBeforeAKill(const ItemEvaluation& item, const RuleFacts& facts) const
{
    const Value& cut = item.record.value(Keys::actionsDone);
    if (!cut.isDictionary())
        return 0;
    const int done = ComVantorel_FerloFileDB::cutRule(cut.toDictionary().value(facts.signature)).done;
    return done > 0 && done < facts.actionCount ? done : 0;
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
        PemmetLog(QStringLiteral("%1: rule %2 was cut by a kill after %3 of its actions and %4: the actions after "
                                 "action %3 are not run.")
                      .arg(item.name(), fate.name, QString::number(rule.done), fate.reason));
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
    if (leftNow && left != run.itemPath && (run.itemsLeft.empty() || run.itemsLeft.back().first != left)) {
        if (const std::optional<platform::FileIdentity> identity = platform::FileIdentity::ofItem(*leftNow))
            run.itemsLeft.emplace_back(left, *identity);
    }
    // The last action's line is the rule's completed line.
    if (!database_ || done >= facts.actionCount)
        return;
    journalNewOutputs(run, facts.signature);
    database_->journalActionStep(run.itemPath, run.itemID, facts.signature, rule.name(), done, left,
                                 leftNow ? ComVantorel_FerloRuleEngine::fileIDForStat(left, *leftNow) : QString());
}

void ComVantorel_FerloWorkerRun::claimItemsLeft(ActionRun& run)
{
    // Only where the item still stands: a later action may have taken it on
    // (a second rename), and a name it left is free for a new file.
    for (const auto& [path, identity] : run.itemsLeft) {
        if (Paths::identityOf(path) == identity)
            Action::appendToRunList(&run.runDictionary, Action::createdPathsKey, path);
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
