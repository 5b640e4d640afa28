#include "pane/lists/RulePasteboard.h"

#include "model/rules/RuleSet.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/Predicate.h"

#include <QMimeData>

#include <algorithm>

namespace {

const QString errorDomain = QStringLiteral("Ferlo");
constexpr long long unreadableCode = 901;

bool refuse(platform::Error* error, const QString& reason)
{
    return platform::fail(error, {errorDomain, unreadableCode, reason});
}

// How deep the condition tree goes below `condition`, counted up to `limit` + 1.
int nesting(const platform::Predicate& condition, int limit)
{
    if (limit < 0)
        return 1;
    int deepest = 0;
    for (const platform::PredicatePtr& inner : condition.subpredicateList())
        if (inner)
            deepest = std::max(deepest, nesting(*inner, limit - 1));
    return deepest + 1;
}

// Why a decoded rule is not taken in: one kept as stored (damaged inside,
// holding itself, an action of a class not allowed, nested past the
// decoder's bound) would come in switched off and unreadable, carrying its
// whole stored archive into the rules file; conditions nested deeper than
// any editor makes cost the worker on every file. "" for a sound rule.
QString unsoundness(const ComVantorel_FerloRule& rule)
{
    if (rule.isKeptAsStored())
        return rule.invalidReason();
    for (const platform::PredicatePtr& condition : rule.criteriaList())
        if (condition && nesting(*condition, ComVantorel_FerloRulePasteboard::maxConditionNesting)
                             > ComVantorel_FerloRulePasteboard::maxConditionNesting)
            return ComVantorel_FerloRulePasteboard::tr(
                       "the conditions of the rule \"%1\" are nested more than %2 levels deep.")
                .arg(rule.name())
                .arg(ComVantorel_FerloRulePasteboard::maxConditionNesting);
    return {};
}

} // namespace

QByteArray ComVantorel_FerloRulePasteboard::archiveRules(const std::vector<RulePtr>& rules)
{
    platform::Array list;
    for (const RulePtr& rule : rules)
        list.append(platform::Value(rule));
    return list.isEmpty() ? QByteArray() : platform::KeyedArchiver::archivedData(platform::Value(list));
}

std::vector<ComVantorel_FerloRulePasteboard::RulePtr> ComVantorel_FerloRulePasteboard::unarchiveRules(
    const QByteArray& data, platform::Error* error)
{
    if (data.size() > maxArchiveSize) {
        refuse(error, tr("the data is %1 MB, more than rules ever take.").arg(data.size() >> 20));
        return {};
    }
    ComVantorel_FerloRuleSet::registerClasses();
    QStringList allowed = platform::KeyedUnarchiver::standardValueClasses();
    allowed << ComVantorel_FerloRule::archivedClassName();
    platform::Error decodeError;
    platform::Value root;
    try {
        root = platform::KeyedUnarchiver::unarchivedObject(data, allowed, &decodeError);
    } catch (const platform::FerloException& exception) {
        decodeError = {errorDomain, unreadableCode, exception.reason()};
    } catch (const std::exception& exception) {
        decodeError = {errorDomain, unreadableCode, QString::fromLocal8Bit(exception.what())};
    }
    if (decodeError.isSet()) {
        refuse(error, decodeError.description);
        return {};
    }
    const platform::Array list = root.toArray();
    std::vector<RulePtr> rules = list.objectsOfClass<ComVantorel_FerloRule>();
    if (!root.isArray() || rules.empty() || qsizetype(rules.size()) != list.count()) {
        refuse(error, tr("the data holds something other than a list of rules."));
        return {};
    }
    for (const RulePtr& rule : rules)
        if (const QString why = unsoundness(*rule); !why.isEmpty()) {
            refuse(error, why);
            return {};
        }
    return rules;
}

bool ComVantorel_FerloRulePasteboard::hasRules(const QMimeData* mime)
{
    return mime && mime->hasFormat(rulesType);
}
