#pragma once

#include "model/rules/CompoundPredicate.h"
#include "model/rules/DirectComparison.h"
#include "model/rules/Rule.h"

#include <memory>
#include <vector>

class ComVantorel_FerloConditionSideData;
class ComVantorel_FerloFileData;
namespace platform {
class ComparisonPredicate;
}

// One rule as a pass evaluates it on item after item: the answer of
// ComVantorel_FerloRule::matchesObject(file, predictedFireTime, shouldPoll),
// with the combined condition and what the rule knows of it fetched once,
// and again only after the rule dropped them (cacheGeneration()), instead of
// under the rule's lock for every item.
//
// A rule whose conditions are all comparisons that answer directly
// (ComVantorel_FerloComparisonBehaviour::directAnswer), combined by all or
// any and tested on the item itself, is answered by going through those
// comparisons in order up to the first that settles the answer: what the
// compound and comparison behaviours do for such a rule, without their
// dispatch, records and fire-time folds. That holds only while nothing else
// takes part, so it is checked on every evaluation: no match state to reset
// (custom tokens of the conditions or of the rule), no prediction to make
// (asked for, while the answer may change by itself or debug lines are
// written), no delegate listening to the group or a comparison, no parts the
// group must always evaluate or captures for "any" to make, and every
// comparison still answering directly. Any other evaluation is the rule's own.
//
// One thread at a time; the rule must outlive the matcher.
class ComVantorel_FerloRuleMatcher {
public:
    using FilePtr = std::shared_ptr<ComVantorel_FerloFileData>;

    explicit ComVantorel_FerloRuleMatcher(ComVantorel_FerloRulePtr rule) : rule_(std::move(rule)) {}

    const ComVantorel_FerloRulePtr& rule() const { return rule_; }
    // What rule()->matchesObject(file, predictedFireTime, shouldPoll) answers,
    // with the same outputs and the same exceptions.
    bool matches(const FilePtr& file, double* predictedFireTime, bool* shouldPoll);

    // Whether an evaluation now (with a fire time asked for when
    // `predicting`) is answered by the direct comparisons alone, reading
    // nothing but the item's attributes.
    bool answersDirectly(bool predicting);
    // That answer, right after answersDirectly(predictedFireTime != nullptr)
    // said so: what matches() answers then; a fire time asked for is never.
    // `reads` holds what earlier direct answers read of the same item, and
    // must have been forgotten since anything else ran on it.
    bool matchDirectly(ComVantorel_FerloFileData& file, ComVantorel_FerloDirectComparison::Reads& reads,
                       double* predictedFireTime) const;

private:
    void refresh();
    bool directlyAnswered(bool predicting);

    ComVantorel_FerloRulePtr rule_;
    bool fetched_ = false;
    quint64 generation_ = 0;
    ComVantorel_FerloCompoundPredicatePtr predicate_;
    bool hasMatchState_ = true;
    bool mayChangeByItself_ = true;
    // The comparisons of a group of comparisons only, in order; held by predicate_.
    std::vector<const platform::ComparisonPredicate*> comparisons_;
    // How each of them answers, as answersDirectly() last found it.
    struct Answer {
        const ComVantorel_FerloDirectComparison* direct;
        const ComVantorel_FerloConditionSideData* sideData;
    };
    std::vector<Answer> answers_;
};
