#include "model/rules/ComparisonBehaviour.h"

#include "model/files/Common.h"
#include "model/files/FileData.h"
#include "model/rules/ConditionAttribute.h"
#include "model/rules/ConditionSideData.h"
#include "model/rules/ConditionTokens.h"
#include "model/rules/CurrentPredicateScope.h"
#include "model/rules/FireTimePrediction.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateDelegate.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/RuleMatchRecord.h"
#include "model/rules/Selectors.h"
#include "model/rules/ValueText.h"
#include "pemmet/Logging.h"
#include "pemmet/Time.h"
#include "platform/core/FerloException.h"

#include <optional>

using platform::ComparisonPredicate;
using platform::Expression;

namespace {

// Binds a proxy token on the left side to the file for one evaluation and
// unbinds it afterwards, also when the evaluation throws.
class ProxyTokenBinding {
public:
    ProxyTokenBinding(const platform::Value& attribute, const std::shared_ptr<ComVantorel_FerloFileData>& file)
        : attribute_(attribute)
    {
        ComVantorel_FerloConditionAttribute::bindProxyToken(attribute_, file);
    }
    ~ProxyTokenBinding() { ComVantorel_FerloConditionAttribute::bindProxyToken(attribute_, nullptr); }
    ProxyTokenBinding(const ProxyTokenBinding&) = delete;
    ProxyTokenBinding& operator=(const ProxyTokenBinding&) = delete;

private:
    platform::Value attribute_;
};

bool ranksAmongSiblings(const ComparisonPredicate& comparison)
{
    return comparison.predicateOperatorType() == ComparisonPredicate::CustomSelector
        && comparison.customSelector() == ComVantorel_FerloSelectors::isInTheTop;
}

// The item's attributes for a comparison whose keys were looked up once:
// its own keys through their readers, any other as the item answers it.
class ReaderSource final : public platform::KeyValueSource {
public:
    // `plainDate`, when not none, is the direct date the comparison reads
    // for its own key in place of the wrapper (see ComVantorel_FerloDirectComparison).
    ReaderSource(ComVantorel_FerloFileData& file, const ComVantorel_FerloFileAttributeReader& reader,
                 const ComVantorel_FerloFileAttributeReader* valueReader, ComVantorel_FerloFileData::DirectAttribute plainDate)
        : file_(file), reader_(reader), valueReader_(valueReader), plainDate_(plainDate)
    {
    }
    platform::Value valueForKeyPath(const QString& keyPath) override
    {
        if (reads(reader_, keyPath))
            return plainDate_ == ComVantorel_FerloFileData::DirectAttribute::none ? file_.valueForKey(reader_)
                                                                                : platform::Value(file_.directDate(plainDate_));
        if (valueReader_ && reads(*valueReader_, keyPath))
            return file_.valueForKey(*valueReader_);
        return file_.valueForKey(keyPath);
    }

private:
    static bool reads(const ComVantorel_FerloFileAttributeReader& reader, const QString& keyPath)
    {
        const QString& key = reader.key();
        return keyPath.constData() == key.constData() || keyPath == key;
    }

    ComVantorel_FerloFileData& file_;
    const ComVantorel_FerloFileAttributeReader& reader_;
    const ComVantorel_FerloFileAttributeReader* valueReader_;
    ComVantorel_FerloFileData::DirectAttribute plainDate_;
};

std::optional<ComVantorel_FerloFileAttributeReader> readerOf(const platform::ExpressionPtr& side)
{
    if (!side || side->expressionType() != platform::Expression::KeyPath)
        return std::nullopt;
    return ComVantorel_FerloFileData::attributeReader(side->keyPath());
}

// The direct reading that answers the node by itself, and its answer: in
// the evaluation of every condition on every item, so kept inline there.
inline const ComVantorel_FerloDirectComparison* answeringDirectly(const ComparisonPredicate& node,
                                                                  const ComVantorel_FerloConditionSideData* sideData)
{
    if (!sideData || !sideData->directComparison() || !node.isEvaluationAllowed())
        return nullptr;
    const ComVantorel_FerloDirectComparison& direct = *sideData->directComparison();
    const bool answers = direct.comparesText() || direct.comparesDate() || direct.comparesSize()
        || (direct.comparesList() && sideData->attributeReader());
    return answers ? &direct : nullptr;
}

inline bool directAnswerOf(const ComVantorel_FerloDirectComparison& direct, const ComparisonPredicate& node,
                           const ComVantorel_FerloConditionSideData& sideData, ComVantorel_FerloFileData& file,
                           platform::Value* leftValue)
{
    // A text compared directly leaves *leftValue unread: no prediction of a
    // text's comparison reads it.
    if (direct.comparesText())
        return direct.evaluateText(file);
    if (direct.comparesDate())
        return direct.evaluateDate(file, leftValue);
    if (direct.comparesSize())
        return direct.evaluateSize(file, leftValue);
    return direct.evaluateList(node, file.valueForKey(*sideData.attributeReader()));
}

QString selectorOf(const platform::Predicate& node)
{
    const auto& comparison = static_cast<const ComparisonPredicate&>(node);
    return comparison.predicateOperatorType() == ComparisonPredicate::CustomSelector ? comparison.customSelector()
                                                                                      : QString();
}

} // namespace

const ComVantorel_FerloComparisonBehaviour& ComVantorel_FerloComparisonBehaviour::shared()
{
    static const ComVantorel_FerloComparisonBehaviour behaviour;
    return behaviour;
}

const ComparisonPredicate& ComVantorel_FerloComparisonBehaviour::comparison(const platform::Predicate& node)
{
    return static_cast<const ComparisonPredicate&>(node);
}

bool ComVantorel_FerloComparisonBehaviour::ferloIsConfigurable(const platform::Predicate&) const { return true; }

platform::Value ComVantorel_FerloComparisonBehaviour::ferloAttribute(const platform::Predicate& node) const
{
    const platform::ExpressionPtr& left = comparison(node).leftExpression();
    if (!left)
        return {};
    switch (left->expressionType()) {
    case Expression::KeyPath: return left->keyPath();
    case Expression::ConstantValue: return left->constantValue();
    default: return {};
    }
}

std::shared_ptr<ComVantorel_FerloOperator>
ComVantorel_FerloComparisonBehaviour::ferloOperator(const platform::Predicate& node) const
{
    const ComparisonPredicate& c = comparison(node);
    return std::make_shared<ComVantorel_FerloOperator>(std::uint64_t(c.predicateOperatorType()),
                                                       std::uint64_t(c.comparisonPredicateModifier()), selectorOf(c));
}

platform::Value ComVantorel_FerloComparisonBehaviour::ferloValue(const platform::Predicate& node) const
{
    const platform::ExpressionPtr& right = comparison(node).rightExpression();
    if (!right)
        return {};
    switch (right->expressionType()) {
    case Expression::KeyPath: return right->keyPath();
    case Expression::ConstantValue: return right->constantValue();
    default: PemmetLog(QStringLiteral("Unknown expression type.")); return {};
    }
}

bool ComVantorel_FerloComparisonBehaviour::ferloHasPatternValue(const platform::Predicate& node) const
{
    const QString selector = selectorOf(node);
    return selector == ComVantorel_FerloSelectors::containsObjectThatMatchesPattern
        || selector == ComVantorel_FerloSelectors::matchesPattern
        || selector == ComVantorel_FerloSelectors::containsPattern;
}

ComVantorel_FerloTokenList ComVantorel_FerloComparisonBehaviour::potentialTokens(const platform::Predicate& node) const
{
    return ComVantorel_FerloConditionTokens::potentialTokens(ferloAttribute(node), ferloValue(node),
                                                             ferloHasPatternValue(node));
}

ComVantorel_FerloTokenList ComVantorel_FerloComparisonBehaviour::ferloAllTokens(const platform::Predicate& node) const
{
    return ferloCustomMatchTokens(node) + ferloReferencingTokens(node);
}

ComVantorel_FerloTokenList
ComVantorel_FerloComparisonBehaviour::ferloCustomMatchTokens(const platform::Predicate& node) const
{
    return ComVantorel_FerloConditionTokens::customTokensFromPattern(potentialTokens(node));
}

ComVantorel_FerloTokenList ComVantorel_FerloComparisonBehaviour::ferloCaptureTokens(const platform::Predicate& node) const
{
    return ComVantorel_FerloConditionTokens::captureTokensFromPattern(potentialTokens(node));
}

ComVantorel_FerloTokenList
ComVantorel_FerloComparisonBehaviour::ferloCustomTokenDefinitions(const platform::Predicate& node) const
{
    return ComVantorel_FerloConditionTokens::customTokenDefinitions(potentialTokens(node));
}

ComVantorel_FerloTokenList
ComVantorel_FerloComparisonBehaviour::ferloReferencedCustomMatchTokens(const platform::Predicate& node) const
{
    return ComVantorel_FerloConditionTokens::referencedTokensFromTokens(potentialTokens(node));
}

ComVantorel_FerloTokenList
ComVantorel_FerloComparisonBehaviour::ferloReferencingTokens(const platform::Predicate& node) const
{
    return ComVantorel_FerloConditionTokens::referencingTokensFromTokens(potentialTokens(node));
}

quint64 ComVantorel_FerloComparisonBehaviour::ferloMaxDirectoryDepth(const platform::Predicate& node) const
{
    const platform::Value attribute = ferloAttribute(node);
    if (!attribute.isString())
        return 0;
    if (attribute.toString() == QLatin1String("sizeObject"))
        return allLevels;
    return attribute.toString() == QLatin1String("subitemCount") ? 1 : 0;
}

bool ComVantorel_FerloComparisonBehaviour::ferloAlwaysEvaluate(const platform::Predicate& node) const
{
    return selectorOf(node) == ComVantorel_FerloSelectors::didChange;
}

platform::PredicatePtr ComVantorel_FerloComparisonBehaviour::pemmetDeepCopy(const platform::PredicatePtr& node) const
{
    if (!node->isEvaluationAllowed())
        return std::dynamic_pointer_cast<platform::Predicate>(node->deepCopy());
    const platform::ExpressionPtr& right = comparison(*node).rightExpression();
    const platform::Value rightCopy = right ? platform::Value(right->deepCopy()) : platform::Value();
    const std::shared_ptr<ComVantorel_FerloOperator> op = ferloOperator(*node);
    // A token on the left (a captured value read back) is the copy's own,
    // for the copy's rule to tie to its own capture.
    platform::PredicatePtr copy = ::ferloPredicateWithAttribute(ferloAttribute(*node).deepCopy(), *op, rightCopy);
    return copy ? copy : std::dynamic_pointer_cast<platform::Predicate>(node->deepCopy());
}

void ComVantorel_FerloComparisonBehaviour::ferloPrecache(const platform::PredicatePtr& node) const
{
    QList<platform::ObjectPtr> roots;
    const ComVantorel_FerloTokenList tokens = ferloCustomMatchTokens(*node);
    for (const platform::ObjectPtr& token : tokens)
        if (platform::ObjectPtr root = ComVantorel_FerloConditionTokens::rootToken(token))
            roots.append(std::move(root));
    ComVantorel_FerloConditionSideData& sideData = ComVantorel_FerloConditionSideData::of(*node);
    sideData.setCachedCustomAttributes(std::move(roots));
    sideData.setCustomMatchTokens(tokens);
    const ComparisonPredicate& c = comparison(*node);
    sideData.setAttributeReader(readerOf(c.leftExpression()));
    sideData.setValueReader(readerOf(c.rightExpression()));
    sideData.setDirectComparison(ComVantorel_FerloDirectComparison::plan(c));
    using Prediction = ComVantorel_FerloFireTimePrediction;
    sideData.setPredictionFacts(Prediction::hasFixedFacts(c) ? std::optional(Prediction::conditionFacts(c))
                                                             : std::nullopt);
}

bool ComVantorel_FerloComparisonBehaviour::ferloEvaluateWithObject(const platform::PredicatePtr& node,
                                                                    const FilePtr& file) const
{
    platform::Value leftValue;
    return evaluate(node, file, &leftValue, ComVantorel_FerloConditionSideData::find(*node));
}

bool ComVantorel_FerloComparisonBehaviour::evaluate(const platform::PredicatePtr& node, const FilePtr& file,
                                                    platform::Value* leftValue,
                                                    const ComVantorel_FerloConditionSideData* sideData) const
{
    const ComparisonPredicate& c = comparison(*node);
    const platform::ExpressionPtr& left = c.leftExpression();
    std::optional<ProxyTokenBinding> binding;
    if (left && left->expressionType() == Expression::ConstantValue)
        binding.emplace(left->constantValue(), file);
    // Only the sibling ranking reads "Current Predicate", and only a ranking
    // comparison leads there: every other comparison is evaluated without
    // writing the pass's context twice per file and condition.
    std::optional<ComVantorel_FerloCurrentPredicateScope> current;
    if (ranksAmongSiblings(c))
        current.emplace(file, node);
    if (const auto* answering = answeringDirectly(c, sideData))
        return directAnswerOf(*answering, c, *sideData, *file, leftValue);
    const auto* direct = sideData && sideData->directComparison() && c.isEvaluationAllowed()
        ? &*sideData->directComparison()
        : nullptr;
    if (sideData && sideData->attributeReader()) {
        const auto& valueReader = sideData->valueReader();
        ReaderSource source(*file, *sideData->attributeReader(), valueReader ? &*valueReader : nullptr,
                            direct ? direct->attribute() : ComVantorel_FerloFileData::DirectAttribute::none);
        return c.evaluateReadingLeftValue(file, source, leftValue);
    }
    return c.evaluateReadingLeftValue(file, *file, leftValue);
}

const ComVantorel_FerloDirectComparison*
ComVantorel_FerloComparisonBehaviour::directAnswer(const ComparisonPredicate& node,
                                                   const ComVantorel_FerloConditionSideData* sideData)
{
    return answeringDirectly(node, sideData);
}

bool ComVantorel_FerloComparisonBehaviour::answerDirectly(const ComVantorel_FerloDirectComparison& direct,
                                                          const ComparisonPredicate& node,
                                                          const ComVantorel_FerloConditionSideData& sideData,
                                                          ComVantorel_FerloFileData& file, platform::Value* leftValue)
{
    return directAnswerOf(direct, node, sideData, file, leftValue);
}

bool ComVantorel_FerloComparisonBehaviour::answerDirectly(const ComVantorel_FerloDirectComparison& direct,
                                                          const ComparisonPredicate& node,
                                                          const ComVantorel_FerloConditionSideData&,
                                                          ComVantorel_FerloFileData& file, platform::Value* leftValue,
                                                          ComVantorel_FerloDirectComparison::Reads& reads)
{
    if (direct.comparesText())
        return direct.evaluateText(reads.text(file, direct.attribute()));
    if (direct.comparesDate())
        return direct.evaluateDate(file, leftValue);
    if (direct.comparesSize())
        return direct.evaluateSize(file, reads, leftValue);
    // Only the tags are compared as a list: their texts are the list's elements.
    return direct.evaluateTags(node, reads.tags(file));
}

void ComVantorel_FerloComparisonBehaviour::fillRecord(const ComparisonPredicate& node, bool result,
                                                      ComVantorel_FerloRuleMatchRecord& record) const
{
    const auto add = [&](const platform::Value& field) {
        if (result)
            record.addMatchedField(field);
        else
            record.addFailedField(field);
    };
    add(ComVantorel_FerloConditionAttribute::recordField(ferloAttribute(node)));
    const platform::ExpressionPtr& right = node.rightExpression();
    if (right && right->expressionType() == Expression::KeyPath && !ferloIsPeriodKeyPath(right->keyPath()))
        add(right->keyPath());
}

bool ComVantorel_FerloComparisonBehaviour::ferloEvaluateWithObject(const platform::PredicatePtr& node,
                                                                    const FilePtr& file, double* predictedFireTime,
                                                                    bool* shouldPoll, const RecordPtr& record) const
{
    const ComparisonPredicate& c = comparison(*node);
    // Looked up once for the delegate, the evaluation and the prediction:
    // this runs for every condition of every rule on every file.
    const auto* sideData = ComVantorel_FerloConditionSideData::find(c);
    const std::shared_ptr<ComVantorel_FerloPredicateDelegate> delegate = sideData ? sideData->delegate() : nullptr;
    const RecordPtr own = delegate ? std::make_shared<ComVantorel_FerloRuleMatchRecord>(nullptr, file) : record;

    bool result = false;
    bool failed = false;
    platform::Value leftValue;
    if (!delegate) {
        result = evaluate(node, file, &leftValue, sideData);
    } else {
        // The preview shows why a condition could not be evaluated instead
        // of losing the whole rule to the error.
        try {
            result = evaluate(node, file, &leftValue, sideData);
        } catch (const platform::FerloException& exception) {
            own->setErrorString(exception.reason());
            failed = true;
        } catch (const std::exception& exception) {
            own->setErrorString(QString::fromUtf8(exception.what()));
            failed = true;
        }
    }

    if (own)
        fillRecord(c, result, *own);
    if (delegate) {
        own->setMatch(result);
        own->setEvaluated(true);
        own->recordValuesForTokens(ferloCustomMatchTokens(c));
        if (const auto range = ComVantorel_FerloConditionTokens::matchedRange(ferloValue(c)))
            own->addPrimaryMatchedRange({range->first, range->second});
        delegate->predicateEvaluated(own);
        if (record)
            record->addRecord(*own);
    }

    if (predictedFireTime) {
        // A condition whose attribute could not be read has nothing to
        // predict; reading it again would only raise the same error.
        const auto* facts = sideData && sideData->predictionFacts() ? &*sideData->predictionFacts() : nullptr;
        *predictedFireTime = failed ? pemmetMaxTimeInterval
                                    : ComVantorel_FerloFireTimePrediction::predictedFireTime(c, file, result, shouldPoll,
                                                                                             &leftValue, facts);
    }
    return result;
}

void ComVantorel_FerloComparisonBehaviour::ferloResetMatchState(const platform::Predicate& node) const
{
    // A precached node (every rule's) keeps its tokens: working them out
    // again for every file and rule would cost more than the reset itself.
    const auto* sideData = ComVantorel_FerloConditionSideData::find(node);
    const ComVantorel_FerloTokenList tokens = sideData && sideData->customMatchTokens()
        ? *sideData->customMatchTokens()
        : ferloCustomMatchTokens(node);
    for (const platform::ObjectPtr& token : tokens)
        ComVantorel_FerloConditionTokens::resetMatchState(token);
}

QString ComVantorel_FerloComparisonBehaviour::ferloSearchText(const platform::Predicate& node) const
{
    const platform::ExpressionPtr& right = comparison(node).rightExpression();
    if (!right || right->expressionType() != Expression::ConstantValue)
        return QString("");
    const platform::Value attribute = ferloAttribute(node);
    const platform::Value& value = right->constantValue();
    const QString key = attribute.isString() ? attribute.toString() : QString();
    QString text;
    if (key == QLatin1String("typeObject")) {
        const QString type = value.toString();
        for (const QString& prefix : {ComVantorel_FerloFileData::spotlightPrefix, ComVantorel_FerloFileData::builtInPrefix})
            if (type.startsWith(prefix))
                text = type.mid(prefix.size());
        if (text.isNull())
            text = ComVantorel_FerloCommon::ferloKindFromUTI(type);
    } else if (key != QLatin1String("labelColor")) {
        text = ComVantorel_FerloValueText::ferloSearchText(value);
    }
    return text.isEmpty() ? QString("") : QStringLiteral(" ") + text;
}
