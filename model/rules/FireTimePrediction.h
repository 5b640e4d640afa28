#pragma once

#include "model/files/UserCalendar.h"
#include "platform/core/Value.h"
#include "platform/predicates/ComparisonPredicate.h"

#include <memory>
#include <optional>

class ComVantorel_FerloFileData;

// When a comparison's answer for a file will change by itself as time
// passes, so that the worker can come back to the file then without a file
// event, and whether the file must be polled because no file event tells of
// a change (reading a file changes its access date; OpenMeta tags change
// without one).
//
// Times are seconds since the reference date; never is
// pemmetMaxTimeInterval. A time before the file's process time is never.
// Periods ("is today", "is this month") and calendar amounts ("in the last 3
// months") are worked out in the user's calendar, so a day across a change
// of summer time lasts 23 or 25 hours.
//
// With debug logging on, the steps are logged under the tag "PREDICTION".
class ComVantorel_FerloFireTimePrediction {
public:
    ComVantorel_FerloFireTimePrediction() = delete;

    // What a prediction reads of the comparison itself, the same for every
    // file: a pass predicts each condition for every item, and working
    // these out once per condition spares a dozen key tests per item.
    struct ConditionFacts {
        platform::Value attribute;
        platform::Value value;
        // The left side is a key path that names no date: the answer never
        // changes by itself.
        bool keyPathNamesNoDate = false;
        bool attributeIsDate = false;
        bool attributeIsOpenMetaTags = false;
        bool attributeIsCurrentDate = false;
        bool attributeIsAccessDate = false;
        bool valueIsAccessDate = false;
        bool valueIsDateLike = false;
        std::optional<ComVantorel_FerloUserCalendar::Unit> periodUnit;
    };
    // The facts of `comparison` as they stand now.
    static ConditionFacts conditionFacts(const platform::ComparisonPredicate& comparison);
    // Whether conditionFacts() of `comparison` stay what they are for as
    // long as its sides do: not when a side is a proxy token, whose
    // meaning follows its custom token.
    static bool hasFixedFacts(const platform::ComparisonPredicate& comparison);

    // The fire time of `comparison`, which evaluated to `result` for `file`;
    // *shouldPoll (when given) is set to true when the file must be polled
    // and never cleared. `attributeValue`, when given, is what the
    // comparison's left side read of the file in that evaluation, so that it
    // is not read again. `facts`, when given, are the comparison's facts
    // worked out before (see hasFixedFacts()). Attribute reads may throw
    // platform::FerloException.
    static double predictedFireTime(const platform::ComparisonPredicate& comparison,
                                    const std::shared_ptr<ComVantorel_FerloFileData>& file, bool result,
                                    bool* shouldPoll, const platform::Value* attributeValue = nullptr,
                                    const ConditionFacts* facts = nullptr);

    // Whether the answer of the precached condition tree `condition` may
    // change by itself as time passes or asks for polling, so that its fire
    // time must be worked out for every item. A tree of comparisons that
    // read no date (names, sizes, kinds, tags other than OpenMeta's) of the
    // item itself never changes by itself: its fire time is never, and
    // working that out per condition and item would find nothing else.
    // Anything not known to be so (a comparison whose facts follow a custom
    // token, a group over other items, a kind of node of its own) may.
    static bool mayChangeByItself(const platform::Predicate& condition);
};
