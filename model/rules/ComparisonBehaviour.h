#pragma once

#include "model/rules/ConditionBehaviour.h"
#include "model/rules/DirectComparison.h"

#include "platform/predicates/ComparisonPredicate.h"

class ComVantorel_FerloConditionSideData;

// The condition protocol of comparisons, the leaves of a condition tree:
// one file attribute (a key path on the file data, or a constant predicate
// proxy token standing for a custom token) compared with one value by one
// operator ("the name ends with .pdf", "the date added is in the last 3
// days", "the size is in the top 5").
//
// Besides evaluating, a comparison explains its result in a match record for
// the preview, turns evaluation errors into the record's error text while a
// delegate listens, and predicts when its answer will change by itself as
// time passes and whether the file must be polled because no file event
// tells of the change (see ComVantorel_FerloFireTimePrediction).
class ComVantorel_FerloComparisonBehaviour final : public ComVantorel_FerloConditionBehaviour {
public:
    static const ComVantorel_FerloComparisonBehaviour& shared();

    // YES.
    bool ferloIsConfigurable(const platform::Predicate& node) const override;
    // The left expression's key path (a string) or constant (a proxy token).
    platform::Value ferloAttribute(const platform::Predicate& node) const override;
    // A new operator with the type and modifier, and the selector for type
    // 11; the negated and wildcarded flags stay clear.
    std::shared_ptr<ComVantorel_FerloOperator> ferloOperator(const platform::Predicate& node) const override;
    // The right expression's key path or constant; another kind of
    // expression logs "Unknown expression type." and gives null.
    platform::Value ferloValue(const platform::Predicate& node) const override;
    // The operator takes a pattern (ferloContainsObjectThatMatchesPattern:,
    // ferloMatchesPattern:, containsPattern:).
    bool ferloHasPatternValue(const platform::Predicate& node) const override;

    ComVantorel_FerloTokenList ferloAllTokens(const platform::Predicate& node) const override;
    ComVantorel_FerloTokenList ferloCustomMatchTokens(const platform::Predicate& node) const override;
    ComVantorel_FerloTokenList ferloCaptureTokens(const platform::Predicate& node) const override;
    ComVantorel_FerloTokenList ferloCustomTokenDefinitions(const platform::Predicate& node) const override;
    ComVantorel_FerloTokenList ferloReferencedCustomMatchTokens(const platform::Predicate& node) const override;
    ComVantorel_FerloTokenList ferloReferencingTokens(const platform::Predicate& node) const override;

    // All levels for "sizeObject", 1 for "subitemCount", else 0.
    quint64 ferloMaxDirectoryDepth(const platform::Predicate& node) const override;
    // The operator is ferloDidChange:.
    bool ferloAlwaysEvaluate(const platform::Predicate& node) const override;

    // A new leaf from the attribute, the operator and a deep copy of the
    // value. A comparison that may not be evaluated (a decoded one that was
    // refused) is copied as it stands, so the copy stays refused.
    platform::PredicatePtr pemmetDeepCopy(const platform::PredicatePtr& node) const override;
    // Caches the root tokens of the custom match tokens.
    void ferloPrecache(const platform::PredicatePtr& node) const override;

    // Evaluates, fills the record, reports to the delegate, predicts.
    bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const FilePtr& file, double* predictedFireTime,
                                 bool* shouldPoll, const RecordPtr& record) const override;
    // The default, with a proxy token on the left bound to the file for that time.
    bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const FilePtr& file) const override;

    // resetMatchState to every custom match token.
    void ferloResetMatchState(const platform::Predicate& node) const override;
    // " <text>" for a constant value: a kind's name for "typeObject"
    // (the rest of a "ferlospot:" or "ferlobuiltin:" value), nothing for
    // "labelColor", else the value's own search text; "" otherwise.
    QString ferloSearchText(const platform::Predicate& node) const override;

    // The direct reading that answers `node` by itself (text, date, size
    // ordering, tags CONTAINS), as its evaluation takes it: none when the
    // node is not precached, may not be evaluated, or is answered through
    // the Value-based evaluation. `sideData` is the node's own (or none).
    static const ComVantorel_FerloDirectComparison* directAnswer(const platform::ComparisonPredicate& node,
                                                                 const ComVantorel_FerloConditionSideData* sideData);
    // The answer of `direct` (the node's directAnswer) for `file`, as
    // evaluating the node answers it; *leftValue as the prediction wants it.
    // With `reads`, what was read of the item for earlier direct comparisons
    // is not read again.
    static bool answerDirectly(const ComVantorel_FerloDirectComparison& direct, const platform::ComparisonPredicate& node,
                               const ComVantorel_FerloConditionSideData& sideData, ComVantorel_FerloFileData& file,
                               platform::Value* leftValue);
    static bool answerDirectly(const ComVantorel_FerloDirectComparison& direct, const platform::ComparisonPredicate& node,
                               const ComVantorel_FerloConditionSideData& sideData, ComVantorel_FerloFileData& file,
                               platform::Value* leftValue, ComVantorel_FerloDirectComparison::Reads& reads);

private:
    ComVantorel_FerloComparisonBehaviour() = default;
    static const platform::ComparisonPredicate& comparison(const platform::Predicate& node);
    ComVantorel_FerloTokenList potentialTokens(const platform::Predicate& node) const;
    void fillRecord(const platform::ComparisonPredicate& node, bool result, ComVantorel_FerloRuleMatchRecord& record) const;
    // The two-argument evaluation, handing back what the left side read;
    // sideData is the node's own (or none), looked up once by the caller.
    bool evaluate(const platform::PredicatePtr& node, const FilePtr& file, platform::Value* leftValue,
                  const ComVantorel_FerloConditionSideData* sideData) const;
};
