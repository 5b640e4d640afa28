#pragma once

#include "platform/core/Date.h"
#include "platform/core/Value.h"

#include <optional>

// The relative-time tests of date conditions: "is in the last 3 days", "is in
// the next 2 hours". Now is ferloNow() (the process clock unless a moment is
// set for a preview). Thread-safe.
//
// The amount is a measurement or a number of seconds:
// - a measurement in a calendar unit counts calendar time in the user's
//   calendar (ComVantorel_FerloUserCalendar): "1 day" ago is the same time
//   yesterday, 23 or 25 hours back across a change of summer time, and
//   "1 month" after 31 January is the end of February;
// - another measurement counts its amount in its dimension's canonical
//   unit as seconds;
// - anything else counts its integer value as seconds
//   (ComVantorel_FerloOperatorArgument::integerValue).
class ComVantorel_FerloDateOperators {
public:
    ComVantorel_FerloDateOperators() = delete;

    // `date` moved forward by the amount, or back by it; none when the
    // amount names no time the calendar can add (a measurement without a
    // unit, a move beyond the calendar's range).
    static std::optional<platform::Date> dateMovedByAmount(platform::Date date, const platform::Value& amount,
                                                           bool backwards);

    // now - amount <= date <= now (both ends count).
    static bool ferloIsInTheLast(platform::Date date, const platform::Value& amount);
    // now <= date <= now + amount (both ends count).
    static bool ferloIsInTheNext(platform::Date date, const platform::Value& amount);
};
