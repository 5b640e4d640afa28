#pragma once

#include "platform/core/Date.h"
#include "platform/core/DateComponents.h"

// Class-level utilities of the worker's rule engine; it has no instances.
//
// Predicted fire times: a condition such as "modified in the last 3 days"
// changes its answer once the file's date plus the amount has passed, so the
// worker asks when that will be and schedules the folder for that moment.
class ComVantorel_FerloRuleEngine {
public:
    ComVantorel_FerloRuleEngine() = delete;

    // How many whole days the prediction steps forward, at most, to find a
    // moment after now before it gives up.
    static constexpr int maxPredictionDaySteps = 20;

    // `date` plus `components` on the user's calendar (locale and time zone
    // as they are at the call: month ends are clamped, leap years counted,
    // days are calendar days that keep the wall-clock time across
    // daylight-saving changes). When that moment is not later than now
    // (ferloNow: the process clock unless a moment was set), whole calendar
    // days are added one at a time until it is; after maxPredictionDaySteps
    // days without passing now the search is cut short with a log line and
    // the date one day further is answered. Answers seconds since the
    // reference date; "never", non-finite dates and dates the calendar
    // cannot move are answered unchanged.
    static double predictedTimeForDateComponents(const platform::DateComponents& components, platform::Date date);
};
