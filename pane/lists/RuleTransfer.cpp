/*
 * Carries out drops of rules, from a listed folder or from archive bytes. Each path makes its
 * refusals first, prepares the arriving rules next, and changes the lists last, through the rule
 * list controller, so a refused drop leaves them untouched. The source indexes and the drop
 * position both count rows as they were before the drop.
 */
#include "pane/lists/RuleTransfer.h"

#include "model/rules/RuleSet.h"
#include "pane/lists/DropDecision.h"
#include "pane/lists/RuleListController.h"
#include "pane/lists/RulePasteboard.h"

#include <algorithm>

using Decision = ComVantorel_FerloDropDecision;

bool ComVantorel_FerloRuleTransfer::transfer(ComVantorel_FerloRuleListController& rules, const FolderPtr& source,
                                             QList<int> indexes, const FolderPtr& target, int index,
                                             Qt::DropAction action, Decision::Route route)
{
    if (!source || !target || indexes.isEmpty())
        return false;
    // Sorting lets the range check look at the two ends only, and a repeated index would bring its
    // rule in twice: {4, 2, 4} becomes {2, 4}.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    const auto sourceSet = ComVantorel_FerloRuleSet::ruleSetForFolder(source);
    const std::vector<RulePtr> all = sourceSet->ruleList();
    if (indexes.first() < 0 || indexes.last() >= int(all.size()))
        return false;
    const bool sameFolder = source == target;
    if (sameFolder && Decision::isContiguous(indexes) && index >= indexes.first() && index <= indexes.last())
        return false;
    std::vector<RulePtr> moving;
    for (int real : indexes) {
        const RulePtr& rule = all[size_t(real)];
        // Read before the rule is removed from its source and before its switch is set below.
        const bool wasActive = sourceSet->isRuleActive(*rule);
        RulePtr arriving = rule;
        // A move hands on the same object; a copy is a separate one, so setting its name and
        // switch leaves the original alone.
        if (action != Qt::MoveAction) {
            arriving = std::dynamic_pointer_cast<ComVantorel_FerloRule>(rule->copy());
            if (sameFolder)
                arriving->setName(ComVantorel_FerloRuleListController::copyPrefix() + rule->name());
        }
        arriving->setActive(Decision::activeAfterDrop(route, sameFolder, action, wasActive));
        moving.push_back(arriving);
    }
    if (action == Qt::MoveAction) {
        rules.removeRulesAtIndexes(indexes, source);
        // Removing rows 1 and 3 pulls a drop position of 5 back to 3. A position of -1 still means
        // the end, and another folder's rows have not shifted.
        if (sameFolder && index >= 0)
            index = Decision::indexAfterRemoving(indexes, index);
    }
    rules.insertRules(std::move(moving), target, index);
    return true;
}

bool ComVantorel_FerloRuleTransfer::dropArchivedRules(ComVantorel_FerloRuleListController& rules,
                                                      const QByteArray& data, const FolderPtr& target, int index)
{
    platform::Error error;
    std::vector<RulePtr> incoming = ComVantorel_FerloRulePasteboard::unarchiveRules(data, &error);
    // An empty list is the sign of refusal; the error only supplies the wording.
    if (incoming.empty()) {
        rules.pane()->showAlert(ComVantorel_FerloRulePasteboard::dropErrorTitle(),
                                ComVantorel_FerloRulePasteboard::unreadableText().arg(error.description));
        return false;
    }
    for (const RulePtr& rule : incoming) {
        // Without a new identifier, a rule dropped twice or beside its original would share one
        // with it.
        rule->resetIdentifier();
        rule->setActive(false);
    }
    rules.insertRules(std::move(incoming), target, index);
    return true;
}
