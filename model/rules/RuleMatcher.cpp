#include "model/rules/RuleMatcher.h"

#include "model/files/FileData.h"
#include "model/rules/ComparisonBehaviour.h"
#include "model/rules/ConditionSideData.h"
#include "pemmet/Logging.h"
#include "pemmet/Time.h"
#include "platform/predicates/ComparisonPredicate.h"

#include <typeinfo>

using platform::CompoundPredicate;
using platform::ComparisonPredicate;
using SideData = ComVantorel_FerloConditionSideData;

void ComVantorel_FerloRuleMatcher::refresh()
{
    const quint64 generation = rule_->cacheGeneration();
    if (fetched_ && generation == generation_)
        return;
    // The generation is read first: a change while fetching is seen next time.
    generation_ = generation;
    predicate_ = rule_->cachedPredicate(&hasMatchState_, &mayChangeByItself_);
    fetched_ = true;
    comparisons_.clear();
    answers_.clear();
    const CompoundPredicate::Type type = predicate_->compoundPredicateType();
    if (type != CompoundPredicate::And && type != CompoundPredicate::Or)
        return;
    std::vector<const ComparisonPredicate*> comparisons;
    for (const platform::PredicatePtr& part : predicate_->subpredicates()) {
        const ComparisonPredicate* comparison = ComparisonPredicate::cast(part.get());
        if (!comparison)
            return;
        comparisons.push_back(comparison);
    }
    comparisons_ = std::move(comparisons);
    answers_.resize(comparisons_.size());
}

bool ComVantorel_FerloRuleMatcher::directlyAnswered(bool predicting)
{
    if (comparisons_.empty() || hasMatchState_ || rule_->hasCustomTokens()
        || predicate_->predicateTarget() != ComVantorel_FerloCompoundPredicate::file)
        return false;
    if (predicting && (mayChangeByItself_ || pemmetDebugOn()))
        return false;
    if (const SideData* group = SideData::find(*predicate_)) {
        const bool any = predicate_->compoundPredicateType() == CompoundPredicate::Or;
        const auto& captured = group->cachedCustomAttributes();
        if (group->hasDelegate() || group->hasAlwaysEvaluateParts() || (any && captured && !captured->isEmpty()))
            return false;
    }
    for (std::size_t index = 0; index < comparisons_.size(); ++index) {
        const SideData* sideData = SideData::find(*comparisons_[index]);
        const auto* direct = ComVantorel_FerloComparisonBehaviour::directAnswer(*comparisons_[index], sideData);
        if (!direct || sideData->hasDelegate())
            return false;
        answers_[index] = {direct, sideData};
    }
    return true;
}

bool ComVantorel_FerloRuleMatcher::answersDirectly(bool predicting)
{
    refresh();
    return directlyAnswered(predicting);
}

bool ComVantorel_FerloRuleMatcher::matchDirectly(ComVantorel_FerloFileData& file,
                                                 ComVantorel_FerloDirectComparison::Reads& reads,
                                                 double* predictedFireTime) const
{
    if (predictedFireTime)
        *predictedFireTime = pemmetMaxTimeInterval;
    // The first failing comparison settles "all", the first matching one "any".
    const bool all = predicate_->compoundPredicateType() == CompoundPredicate::And;
    platform::Value leftValue;
    for (std::size_t index = 0; index < comparisons_.size(); ++index) {
        const Answer& answer = answers_[index];
        if (ComVantorel_FerloComparisonBehaviour::answerDirectly(*answer.direct, *comparisons_[index], *answer.sideData,
                                                                 file, &leftValue, reads)
            != all)
            return !all;
    }
    return all;
}

bool ComVantorel_FerloRuleMatcher::matches(const FilePtr& file, double* predictedFireTime, bool* shouldPoll)
{
    if (answersDirectly(predictedFireTime != nullptr)) {
        ComVantorel_FerloDirectComparison::Reads reads;
        return matchDirectly(*file, reads, predictedFireTime);
    }
    return rule_->matchesObject(file, predictedFireTime, shouldPoll);
}
