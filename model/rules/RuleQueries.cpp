// The questions a rule answers about itself: its signature, validity, depth,
// search text, what it refers to, and its custom-token table.

#include "model/rules/Rule.h"

#include "model/actions/Action.h"
#include "model/rules/ConditionTokens.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Selectors.h"
#include "model/tokens/MatchToken.h"

#include "pemmet/Logging.h"

#include "platform/core/ClassRegistry.h"
#include "platform/predicates/ComparisonPredicate.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <mutex>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;

namespace {

const QString dateMatchedKey = QStringLiteral("dateMatched");
const QString sizeObjectKey = QStringLiteral("sizeObject");

// The comparisons of a condition tree, with whether an odd number of NOT
// nodes lies above each.
void collectComparisons(const platform::PredicatePtr& node, bool negated,
                        std::vector<std::pair<platform::PredicatePtr, bool>>* out)
{
    if (!node)
        return;
    if (std::dynamic_pointer_cast<ComparisonPredicate>(node)) {
        out->emplace_back(node, negated);
        return;
    }
    const auto compound = std::dynamic_pointer_cast<CompoundPredicate>(node);
    const bool flips = compound && compound->compoundPredicateType() == CompoundPredicate::Not;
    for (const platform::PredicatePtr& sub : node->subpredicateList())
        collectComparisons(sub, negated != flips, out);
}

void appendDistinct(QList<platform::ObjectPtr>* list, const QList<platform::ObjectPtr>& more)
{
    for (const platform::ObjectPtr& object : more)
        if (!list->contains(object))
            list->append(object);
}

std::shared_ptr<ComVantorel_FerloFormatToken> tableToken(const platform::ObjectPtr& object)
{
    return std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(object);
}

std::shared_ptr<ComVantorel_FerloMatchToken> matchToken(const platform::ObjectPtr& object)
{
    return std::dynamic_pointer_cast<ComVantorel_FerloMatchToken>(object);
}

} // namespace

// ------------------------------------------------------------ questions

QString ComVantorel_FerloRule::ruleSignature() const
{
    // Built from the rule as it stands, not from the cached condition, so
    // that edits made in place show in what the worker records.
    std::vector<platform::PredicatePtr> criteria = criteriaList();
    platform::PredicatePtr combined;
    if (predicateType_ == CompoundPredicate::Not)
        combined = ComVantorel_FerloCompoundPredicate::make(
            CompoundPredicate::Not, predicateTarget_, {CompoundPredicate::orPredicateWithSubpredicates(criteria)});
    else
        combined = ComVantorel_FerloCompoundPredicate::make(static_cast<CompoundPredicate::Type>(predicateType_),
                                                            predicateTarget_, std::move(criteria));
    QString actions;
    for (const ActionPtr& action : actionList())
        actions += QLatin1Char('(') + action->actionSignature() + QLatin1Char(')');
    return QStringLiteral("{%1}:{%2}").arg(combined->predicateFormat(), actions);
}

bool ComVantorel_FerloRule::requiresExtraPass() const
{
    std::vector<std::pair<platform::PredicatePtr, bool>> comparisons;
    for (const platform::PredicatePtr& condition : criteriaList())
        collectComparisons(condition, false, &comparisons);
    for (const auto& [node, negated] : comparisons) {
        if (ferloAttribute(*node).toString() == dateMatchedKey || ferloValue(*node).toString() == dateMatchedKey)
            return true;
        const auto op = ferloOperator(*node);
        if (!negated && op && op->operatorType() == ComVantorel_FerloOperator::customSelector
            && op->operatorSelector() == ComVantorel_FerloSelectors::didChange)
            return true;
    }
    return false;
}

quint64 ComVantorel_FerloRule::maxDirectoryDepth() const
{
    quint64 depth = 0;
    for (const platform::PredicatePtr& condition : criteriaList()) {
        depth = std::max(depth, ferloMaxDirectoryDepth(*condition));
        if (depth == allLevels)
            return depth;
    }
    for (const ActionPtr& action : actionList()) {
        depth = std::max(depth, action->maxDirectoryDepth());
        if (depth == allLevels)
            return depth;
    }
    return depth;
}

bool ComVantorel_FerloRule::usesFolder(const ComVantorel_FerloFolder& folder) const
{
    const std::vector<ActionPtr> actions = actionList();
    return std::any_of(actions.begin(), actions.end(), [&](const ActionPtr& a) { return a->usesFolder(folder); });
}

bool ComVantorel_FerloRule::hasRecursiveAction() const
{
    const std::vector<ActionPtr> actions = actionList();
    return std::any_of(actions.begin(), actions.end(), [](const ActionPtr& action) {
        return platform::ClassRegistry::isKindOfClass(action, QStringLiteral("ComVantorel_FerloRecurseAction"));
    });
}

bool ComVantorel_FerloRule::hasContinuation() const
{
    const std::vector<ActionPtr> actions = actionList();
    return std::any_of(actions.begin(), actions.end(), [](const ActionPtr& action) {
        return platform::ClassRegistry::isKindOfClass(action, QStringLiteral("ComVantorel_FerloContinueAction"));
    });
}

bool ComVantorel_FerloRule::alwaysRun() const { return !alwaysRunActions().empty(); }

std::vector<ComVantorel_FerloRule::ActionPtr> ComVantorel_FerloRule::alwaysRunActions() const
{
    std::vector<ActionPtr> actions = actionList();
    std::erase_if(actions, [](const ActionPtr& action) { return !action->alwaysRun(); });
    return actions;
}

bool ComVantorel_FerloRule::usesSize() const
{
    const std::vector<platform::PredicatePtr> criteria = criteriaList();
    return std::any_of(criteria.begin(), criteria.end(), [](const platform::PredicatePtr& condition) {
        return ferloAttribute(*condition).toString() == sizeObjectKey;
    });
}

bool ComVantorel_FerloRule::isValid() const
{
    std::lock_guard lock(caches_->mutex);
    if (caches_->validity)
        return *caches_->validity;
    const std::vector<platform::PredicatePtr> criteria = criteriaList();
    const std::vector<ActionPtr> actions = actionList();
    if (criteria.empty() || actions.empty())
        return false;
    bool valid = std::all_of(actions.begin(), actions.end(), [](const ActionPtr& a) { return a->isValid(); });
    for (const platform::PredicatePtr& condition : criteria)
        condition->pemmetEnumerateSubpredicatesUsingBlock([&](const platform::Predicate& node, bool* stop) {
            if (!node.isEvaluationAllowed()) {
                valid = false;
                *stop = true;
            }
        });
    caches_->validity = valid;
    return valid;
}

void ComVantorel_FerloRule::validate()
{
    std::lock_guard lock(caches_->mutex);
    caches_->validity.reset();
}

void ComVantorel_FerloRule::invalidate()
{
    std::lock_guard lock(caches_->mutex);
    caches_->predicate.reset();
    caches_->searchText.reset();
    caches_->generation.fetch_add(1, std::memory_order_release);
}

QString ComVantorel_FerloRule::searchText() const
{
    {
        std::lock_guard lock(caches_->mutex);
        if (caches_->searchText)
            return *caches_->searchText;
    }
    QString text = name_;
    if (!note_.isEmpty())
        text += QLatin1Char(' ') + note_;
    const QString conditions = ferloSearchText(*cachedPredicate());
    if (!conditions.isEmpty())
        text += QLatin1Char(' ') + conditions;
    for (const ActionPtr& action : actionList()) {
        const QString actionText = action->searchText();
        if (!actionText.isEmpty())
            text += QLatin1Char(' ') + actionText;
    }
    text = text.normalized(QString::NormalizationForm_D);
    std::lock_guard lock(caches_->mutex);
    caches_->searchText = text;
    return text;
}

bool ComVantorel_FerloRule::searchContentWithRegex(const QRegularExpression& expression) const
{
    const QString text = searchText();
    return !text.isEmpty() && expression.isValid() && expression.match(text).hasMatch();
}

// ------------------------------------------------------------ custom tokens

std::vector<platform::PredicatePtr> ComVantorel_FerloRule::allNodes() const
{
    std::vector<platform::PredicatePtr> nodes;
    for (const platform::PredicatePtr& condition : criteriaList()) {
        std::vector<std::pair<platform::PredicatePtr, bool>> comparisons;
        collectComparisons(condition, false, &comparisons);
        for (auto& entry : comparisons)
            nodes.push_back(std::move(entry.first));
    }
    return nodes;
}

void ComVantorel_FerloRule::registerToken(const platform::ObjectPtr& token) { _registerToken(token, nullptr); }

void ComVantorel_FerloRule::_registerToken(const platform::ObjectPtr& token, platform::Dictionary* tokenTable)
{
    const auto registry = tableToken(token);
    if (!registry)
        return;
    const platform::ObjectPtr prototype = matchToken(token) ? token : registry->sourceToken();
    // The name is read before the link goes: a referencing token answers its source's.
    const QString name = registry->name();
    registry->setSourceToken(nullptr);
    platform::ObjectPtr canonical;
    if (tokenTable) {
        canonical = tokenTable->value(name).toObject();
    } else {
        for (const platform::ObjectPtr& existing : customAttributes_) {
            const auto entry = tableToken(existing);
            if (entry && entry->name() == name) {
                canonical = existing;
                break;
            }
        }
    }
    if (canonical) {
        registry->setSourceToken(canonical);
        return;
    }
    if (!prototype) {
        PemmetLog(QStringLiteral("Oprhaned token found: %1.").arg(name));
        return;
    }
    const platform::ObjectPtr copy = prototype->copy();
    if (const auto copied = tableToken(copy)) {
        copied->setSubTokens(platform::Array());
        copied->setSourceToken(nullptr);
    }
    registry->setSourceToken(copy);
    customAttributes_.append(copy);
    if (tokenTable)
        tokenTable->setValue(name, platform::Value(copy));
}

void ComVantorel_FerloRule::unregisterUnusedTokens()
{
    QList<platform::ObjectPtr> used;
    for (const platform::ObjectPtr& token : customMatchTokens())
        if (const auto registry = tableToken(token))
            used.append(registry->sourceToken());
    customAttributes_.removeIf([&](const platform::ObjectPtr& token) { return !used.contains(token); });
}

quint64 ComVantorel_FerloRule::_generateRandomCustomTokenIdentifier()
{
    quint64 high = 0;
    quint64 low = 0;
    while (high == 0 && low == 0) {
        high = QRandomGenerator::global()->bounded(0xFFFFFFFFu);
        low = QRandomGenerator::global()->bounded(0xFFFFFFFFu);
    }
    return (high << 32) | low;
}

void ComVantorel_FerloRule::fixCustomMatchTokens()
{
    platform::Dictionary table;
    for (const platform::ObjectPtr& token : customAttributes_)
        if (const auto registry = tableToken(token))
            table.setValue(registry->name(), platform::Value(token));
    for (const platform::ObjectPtr& token : allTokens())
        _registerToken(token, &table);
    unregisterUnusedTokens();
    // Identifiers last, so that the entries registered just now (copies of
    // their definitions, with none or a clashing one) get theirs as well.
    QSet<quint64> seen;
    for (const platform::ObjectPtr& token : customAttributes_) {
        const auto registry = matchToken(token);
        if (!registry)
            continue;
        std::optional<quint64> identifier = registry->identifier();
        if (!identifier || seen.contains(*identifier)) {
            do
                identifier = _generateRandomCustomTokenIdentifier();
            while (seen.contains(*identifier));
            registry->setIdentifier(identifier);
        }
        seen.insert(*identifier);
    }
}

ComVantorel_FerloRule::TokenList ComVantorel_FerloRule::allTokens() const
{
    TokenList tokens;
    for (const platform::PredicatePtr& condition : criteriaList())
        tokens += ferloAllTokens(*condition);
    for (const ActionPtr& action : actionList())
        tokens += action->allTokens();
    return tokens;
}

ComVantorel_FerloRule::TokenList ComVantorel_FerloRule::customMatchTokens() const
{
    TokenList tokens;
    for (const platform::PredicatePtr& node : allNodes())
        tokens += ferloCustomMatchTokens(*node);
    for (const ActionPtr& action : actionList())
        tokens += action->definedCustomTokens();
    return tokens;
}

ComVantorel_FerloRule::TokenList ComVantorel_FerloRule::referencedCustomMatchTokens() const
{
    TokenList tokens;
    for (const platform::PredicatePtr& node : allNodes())
        appendDistinct(&tokens, ferloReferencedCustomMatchTokens(*node));
    for (const ActionPtr& action : actionList())
        appendDistinct(&tokens, action->referencedTokens());
    return tokens;
}

ComVantorel_FerloRule::TokenList ComVantorel_FerloRule::referencingTokens() const
{
    TokenList tokens;
    for (const platform::PredicatePtr& node : allNodes())
        tokens += ferloReferencingTokens(*node);
    for (const ActionPtr& action : actionList())
        tokens += action->referencingTokens();
    return tokens;
}

ComVantorel_FerloRule::TokenList ComVantorel_FerloRule::captureTokens() const
{
    TokenList tokens;
    for (const platform::PredicatePtr& node : allNodes())
        tokens += ferloCaptureTokens(*node);
    return tokens;
}

QStringList ComVantorel_FerloRule::monitoredAttributes() const
{
    QStringList keys;
    for (const platform::PredicatePtr& node : allNodes())
        for (const QString& key : ferloMonitoredAttributes(*node))
            if (!keys.contains(key))
                keys.append(key);
    return keys;
}
