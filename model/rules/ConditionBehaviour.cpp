#include "model/rules/ConditionBehaviour.h"

#include "model/files/FileData.h"
#include "model/rules/ConditionAttribute.h"
#include "model/rules/CurrentPredicateScope.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateDelegate.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/RuleMatchRecord.h"
#include "model/rules/Selectors.h"
#include "pemmet/Time.h"

const ComVantorel_FerloConditionBehaviour& ComVantorel_FerloConditionBehaviour::plain()
{
    static const ComVantorel_FerloConditionBehaviour behaviour;
    return behaviour;
}

bool ComVantorel_FerloConditionBehaviour::ferloIsConfigurable(const platform::Predicate&) const { return false; }

platform::Value ComVantorel_FerloConditionBehaviour::ferloAttribute(const platform::Predicate&) const { return {}; }

std::shared_ptr<ComVantorel_FerloOperator>
ComVantorel_FerloConditionBehaviour::ferloOperator(const platform::Predicate&) const
{
    return nullptr;
}

platform::Value ComVantorel_FerloConditionBehaviour::ferloValue(const platform::Predicate&) const { return {}; }

bool ComVantorel_FerloConditionBehaviour::ferloHasPatternValue(const platform::Predicate&) const { return false; }

ComVantorel_FerloTokenList ComVantorel_FerloConditionBehaviour::ferloAllTokens(const platform::Predicate&) const
{
    return {};
}

ComVantorel_FerloTokenList ComVantorel_FerloConditionBehaviour::ferloCustomMatchTokens(const platform::Predicate&) const
{
    return {};
}

ComVantorel_FerloTokenList ComVantorel_FerloConditionBehaviour::ferloCaptureTokens(const platform::Predicate&) const
{
    return {};
}

ComVantorel_FerloTokenList
ComVantorel_FerloConditionBehaviour::ferloCustomTokenDefinitions(const platform::Predicate&) const
{
    return {};
}

ComVantorel_FerloTokenList
ComVantorel_FerloConditionBehaviour::ferloReferencedCustomMatchTokens(const platform::Predicate&) const
{
    return {};
}

ComVantorel_FerloTokenList ComVantorel_FerloConditionBehaviour::ferloReferencingTokens(const platform::Predicate&) const
{
    return {};
}

quint64 ComVantorel_FerloConditionBehaviour::ferloMaxDirectoryDepth(const platform::Predicate&) const { return 0; }

bool ComVantorel_FerloConditionBehaviour::ferloAlwaysEvaluate(const platform::Predicate&) const { return false; }

bool ComVantorel_FerloConditionBehaviour::ferloUsesDateAdded(const platform::Predicate& node) const
{
    const platform::Value attribute = ::ferloAttribute(node);
    return attribute.isString() && attribute.toString() == QLatin1String("dateAdded");
}

QStringList ComVantorel_FerloConditionBehaviour::ferloMonitoredAttributes(const platform::Predicate& node) const
{
    const std::shared_ptr<ComVantorel_FerloOperator> op = ::ferloOperator(node);
    if (!op || op->operatorSelector() != ComVantorel_FerloSelectors::didChange)
        return {};
    const QString key = ComVantorel_FerloConditionAttribute::monitoredKey(::ferloAttribute(node));
    return key.isEmpty() ? QStringList() : QStringList{key};
}

platform::PredicatePtr ComVantorel_FerloConditionBehaviour::pemmetDeepCopy(const platform::PredicatePtr& node) const
{
    return node ? std::dynamic_pointer_cast<platform::Predicate>(node->copy()) : nullptr;
}

void ComVantorel_FerloConditionBehaviour::ferloPrecache(const platform::PredicatePtr&) const {}

bool ComVantorel_FerloConditionBehaviour::ferloEvaluateWithObject(const platform::PredicatePtr& node,
                                                                   const FilePtr& file, double* predictedFireTime,
                                                                   bool*, const RecordPtr&) const
{
    if (predictedFireTime)
        *predictedFireTime = pemmetMaxTimeInterval;
    const std::shared_ptr<ComVantorel_FerloPredicateDelegate> delegate = ferloDelegate(*node);
    const bool result = ferloBehaviourForNode(*node).ferloEvaluateWithObject(node, file);
    if (delegate) {
        auto own = std::make_shared<ComVantorel_FerloRuleMatchRecord>(nullptr, file);
        own->setMatch(result);
        own->setEvaluated(true);
        delegate->predicateEvaluated(own);
    }
    return result;
}

bool ComVantorel_FerloConditionBehaviour::ferloEvaluateWithObject(const platform::PredicatePtr& node,
                                                                   const FilePtr& file) const
{
    ComVantorel_FerloCurrentPredicateScope current(file, node);
    return node->evaluateWithObject(platform::Value(file));
}

void ComVantorel_FerloConditionBehaviour::ferloReset(const platform::Predicate&) const {}

void ComVantorel_FerloConditionBehaviour::ferloResetMatchState(const platform::Predicate&) const {}

QString ComVantorel_FerloConditionBehaviour::ferloSearchText(const platform::Predicate&) const { return QString(""); }

platform::PredicatePtr ComVantorel_FerloConditionBehaviour::_ferloDoConversionWithDepth(
    const platform::PredicatePtr& node, quint64 depth, const ConversionBlock& block) const
{
    return block ? block(node, depth) : node;
}

platform::PredicatePtr ComVantorel_FerloConditionBehaviour::ferloConvertUsingBlock(const platform::PredicatePtr& node,
                                                                                   const ConversionBlock& block) const
{
    return ::_ferloDoConversionWithDepth(node, 0, block);
}
