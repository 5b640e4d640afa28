/*
 * Turns an invalid rule into sentences an alert can show. The search runs from the general to the
 * particular: a valid rule ends it with an empty list, a reason the rule itself holds ends it with
 * that one sentence, and only then are conditions and actions inspected in turn. The alert text is
 * built on the same list.
 */
#include "pane/lists/RuleProblems.h"

#include "model/actions/Action.h"
#include "model/actions/UnavailableKindAction.h"
#include "platform/core/FerloException.h"
#include "platform/predicates/Predicate.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ComVantorel_FerloRuleProblems", text);
}

QString actionProblem(const ComVantorel_FerloAction& action)
{
    // Tested first because such an action words its own reason, so neither its name nor its folder
    // is looked at.
    if (const auto* unavailable = dynamic_cast<const ComVantorel_FerloUnavailableKindAction*>(&action))
        return unavailable->unavailableReason();
    QString name;
    // Asking for the name can throw; the class name then stands in, so the alert still gets its
    // sentence.
    try {
        name = action.actionName();
    } catch (const platform::FerloException&) {
        name = action.className();
    }
    // An action without a destination folder falls through to the general sentence.
    if (action.destinationFolder() && !action.hasValidDestination())
        return tr("The folder of the \u201c%1\u201d action cannot be found.").arg(name);
    return tr("The \u201c%1\u201d action cannot run as it is set up.").arg(name);
}

} // namespace

QStringList ComVantorel_FerloRuleProblems::reasons(const ComVantorel_FerloRule& rule)
{
    if (rule.isValid())
        return {};
    if (!rule.invalidReason().isEmpty())
        return {rule.invalidReason()};
    QStringList found;
    const std::vector<platform::PredicatePtr> criteria = rule.criteriaList();
    const std::vector<ComVantorel_FerloRule::ActionPtr> actions = rule.actionList();
    if (criteria.empty())
        found.append(tr("It has no conditions."));
    if (actions.empty())
        found.append(tr("It has no actions."));
    for (const ComVantorel_FerloRule::ActionPtr& action : actions)
        if (action && !action->isValid())
            found.append(actionProblem(*action));
    for (const platform::PredicatePtr& condition : criteria)
        condition->pemmetEnumerateSubpredicatesUsingBlock([&](const platform::Predicate& node, bool* stop) {
            if (!node.isEvaluationAllowed()) {
                // Stopping at the first such node gives one sentence per top-level condition,
                // however many of its parts fail.
                found.append(tr("The condition \u201c%1\u201d cannot be evaluated.").arg(node.predicateFormat()));
                *stop = true;
            }
        });
    return found;
}

QString ComVantorel_FerloRuleProblems::alertText(const QString& text, const ComVantorel_FerloRule& rule)
{
    const QStringList found = reasons(rule);
    // With no reasons the text comes back unchanged, without trailing blank lines.
    return found.isEmpty() ? text : text + QStringLiteral("\n\n") + found.join(QLatin1Char('\n'));
}
