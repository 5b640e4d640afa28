#pragma once

#include "model/files/RankPredicate.h"
#include "platform/core/Object.h"
#include "platform/predicates/Predicate.h"

#include <memory>

// A condition node as the sibling ranking sees it (ComVantorel_FerloRankPredicate):
// the execution context's "Current Predicate" holds one while a condition is
// evaluated, so that a top-N condition ("the size is among the 5 largest")
// finds its rank filter (the other conditions of its AND group) and the
// custom-token values the current file captured.
//
// Every operation goes to the condition protocol of the node
// (PredicateExtensions.h); the adapter keeps no state of its own, so making
// one per evaluation costs nothing.
class ComVantorel_FerloRankCondition final : public platform::Object, public ComVantorel_FerloRankPredicate {
    struct Passkey {};

public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloRankCondition"); }

    // Null for a null node.
    static std::shared_ptr<ComVantorel_FerloRankCondition> make(platform::PredicatePtr node);
    // The node that `value` stands for: the node of a rank condition, or a
    // predicate held directly; null otherwise.
    static platform::PredicatePtr nodeInValue(const platform::Value& value);

    ComVantorel_FerloRankCondition(Passkey, platform::PredicatePtr node);

    const platform::PredicatePtr& node() const { return node_; }

    void ferloPrecache() override;
    std::shared_ptr<ComVantorel_FerloRankPredicate> ferloRankFilterPredicate() const override;
    // The node's custom match tokens that are rank tokens.
    ComVantorel_FerloRankTokenList ferloCustomMatchTokens() const override;
    QString predicateFormat() const override;
    std::shared_ptr<ComVantorel_FerloRankPredicate> pemmetDeepCopy() const override;
    // One token per distinct name among the node's custom match tokens. The
    // node is a deep copy made for the ranking, so its own tokens serve as
    // the sources: setting their values is what the filter then reads.
    ComVantorel_FerloRankTokenList ferloNewSourceTokens() override;
    void ferloReset() override;
    void ferloResetMatchState() override;
    bool ferloEvaluateWithObject(const std::shared_ptr<ComVantorel_FerloFileData>& file) override;

    QString className() const override { return archivedClassName(); }
    // The node's.
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    QString description() const override;

private:
    platform::PredicatePtr node_;
};
