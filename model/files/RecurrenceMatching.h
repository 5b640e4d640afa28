#pragma once

#include "platform/core/Date.h"

// What the recurrence conditions need of a time recurrence: whether a date
// falls on one of its days, and how far the date is from its time of day on
// that day. The recurrence class implements it (it derives from
// platform::Object as well, so that it travels in a platform::Value).
//
// The three tests below are the recurrence operators' answers for a date;
// a date counts as "at" the time of day for the five minutes from it.
class ComVantorel_FerloRecurrenceMatching {
public:
    static constexpr double matchWindowSeconds = 300.0;

    virtual ~ComVantorel_FerloRecurrenceMatching() = default;

    // Whether `date` falls on one of the recurrence's days; *timeDifference
    // gets the seconds from `date` to the time of day on that day (positive
    // when the date is earlier).
    virtual bool matchesDate(platform::Date date, double* timeDifference) const = 0;

    // On a matching day, at the time of day or less than five minutes after it.
    static bool dateMatchesRecurrence(platform::Date date, const ComVantorel_FerloRecurrenceMatching& recurrence)
    {
        double difference = 0;
        return recurrence.matchesDate(date, &difference) && difference > -matchWindowSeconds && difference <= 0;
    }
    // On a matching day, before the time of day.
    static bool dateIsBeforeRecurrence(platform::Date date, const ComVantorel_FerloRecurrenceMatching& recurrence)
    {
        double difference = 0;
        return recurrence.matchesDate(date, &difference) && difference > 0;
    }
    // On a matching day, after the time of day.
    static bool dateIsAfterRecurrence(platform::Date date, const ComVantorel_FerloRecurrenceMatching& recurrence)
    {
        double difference = 0;
        return recurrence.matchesDate(date, &difference) && difference < 0;
    }
};
