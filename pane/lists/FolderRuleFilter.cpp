/*
 * Decides by the kind of folder whether a rule passes untouched or is stripped. Stripping rebuilds
 * the condition and action lists from the parts that may stay and puts them back into the same
 * rule object, so other holders of the rule see the result too. One flag, shared by both passes,
 * decides whether there is a message.
 */
#include "pane/lists/FolderRuleFilter.h"

#include "model/actions/RecurseAction.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/PredicateExtensions.h"

ComVantorel_FerloRulePtr ComVantorel_FerloFolderRuleFilter::filterRule(const ComVantorel_FerloFolder& folder,
                                                                      const ComVantorel_FerloRulePtr& rule,
                                                                      QString* message)
{
    if (folder.isSmartFolder())
        return filterRuleForSmartFolder(rule, message);
    if (message)
        message->clear();
    return rule;
}

ComVantorel_FerloRulePtr ComVantorel_FerloFolderRuleFilter::filterRuleForSmartFolder(
    const ComVantorel_FerloRulePtr& rule, QString* message)
{
    bool changed = false;
    // Answers null for a node to be dropped and the node itself for one that stays. A condition
    // that comes back null as a whole is left out of the new criteria.
    const auto dropReachingNodes = [&changed](const platform::PredicatePtr& node, quint64) -> platform::PredicatePtr {
        const auto compound = std::dynamic_pointer_cast<ComVantorel_FerloCompoundPredicate>(node);
        if (compound && compound->predicateTarget() != ComVantorel_FerloCompoundPredicate::file) {
            changed = true;
            return nullptr;
        }
        const auto group = std::dynamic_pointer_cast<platform::CompoundPredicate>(node);
        if (group && group->subpredicates().empty()) {
            changed = true;
            return nullptr;
        }
        return node;
    };
    platform::Array criteria;
    for (const platform::PredicatePtr& condition : rule->criteriaList())
        if (platform::PredicatePtr kept = ferloConvertUsingBlock(condition, dropReachingNodes))
            criteria.append(platform::Value(std::static_pointer_cast<platform::Object>(kept)));
    rule->setCriteria(criteria);

    platform::Array actions;
    for (const auto& action : rule->actionList()) {
        // The order of the remaining actions is kept: A, recurse, B becomes A, B.
        if (std::dynamic_pointer_cast<ComVantorel_FerloRecurseAction>(action)) {
            changed = true;
            continue;
        }
        actions.append(platform::Value(std::static_pointer_cast<platform::Object>(action)));
    }
    rule->setActions(actions);

    // The message is optional; without it the rule is changed all the same.
    if (message)
        *message = changed ? smartFolderMessage() : QString();
    return rule;
}
