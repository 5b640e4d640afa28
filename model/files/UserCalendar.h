#pragma once

#include "platform/core/Date.h"
#include "platform/core/DateComponents.h"

#include <optional>

// The user's current calendar: ICU's calendar for the default locale (its
// calendar system and first day of the week) in the default time zone, asked
// afresh on every call, so that a change of either takes effect at once;
// within a SteadyDefaults scope, asked once at the scope's first call.
//
// Calendar time is wall-clock time: a day is the time from one midnight to
// the next, 23 or 25 hours long on the days the clocks change, and adding a
// day keeps the time of day. Where the clocks skip midnight, a day begins at
// the first moment that exists.
//
// Thread-safe: each thread keeps its own calendar.
class ComVantorel_FerloUserCalendar {
public:
    // The platform's numbers of the calendar units, as warnings show them.
    enum class Unit : unsigned long { year = 4, month = 8, day = 16, quarter = 2048, weekOfYear = 8192 };

    // One period of a unit: its first moment and its length in seconds.
    struct Range {
        platform::Date start;
        double length = 0.0;
        platform::Date end() const { return start.addingTimeInterval(length); }
    };

    ComVantorel_FerloUserCalendar() = delete;

    // Held by the calling thread for a stretch of work in which nothing
    // changes the default locale or zone (a worker's pass over a folder):
    // the first call within it checks the defaults, later calls take the
    // calendar as that check left it. Scopes nest; the outermost one counts.
    class SteadyDefaults {
    public:
        SteadyDefaults();
        ~SteadyDefaults();
        SteadyDefaults(const SteadyDefaults&) = delete;
        SteadyDefaults& operator=(const SteadyDefaults&) = delete;
    };

    // The period of `unit` that contains `date` (the day, the week beginning
    // on the locale's first weekday, the month, the quarter of three months
    // from January, April, July or October, the year). None for a date the
    // calendar cannot place ("never", the distant past of a null date, not a
    // number, beyond its range).
    static std::optional<Range> rangeOfUnit(Unit unit, platform::Date date);

    // `date` moved by the defined components, largest unit first: years and
    // months keep the day of the month, cut to the end of a shorter month;
    // weeks and days keep the time of day; hours, minutes and seconds add
    // elapsed time. Fractions of a second in `date` are kept. None when the
    // calendar cannot place the date or a component is beyond its range.
    static std::optional<platform::Date> dateByAddingComponents(const platform::DateComponents& components,
                                                                platform::Date date);
};
