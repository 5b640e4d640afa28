#pragma once

#include "model/rules/ConditionBehaviour.h"

#include "platform/predicates/CompoundPredicate.h"

#include <vector>

// The condition protocol of compound nodes (NOT, AND, OR): how they evaluate
// their parts, combine the parts' fire times and polling flags, prepare their
// side data, and answer the queries by combining their parts' answers. NOT
// uses its first part only (a NOT without one raises
// "NSInvalidArgumentException" when evaluated); AND and OR take their parts
// in list order.
//
// Evaluation (ferloEvaluateWithObject with outputs):
// - without a fire time asked for, AND stops at the first failing part and
//   OR at the first matching part;
// - with a fire time, they go on while the time can still change: a part
//   whose answer will never change and that does not poll settles the node
//   (a failing one for AND, a matching one for OR);
// - a settled node still evaluates its always-evaluate parts (did-change
//   conditions, which must update their stored values), for OR the parts
//   that capture custom tokens no matching part has captured yet, and every
//   part while a delegate listens;
// - the fire time: an AND that matches can change when its earliest part
//   changes, one that fails when its last failing part starts matching; OR
//   the reverse. NOT passes its part's time on.
// With a delegate the node makes a record of its own (no rule, the file),
// passes it to its parts, reports it and merges it into the caller's
// record. Exceptions of the parts reach the caller.
//
// Precaching (ferloPrecache) rebuilds the node's always-evaluate parts and
// cached custom attributes from its parts (after precaching them), and
// gives every ranking comparison of an AND (ferloIsInTheTop:, also under a
// NOT) a rank filter: a plain AND of the group's other comparisons, so that
// it ranks the file only among the siblings those accept.
//
// The compound with a file target has its own behaviour
// (ComVantorel_FerloTargetCompoundBehaviour); forNode picks the right one.
class ComVantorel_FerloCompoundBehaviour : public ComVantorel_FerloConditionBehaviour {
public:
    static const ComVantorel_FerloCompoundBehaviour& shared();
    // The behaviour of a compound node: the target behaviour for a
    // ComVantorel_FerloCompoundPredicate, else shared().
    static const ComVantorel_FerloCompoundBehaviour& forNode(const platform::CompoundPredicate& node);

    // Yes.
    bool ferloIsConfigurable(const platform::Predicate& node) const override;
    // NOT: its part's; AND and OR: none.
    platform::Value ferloAttribute(const platform::Predicate& node) const override;
    // NOT: its part's operator, negated; AND and OR: none.
    std::shared_ptr<ComVantorel_FerloOperator> ferloOperator(const platform::Predicate& node) const override;
    platform::Value ferloValue(const platform::Predicate& node) const override;
    bool ferloHasPatternValue(const platform::Predicate& node) const override;

    // The parts' lists joined in part order; the definitions keep every
    // repetition (a counted set); the referenced tokens hold each token once.
    ComVantorel_FerloTokenList ferloAllTokens(const platform::Predicate& node) const override;
    ComVantorel_FerloTokenList ferloCustomMatchTokens(const platform::Predicate& node) const override;
    ComVantorel_FerloTokenList ferloCaptureTokens(const platform::Predicate& node) const override;
    ComVantorel_FerloTokenList ferloCustomTokenDefinitions(const platform::Predicate& node) const override;
    ComVantorel_FerloTokenList ferloReferencedCustomMatchTokens(const platform::Predicate& node) const override;
    ComVantorel_FerloTokenList ferloReferencingTokens(const platform::Predicate& node) const override;

    // The deepest of the parts' depths (stops at the first that needs all levels).
    quint64 ferloMaxDirectoryDepth(const platform::Predicate& node) const override;
    // Once precached: whether the node has always-evaluate parts; before:
    // whether any part (NOT: its part) is one.
    bool ferloAlwaysEvaluate(const platform::Predicate& node) const override;
    // Any part uses the date added.
    bool ferloUsesDateAdded(const platform::Predicate& node) const override;
    // The parts' keys, each once.
    QStringList ferloMonitoredAttributes(const platform::Predicate& node) const override;

    // A new node of the same class and type over the parts' deep copies.
    platform::PredicatePtr pemmetDeepCopy(const platform::PredicatePtr& node) const override;
    void ferloPrecache(const platform::PredicatePtr& node) const override;
    bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const FilePtr& file, double* predictedFireTime,
                                 bool* shouldPoll, const RecordPtr& record) const override;
    using ComVantorel_FerloConditionBehaviour::ferloEvaluateWithObject;

    // Sent on to every part.
    void ferloReset(const platform::Predicate& node) const override;
    void ferloResetMatchState(const platform::Predicate& node) const override;
    // " <text>" for every part whose search text is not empty, joined.
    QString ferloSearchText(const platform::Predicate& node) const override;
    // Converts the parts first (depth + 1), drops those converted to nothing,
    // and hands the block a new node over the rest (ferloPredicateWithSubpredicates).
    platform::PredicatePtr _ferloDoConversionWithDepth(const platform::PredicatePtr& node, quint64 depth,
                                                       const ConversionBlock& block) const override;

    // A new node of the same class and type (and target) over `parts`.
    virtual platform::PredicatePtr ferloPredicateWithSubpredicates(const platform::CompoundPredicate& node,
                                                                   std::vector<platform::PredicatePtr> parts) const;

    // The evaluation of the node's parts on `file` itself, as described
    // above: what a compound without a file target does.
    bool evaluateParts(const platform::PredicatePtr& node, const FilePtr& file, double* predictedFireTime,
                       bool* shouldPoll, const RecordPtr& record) const;

protected:
    ComVantorel_FerloCompoundBehaviour() = default;

    // The node as a compound (the dispatch guarantees it).
    static const platform::CompoundPredicate& compound(const platform::Predicate& node);
};
