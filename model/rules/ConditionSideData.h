#pragma once

#include "model/files/FileAttributeReader.h"
#include "model/rules/DirectComparison.h"
#include "model/rules/FireTimePrediction.h"
#include "platform/core/Object.h"
#include "platform/predicates/Predicate.h"

#include <QList>

#include <memory>
#include <optional>

class ComVantorel_FerloPredicateDelegate;

// The side data of one condition node: the platform predicate's single
// attachment, shared by every part of the condition engine (never set
// another attachment on a condition node). Not archived, copied or
// compared with the node; used by one thread at a time, like evaluation.
//
// Slots:
// - the delegate (held weakly), which learns how the node evaluated;
// - the cached custom attributes: the custom tokens the node captures
//   (root tokens, each held once by identity), built by ferloPrecache;
// - the node's custom match tokens as ferloPrecache found them, whose match
//   state is reset before every evaluation;
// - the always-evaluate parts of a compound (held weakly, by identity),
//   built by ferloPrecache;
// - the rank filter of a comparison that ranks files among their siblings:
//   the other conditions of its AND group;
// - the readers of the attributes a comparison reads, its left key path and
//   a right one, their keys looked up once by ferloPrecache;
// - how a comparison reads its attribute without a wrapper, where it can
//   (see ComVantorel_FerloDirectComparison), worked out by ferloPrecache;
// - what a comparison's fire-time prediction reads of the comparison
//   itself, worked out once by ferloPrecache where it stays fixed.
class ComVantorel_FerloConditionSideData final : public platform::Predicate::Attachment {
public:
    // The node's side data, made on first use.
    static ComVantorel_FerloConditionSideData& of(const platform::Predicate& node);
    // The node's side data, or none when nothing was ever attached.
    static ComVantorel_FerloConditionSideData* find(const platform::Predicate& node);

    std::shared_ptr<ComVantorel_FerloPredicateDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ComVantorel_FerloPredicateDelegate>& delegate) { delegate_ = delegate; }
    // Whether a delegate listens, without taking a hold of it.
    bool hasDelegate() const { return !delegate_.expired(); }

    // None until the node was precached.
    const std::optional<QList<platform::ObjectPtr>>& cachedCustomAttributes() const { return cachedCustomAttributes_; }
    void setCachedCustomAttributes(std::optional<QList<platform::ObjectPtr>> tokens);
    // None until the node was precached.
    const std::optional<QList<platform::ObjectPtr>>& customMatchTokens() const { return customMatchTokens_; }
    void setCustomMatchTokens(QList<platform::ObjectPtr> tokens) { customMatchTokens_ = std::move(tokens); }

    // None until the node was precached; parts that are gone are left out.
    std::optional<QList<platform::PredicatePtr>> alwaysEvaluateParts() const;
    // Whether any part was named at all: most groups have none, and asking
    // this costs nothing where building the list of live parts would.
    bool hasAlwaysEvaluateParts() const { return alwaysEvaluateParts_ && !alwaysEvaluateParts_->isEmpty(); }
    void setAlwaysEvaluateParts(std::optional<QList<platform::PredicatePtr>> parts);

    const platform::PredicatePtr& rankFilterPredicate() const { return rankFilter_; }
    void setRankFilterPredicate(platform::PredicatePtr filter) { rankFilter_ = std::move(filter); }

    // None until the node was precached, and for a node that reads no key.
    const std::optional<ComVantorel_FerloFileAttributeReader>& attributeReader() const { return attributeReader_; }
    void setAttributeReader(std::optional<ComVantorel_FerloFileAttributeReader> reader)
    {
        attributeReader_ = std::move(reader);
    }
    // None until the node was precached, and for a node whose right side is
    // no key path.
    const std::optional<ComVantorel_FerloFileAttributeReader>& valueReader() const { return valueReader_; }
    void setValueReader(std::optional<ComVantorel_FerloFileAttributeReader> reader) { valueReader_ = std::move(reader); }

    // None until the node was precached, and for a comparison that reads
    // its attribute only through the Value-based evaluation.
    const std::optional<ComVantorel_FerloDirectComparison>& directComparison() const { return directComparison_; }
    void setDirectComparison(std::optional<ComVantorel_FerloDirectComparison> direct)
    {
        directComparison_ = std::move(direct);
    }

    using PredictionFacts = ComVantorel_FerloFireTimePrediction::ConditionFacts;
    // None until the node was precached, and for a node whose facts follow
    // a custom token.
    const std::optional<PredictionFacts>& predictionFacts() const { return predictionFacts_; }
    void setPredictionFacts(std::optional<PredictionFacts> facts) { predictionFacts_ = std::move(facts); }

private:
    std::weak_ptr<ComVantorel_FerloPredicateDelegate> delegate_;
    std::optional<QList<platform::ObjectPtr>> cachedCustomAttributes_;
    std::optional<QList<platform::ObjectPtr>> customMatchTokens_;
    std::optional<QList<std::weak_ptr<platform::Predicate>>> alwaysEvaluateParts_;
    platform::PredicatePtr rankFilter_;
    std::optional<ComVantorel_FerloFileAttributeReader> attributeReader_;
    std::optional<ComVantorel_FerloFileAttributeReader> valueReader_;
    std::optional<ComVantorel_FerloDirectComparison> directComparison_;
    std::optional<PredictionFacts> predictionFacts_;
};
