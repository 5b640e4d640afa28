#include "model/rules/CompoundBehaviour.h"

#include "model/rules/ConditionSideData.h"
#include "model/rules/FireTimeFold.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateDelegate.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/RuleMatchRecord.h"
#include "model/rules/TargetCompoundBehaviour.h"
#include "pemmet/Logging.h"
#include "pemmet/Time.h"
#include "platform/core/FerloException.h"
#include "platform/predicates/ComparisonPredicate.h"

#include <algorithm>
#include <typeinfo>

using platform::CompoundPredicate;
using platform::PredicatePtr;
using TokenList = ComVantorel_FerloTokenList;

namespace {

const QString predictionTag = QStringLiteral("PREDICTION");

bool isNot(const CompoundPredicate& node) { return node.compoundPredicateType() == CompoundPredicate::Not; }

// The part NOT works on: its first; null when it has none.
PredicatePtr notPart(const CompoundPredicate& node)
{
    return node.subpredicates().empty() ? nullptr : node.subpredicates().front();
}

// The parts a query combines: NOT's one part, or all of AND's and OR's.
std::vector<PredicatePtr> queriedParts(const CompoundPredicate& node)
{
    if (!isNot(node))
        return node.subpredicates();
    const PredicatePtr part = notPart(node);
    return part ? std::vector<PredicatePtr>{part} : std::vector<PredicatePtr>{};
}

TokenList joined(const CompoundPredicate& node, TokenList (*query)(const platform::Predicate&))
{
    TokenList tokens;
    for (const PredicatePtr& part : queriedParts(node))
        tokens.append(query(*part));
    return tokens;
}

// Appends `object` unless the list already holds that very object.
template <typename T>
void appendOnce(QList<std::shared_ptr<T>>& list, const std::shared_ptr<T>& object)
{
    if (object && !list.contains(object))
        list.append(object);
}

bool sharesAnObject(const TokenList& left, const TokenList& right)
{
    return std::any_of(left.begin(), left.end(),
                       [&](const platform::ObjectPtr& token) { return right.contains(token); });
}

// A NOT over exactly one comparison: that comparison.
PredicatePtr negatedComparison(const platform::Predicate& part)
{
    const auto* negation = CompoundPredicate::cast(&part);
    if (!negation || !isNot(*negation) || negation->subpredicates().size() != 1)
        return nullptr;
    const PredicatePtr& inner = negation->subpredicates().front();
    return platform::ComparisonPredicate::cast(inner.get()) ? inner : nullptr;
}

// Gives every ranking comparison of an AND the group's other conditions as
// its siblings filter.
void setRankFilters(const CompoundPredicate& node)
{
    std::vector<PredicatePtr> ranking;
    std::vector<PredicatePtr> filter;
    for (const PredicatePtr& part : node.subpredicates()) {
        if (const auto* negation = CompoundPredicate::cast(part.get()); negation && isNot(*negation)) {
            if (const PredicatePtr comparison = negatedComparison(*part))
                (ferloDoesComputeRank(*comparison) ? ranking.push_back(comparison) : filter.push_back(part));
            continue;
        }
        (ferloDoesComputeRank(*part) ? ranking : filter).push_back(part);
    }
    if (ranking.empty())
        return;
    const PredicatePtr rankFilter = CompoundPredicate::andPredicateWithSubpredicates(filter);
    for (const PredicatePtr& part : ranking)
        setFerloRankFilterPredicate(*part, rankFilter);
}

} // namespace

const ComVantorel_FerloCompoundBehaviour& ComVantorel_FerloCompoundBehaviour::shared()
{
    static const ComVantorel_FerloCompoundBehaviour behaviour;
    return behaviour;
}

const ComVantorel_FerloCompoundBehaviour& ComVantorel_FerloCompoundBehaviour::forNode(const CompoundPredicate& node)
{
    if (ComVantorel_FerloTargetCompoundBehaviour::handles(node))
        return ComVantorel_FerloTargetCompoundBehaviour::shared();
    return shared();
}

const CompoundPredicate& ComVantorel_FerloCompoundBehaviour::compound(const platform::Predicate& node)
{
    const CompoundPredicate* compound = CompoundPredicate::cast(&node);
    if (!compound)
        throw std::bad_cast();
    return *compound;
}

// ------------------------------------------------------------ queries

bool ComVantorel_FerloCompoundBehaviour::ferloIsConfigurable(const platform::Predicate&) const { return true; }

platform::Value ComVantorel_FerloCompoundBehaviour::ferloAttribute(const platform::Predicate& node) const
{
    const PredicatePtr part = isNot(compound(node)) ? notPart(compound(node)) : nullptr;
    return part ? ::ferloAttribute(*part) : platform::Value();
}

std::shared_ptr<ComVantorel_FerloOperator>
ComVantorel_FerloCompoundBehaviour::ferloOperator(const platform::Predicate& node) const
{
    const PredicatePtr part = isNot(compound(node)) ? notPart(compound(node)) : nullptr;
    std::shared_ptr<ComVantorel_FerloOperator> op = part ? ::ferloOperator(*part) : nullptr;
    if (op)
        op->setNegated(true);
    return op;
}

platform::Value ComVantorel_FerloCompoundBehaviour::ferloValue(const platform::Predicate& node) const
{
    const PredicatePtr part = isNot(compound(node)) ? notPart(compound(node)) : nullptr;
    return part ? ::ferloValue(*part) : platform::Value();
}

bool ComVantorel_FerloCompoundBehaviour::ferloHasPatternValue(const platform::Predicate& node) const
{
    const PredicatePtr part = isNot(compound(node)) ? notPart(compound(node)) : nullptr;
    return part && ::ferloHasPatternValue(*part);
}

TokenList ComVantorel_FerloCompoundBehaviour::ferloAllTokens(const platform::Predicate& node) const
{
    return joined(compound(node), &::ferloAllTokens);
}

TokenList ComVantorel_FerloCompoundBehaviour::ferloCustomMatchTokens(const platform::Predicate& node) const
{
    return joined(compound(node), &::ferloCustomMatchTokens);
}

TokenList ComVantorel_FerloCompoundBehaviour::ferloCaptureTokens(const platform::Predicate& node) const
{
    return joined(compound(node), &::ferloCaptureTokens);
}

TokenList ComVantorel_FerloCompoundBehaviour::ferloCustomTokenDefinitions(const platform::Predicate& node) const
{
    return joined(compound(node), &::ferloCustomTokenDefinitions);
}

TokenList ComVantorel_FerloCompoundBehaviour::ferloReferencedCustomMatchTokens(const platform::Predicate& node) const
{
    TokenList distinct;
    for (const platform::ObjectPtr& token : joined(compound(node), &::ferloReferencedCustomMatchTokens)) {
        const bool known = std::any_of(distinct.begin(), distinct.end(),
                                       [&](const platform::ObjectPtr& seen) { return seen->isEqual(*token); });
        if (token && !known)
            distinct.append(token);
    }
    return distinct;
}

TokenList ComVantorel_FerloCompoundBehaviour::ferloReferencingTokens(const platform::Predicate& node) const
{
    return joined(compound(node), &::ferloReferencingTokens);
}

quint64 ComVantorel_FerloCompoundBehaviour::ferloMaxDirectoryDepth(const platform::Predicate& node) const
{
    quint64 depth = 0;
    for (const PredicatePtr& part : queriedParts(compound(node))) {
        depth = std::max(depth, ::ferloMaxDirectoryDepth(*part));
        if (depth == allLevels)
            break;
    }
    return depth;
}

bool ComVantorel_FerloCompoundBehaviour::ferloAlwaysEvaluate(const platform::Predicate& node) const
{
    if (const auto* sideData = ComVantorel_FerloConditionSideData::find(node))
        if (const auto parts = sideData->alwaysEvaluateParts())
            return !parts->isEmpty();
    const std::vector<PredicatePtr> parts = queriedParts(compound(node));
    return std::any_of(parts.begin(), parts.end(),
                       [](const PredicatePtr& part) { return ::ferloAlwaysEvaluate(*part); });
}

bool ComVantorel_FerloCompoundBehaviour::ferloUsesDateAdded(const platform::Predicate& node) const
{
    const std::vector<PredicatePtr> parts = queriedParts(compound(node));
    return std::any_of(parts.begin(), parts.end(),
                       [](const PredicatePtr& part) { return ::ferloUsesDateAdded(*part); });
}

QStringList ComVantorel_FerloCompoundBehaviour::ferloMonitoredAttributes(const platform::Predicate& node) const
{
    QStringList keys;
    for (const PredicatePtr& part : queriedParts(compound(node)))
        keys.append(::ferloMonitoredAttributes(*part));
    keys.removeDuplicates();
    return keys;
}

QString ComVantorel_FerloCompoundBehaviour::ferloSearchText(const platform::Predicate& node) const
{
    QString text(QLatin1String(""));
    for (const PredicatePtr& part : compound(node).subpredicates()) {
        const QString partText = ::ferloSearchText(*part);
        if (!partText.isEmpty())
            text += QLatin1Char(' ') + partText;
    }
    return text;
}

// ------------------------------------------------------------ copies and conversion

PredicatePtr ComVantorel_FerloCompoundBehaviour::ferloPredicateWithSubpredicates(const CompoundPredicate& node,
                                                                                 std::vector<PredicatePtr> parts) const
{
    return CompoundPredicate::make(node.compoundPredicateType(), std::move(parts));
}

PredicatePtr ComVantorel_FerloCompoundBehaviour::pemmetDeepCopy(const PredicatePtr& node) const
{
    std::vector<PredicatePtr> parts;
    for (const PredicatePtr& part : compound(*node).subpredicates())
        parts.push_back(::pemmetDeepCopy(part));
    return ferloPredicateWithSubpredicates(compound(*node), std::move(parts));
}

PredicatePtr ComVantorel_FerloCompoundBehaviour::_ferloDoConversionWithDepth(const PredicatePtr& node, quint64 depth,
                                                                             const ConversionBlock& block) const
{
    if (!block)
        return node;
    std::vector<PredicatePtr> parts;
    for (const PredicatePtr& part : compound(*node).subpredicates())
        if (PredicatePtr converted = ::_ferloDoConversionWithDepth(part, depth + 1, block))
            parts.push_back(std::move(converted));
    return block(ferloPredicateWithSubpredicates(compound(*node), std::move(parts)), depth);
}

// ------------------------------------------------------------ state

void ComVantorel_FerloCompoundBehaviour::ferloPrecache(const PredicatePtr& node) const
{
    QList<PredicatePtr> alwaysEvaluate;
    TokenList customAttributes;
    for (const PredicatePtr& part : queriedParts(compound(*node))) {
        ::ferloPrecache(part);
        if (::ferloAlwaysEvaluate(*part))
            appendOnce(alwaysEvaluate, part);
        for (const platform::ObjectPtr& token : ferloCachedCustomAttributes(*part))
            appendOnce(customAttributes, token);
    }
    auto& sideData = ComVantorel_FerloConditionSideData::of(*node);
    sideData.setAlwaysEvaluateParts(std::move(alwaysEvaluate));
    sideData.setCachedCustomAttributes(std::move(customAttributes));
    if (compound(*node).compoundPredicateType() == CompoundPredicate::And)
        setRankFilters(compound(*node));
}

void ComVantorel_FerloCompoundBehaviour::ferloReset(const platform::Predicate& node) const
{
    ComVantorel_FerloConditionBehaviour::ferloReset(node);
    for (const PredicatePtr& part : compound(node).subpredicates())
        ::ferloReset(*part);
}

void ComVantorel_FerloCompoundBehaviour::ferloResetMatchState(const platform::Predicate& node) const
{
    for (const PredicatePtr& part : compound(node).subpredicates())
        ::ferloResetMatchState(*part);
}

// ------------------------------------------------------------ evaluation

bool ComVantorel_FerloCompoundBehaviour::ferloEvaluateWithObject(const PredicatePtr& node, const FilePtr& file,
                                                                 double* predictedFireTime, bool* shouldPoll,
                                                                 const RecordPtr& record) const
{
    return evaluateParts(node, file, predictedFireTime, shouldPoll, record);
}

namespace {

// NOT: the inverse of its part; its time is the part's.
bool evaluateNot(const CompoundPredicate& node, const ComVantorel_FerloConditionBehaviour::FilePtr& file,
                 double* predictedFireTime, bool* shouldPoll,
                 const ComVantorel_FerloConditionBehaviour::RecordPtr& record)
{
    const PredicatePtr part = notPart(node);
    if (!part)
        throw platform::FerloException(platform::Predicate::invalidArgumentException,
                                       QStringLiteral("Cannot evaluate a NOT predicate that has no subpredicate."));
    double partTime = pemmetMaxTimeInterval;
    const bool partResult = ::ferloEvaluateWithObject(part, file, &partTime, shouldPoll, record);
    if (predictedFireTime)
        *predictedFireTime = partTime;
    return !partResult;
}

} // namespace

bool ComVantorel_FerloCompoundBehaviour::evaluateParts(const PredicatePtr& node, const FilePtr& file,
                                                       double* predictedFireTime, bool* shouldPoll,
                                                       const RecordPtr& record) const
{
    const CompoundPredicate& group = compound(*node);
    // Looked up once for the delegate and the parts that must always run:
    // this runs for every rule (and group) on every file.
    const auto* sideData = ComVantorel_FerloConditionSideData::find(group);
    const std::shared_ptr<ComVantorel_FerloPredicateDelegate> delegate = sideData ? sideData->delegate() : nullptr;
    // With a delegate the parts report into a record of this node's own.
    const RecordPtr partsRecord = delegate ? std::make_shared<ComVantorel_FerloRuleMatchRecord>(nullptr, file) : record;

    bool result = false;
    if (isNot(group)) {
        result = evaluateNot(group, file, predictedFireTime, shouldPoll, partsRecord);
    } else {
        const bool isAnd = group.compoundPredicateType() == CompoundPredicate::And;
        ComVantorel_FerloFireTimeFold fold(isAnd ? ComVantorel_FerloFireTimeFold::Kind::all
                                                 : ComVantorel_FerloFireTimeFold::Kind::any);
        QList<PredicatePtr> pending = sideData && sideData->hasAlwaysEvaluateParts()
            ? sideData->alwaysEvaluateParts().value_or(QList<PredicatePtr>())
            : QList<PredicatePtr>();
        TokenList toCapture = isAnd ? TokenList() : ferloCachedCustomAttributes(*node);
        bool decided = false;
        for (const PredicatePtr& part : group.subpredicates()) {
            if (decided && !pending.contains(part) && !delegate
                && !(!isAnd && sharesAnObject(ferloCachedCustomAttributes(*part), toCapture)))
                continue;
            double partTime = pemmetMaxTimeInterval;
            bool partPolls = false;
            const bool partResult =
                predictedFireTime ? ::ferloEvaluateWithObject(part, file, &partTime, &partPolls, partsRecord)
                                  : ::ferloEvaluateWithObject(part, file, nullptr, nullptr, partsRecord);
            if (partPolls && shouldPoll)
                *shouldPoll = true;
            // Removing from an empty list would still give it storage of
            // its own, once per part: most groups have nothing pending, and
            // an AND captures nothing here.
            if (!pending.isEmpty())
                pending.removeAll(part);
            if (partResult && !toCapture.isEmpty())
                for (const platform::ObjectPtr& token : ferloCachedCustomAttributes(*part))
                    toCapture.removeAll(token);
            const std::optional<double> time = predictedFireTime ? std::optional<double>(partTime) : std::nullopt;
            if (fold.add(partResult, time, partPolls) && !decided) {
                decided = true;
                // Only a debug line: not even made otherwise, once per rule and item.
                if (predictedFireTime && pemmetDebugOn())
                    PemmetLog(predictionTag, isAnd ? QStringLiteral("DEBUG: Bail out: AND predicate")
                                                   : QStringLiteral("DEBUG: Bail out: OR predicate"));
            }
            if (decided && pending.isEmpty() && toCapture.isEmpty() && !delegate)
                break;
        }
        result = fold.result();
        if (predictedFireTime)
            *predictedFireTime = fold.fireTime();
    }

    if (delegate) {
        partsRecord->setMatch(result);
        partsRecord->setEvaluated(true);
        delegate->predicateEvaluated(partsRecord);
        if (record)
            record->addRecord(*partsRecord);
    }
    return result;
}
