#include "model/rules/PredicateExtensions.h"

#include "model/rules/ComparisonBehaviour.h"
#include "model/rules/CompoundBehaviour.h"
#include "model/rules/ConditionSideData.h"
#include "model/rules/ConditionTokens.h"
#include "model/rules/Operator.h"
#include "model/rules/Selectors.h"
#include "pemmet/Logging.h"
#include "pemmet/SecureSelector.h"
#include "pemmet/Time.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/CompoundPredicate.h"
#include "platform/predicates/Expression.h"
#include "platform/predicates/PredicateSelectorCheck.h"

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::Expression;
using Behaviour = ComVantorel_FerloConditionBehaviour;

namespace {

const QString ferloErrorDomain = QStringLiteral("Ferlo");
// Undecodable, empty or inconsistent archive.
constexpr long long undecodableArchiveCode = 901;

bool holdsConditions(const platform::Value& root)
{
    if (root.as<platform::Predicate>())
        return true;
    if (!root.isArray())
        return false;
    for (const platform::Value& element : root.toArray())
        if (!element.as<platform::Predicate>())
            return false;
    return true;
}

platform::ExpressionPtr leftExpressionFor(const platform::Value& attribute)
{
    if (attribute.isString())
        return Expression::expressionForKeyPath(attribute.toString());
    if (auto expression = attribute.as<Expression>())
        return expression;
    const platform::ObjectPtr object = attribute.toObject();
    if (ComVantorel_FerloConditionTokens::isFormatToken(object)) {
        const platform::ObjectPtr token = ComVantorel_FerloConditionTokens::tokenForPredicates(object);
        return Expression::expressionForConstantValue(platform::Value(token));
    }
    return nullptr;
}

platform::ExpressionPtr rightExpressionFor(const platform::Value& value)
{
    if (auto expression = value.as<Expression>())
        return expression;
    return Expression::expressionForConstantValue(value);
}

// Enables one node (not what lies below it) when it may run.
bool enableNode(platform::Predicate& node, const QString& ruleName)
{
    if (const auto* comparison = ComparisonPredicate::cast(&node)) {
        if (!PemmetIsSecureSelector(comparison->customSelector())) {
            PemmetLog(QStringLiteral("Insecure selector found in rule %1 predicate: %2")
                          .arg(ruleName, comparison->predicateFormat()));
            return false;
        }
    }
    node.platform::Predicate::allowEvaluation();
    return true;
}

} // namespace

// ------------------------------------------------------------ class operations

const QStringList& nonFieldKeyPaths()
{
    static const QStringList keyPaths = {QStringLiteral("today"), QStringLiteral("thisWeek"),
                                         QStringLiteral("thisMonth"), QStringLiteral("thisQuarter"),
                                         QStringLiteral("thisYear")};
    return keyPaths;
}

bool ferloIsPeriodKeyPath(const QString& keyPath) { return nonFieldKeyPaths().contains(keyPath); }

const QStringList& ferloAllowedArchiveClasses()
{
    static const QStringList classes = {
        platform::Predicate::archivedClassName(),
        QStringLiteral("NSArray"),
        QStringLiteral("ComVantorel_FerloPattern"),
        QStringLiteral("ComVantorel_FerloMatchToken"),
        QStringLiteral("ComVantorel_FerloOSAScript"),
        QStringLiteral("ComVantorel_FerloTimeRecurrence"),
        QStringLiteral("ComVantorel_FerloShellScript"),
        QStringLiteral("ComVantorel_PemmetMeasurement"),
        QStringLiteral("ComVantorel_PemmetUnit"),
        QStringLiteral("ComVantorel_PemmetFileAlias"),
        QStringLiteral("ComVantorel_FerloFormatToken"),
    };
    return classes;
}

platform::Value ferloUnarchiveConditions(const QByteArray& data, platform::Error* error)
{
    platform::PredicateSelectorCheck::Scope scope(&PemmetIsSecureSelector);
    platform::Value root = platform::KeyedUnarchiver::unarchivedObject(data, ferloAllowedArchiveClasses(), error);
    if (root.isNull())
        return {};
    if (!holdsConditions(root)) {
        platform::fail(error, {ferloErrorDomain, undecodableArchiveCode,
                               QStringLiteral("The archive holds something other than conditions.")});
        return {};
    }
    return root;
}

bool ferloEnableDecodedCondition(const platform::PredicatePtr& condition, const QString& ruleName)
{
    if (!condition)
        return true;
    bool allEnabled = true;
    condition->pemmetEnumerateSubpredicatesUsingBlock([&](platform::Predicate& node, bool*) {
        if (!enableNode(node, ruleName))
            allEnabled = false;
    });
    return allEnabled;
}

platform::PredicatePtr ferloPredicateWithAttribute(const platform::Value& attribute, const ComVantorel_FerloOperator& op,
                                                   const platform::Value& value, platform::Error* error)
{
    const auto bad = [error](const QString& why) -> platform::PredicatePtr {
        platform::fail(error, {ferloErrorDomain, 0, why});
        return nullptr;
    };
    platform::ExpressionPtr left = leftExpressionFor(attribute);
    platform::ExpressionPtr right = rightExpressionFor(value);
    platform::PredicatePtr comparison;
    if (op.operatorType() == ComVantorel_FerloOperator::customSelector) {
        if (!ComparisonPredicate::isWellFormedSelector(op.operatorSelector()))
            return bad(QStringLiteral("A custom operator needs a selector, not \"%1\".").arg(op.operatorSelector()));
        comparison = ComparisonPredicate::makeWithCustomSelector(left, right, op.operatorSelector());
    } else {
        if (op.operatorType() > std::uint64_t(ComparisonPredicate::Between)
            || !ComparisonPredicate::isValidOperatorType(qint64(op.operatorType())))
            return bad(QStringLiteral("Unknown operator type %1.").arg(op.operatorType()));
        if (op.modifier() > std::uint64_t(ComparisonPredicate::Any))
            return bad(QStringLiteral("Unknown comparison modifier %1.").arg(op.modifier()));
        comparison = ComparisonPredicate::make(left, right, ComparisonPredicate::Modifier(op.modifier()),
                                               ComparisonPredicate::OperatorType(op.operatorType()),
                                               ComparisonPredicate::CaseInsensitive
                                                   | ComparisonPredicate::DiacriticInsensitive);
    }
    if (op.isNegated())
        return CompoundPredicate::notPredicateWithSubpredicate(comparison);
    return comparison;
}

const Behaviour& ferloBehaviourForNode(const platform::Predicate& node)
{
    switch (node.predicateKind()) {
    case platform::Predicate::Kind::comparison: return ComVantorel_FerloComparisonBehaviour::shared();
    case platform::Predicate::Kind::compound:
        return ComVantorel_FerloCompoundBehaviour::forNode(static_cast<const CompoundPredicate&>(node));
    case platform::Predicate::Kind::other: break;
    }
    return Behaviour::plain();
}

// ------------------------------------------------------------ side data

std::shared_ptr<ComVantorel_FerloPredicateDelegate> ferloDelegate(const platform::Predicate& node)
{
    const auto* sideData = ComVantorel_FerloConditionSideData::find(node);
    return sideData ? sideData->delegate() : nullptr;
}

void setFerloDelegate(const platform::Predicate& node, const std::weak_ptr<ComVantorel_FerloPredicateDelegate>& delegate)
{
    ComVantorel_FerloConditionSideData::of(node).setDelegate(delegate);
}

ComVantorel_FerloTokenList ferloCachedCustomAttributes(const platform::Predicate& node)
{
    const auto* sideData = ComVantorel_FerloConditionSideData::find(node);
    return sideData && sideData->cachedCustomAttributes() ? *sideData->cachedCustomAttributes()
                                                          : ComVantorel_FerloTokenList();
}

platform::PredicatePtr ferloRankFilterPredicate(const platform::Predicate& node)
{
    const auto* sideData = ComVantorel_FerloConditionSideData::find(node);
    return sideData ? sideData->rankFilterPredicate() : nullptr;
}

void setFerloRankFilterPredicate(const platform::Predicate& node, platform::PredicatePtr filter)
{
    ComVantorel_FerloConditionSideData::of(node).setRankFilterPredicate(std::move(filter));
}

// ------------------------------------------------------------ instance operations

bool ferloIsConfigurable(const platform::Predicate& node) { return ferloBehaviourForNode(node).ferloIsConfigurable(node); }
platform::Value ferloAttribute(const platform::Predicate& node) { return ferloBehaviourForNode(node).ferloAttribute(node); }
std::shared_ptr<ComVantorel_FerloOperator> ferloOperator(const platform::Predicate& node)
{
    return ferloBehaviourForNode(node).ferloOperator(node);
}
platform::Value ferloValue(const platform::Predicate& node) { return ferloBehaviourForNode(node).ferloValue(node); }
bool ferloHasPatternValue(const platform::Predicate& node) { return ferloBehaviourForNode(node).ferloHasPatternValue(node); }
ComVantorel_FerloTokenList ferloAllTokens(const platform::Predicate& node)
{
    return ferloBehaviourForNode(node).ferloAllTokens(node);
}
ComVantorel_FerloTokenList ferloCustomMatchTokens(const platform::Predicate& node)
{
    return ferloBehaviourForNode(node).ferloCustomMatchTokens(node);
}
ComVantorel_FerloTokenList ferloCaptureTokens(const platform::Predicate& node)
{
    return ferloBehaviourForNode(node).ferloCaptureTokens(node);
}
ComVantorel_FerloTokenList ferloCustomTokenDefinitions(const platform::Predicate& node)
{
    return ferloBehaviourForNode(node).ferloCustomTokenDefinitions(node);
}
ComVantorel_FerloTokenList ferloReferencedCustomMatchTokens(const platform::Predicate& node)
{
    return ferloBehaviourForNode(node).ferloReferencedCustomMatchTokens(node);
}
ComVantorel_FerloTokenList ferloReferencingTokens(const platform::Predicate& node)
{
    return ferloBehaviourForNode(node).ferloReferencingTokens(node);
}
quint64 ferloMaxDirectoryDepth(const platform::Predicate& node)
{
    return ferloBehaviourForNode(node).ferloMaxDirectoryDepth(node);
}
bool ferloAlwaysEvaluate(const platform::Predicate& node) { return ferloBehaviourForNode(node).ferloAlwaysEvaluate(node); }
bool ferloUsesDateAdded(const platform::Predicate& node) { return ferloBehaviourForNode(node).ferloUsesDateAdded(node); }
QStringList ferloMonitoredAttributes(const platform::Predicate& node)
{
    return ferloBehaviourForNode(node).ferloMonitoredAttributes(node);
}

bool ferloDoesComputeRank(const platform::Predicate& node)
{
    const std::shared_ptr<ComVantorel_FerloOperator> op = ferloOperator(node);
    return op && op->operatorSelector() == ComVantorel_FerloSelectors::isInTheTop;
}

platform::PredicatePtr pemmetDeepCopy(const platform::PredicatePtr& node)
{
    return node ? ferloBehaviourForNode(*node).pemmetDeepCopy(node) : nullptr;
}

void ferloPrecache(const platform::PredicatePtr& node)
{
    if (node)
        ferloBehaviourForNode(*node).ferloPrecache(node);
}

bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const Behaviour::FilePtr& file,
                             double* predictedFireTime, bool* shouldPoll, const Behaviour::RecordPtr& record)
{
    if (!node) {
        if (predictedFireTime)
            *predictedFireTime = pemmetMaxTimeInterval;
        return false;
    }
    return ferloBehaviourForNode(*node).ferloEvaluateWithObject(node, file, predictedFireTime, shouldPoll, record);
}

bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const Behaviour::FilePtr& file,
                             double* predictedFireTime, bool* shouldPoll)
{
    return ferloEvaluateWithObject(node, file, predictedFireTime, shouldPoll, nullptr);
}

bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const Behaviour::FilePtr& file)
{
    if (!node)
        return false;
    return ferloBehaviourForNode(*node).ferloEvaluateWithObject(node, file);
}

void ferloReset(const platform::Predicate& node) { ferloBehaviourForNode(node).ferloReset(node); }
void ferloResetMatchState(const platform::Predicate& node) { ferloBehaviourForNode(node).ferloResetMatchState(node); }
QString ferloSearchText(const platform::Predicate& node) { return ferloBehaviourForNode(node).ferloSearchText(node); }

platform::PredicatePtr _ferloDoConversionWithDepth(const platform::PredicatePtr& node, quint64 depth,
                                                   const Behaviour::ConversionBlock& block)
{
    return node ? ferloBehaviourForNode(*node)._ferloDoConversionWithDepth(node, depth, block) : nullptr;
}

platform::PredicatePtr ferloConvertUsingBlock(const platform::PredicatePtr& node, const Behaviour::ConversionBlock& block)
{
    return node ? ferloBehaviourForNode(*node).ferloConvertUsingBlock(node, block) : nullptr;
}
