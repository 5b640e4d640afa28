#pragma once

// Time recurrences made in one line, for the tests of the rows and of the
// recurrence editor.

#include "model/tokens/TimeRecurrence.h"

#include <memory>

namespace recurrencetest {

// A recurrence at hour:minute: the kind of day, then weekdays (1 is
// Sunday), month days and months, each empty for no restriction.
inline std::shared_ptr<ComVantorel_FerloTimeRecurrence> recurrence(qint64 hour, qint64 minute, quint64 day,
                                                                   const platform::IndexSet& weekdays = {},
                                                                   const platform::IndexSet& monthDays = {},
                                                                   const platform::IndexSet& months = {})
{
    const auto made = ComVantorel_FerloTimeRecurrence::timeRecurrence();
    made->setHour(hour);
    made->setMinute(minute);
    made->setDay(day);
    made->setDaysOfTheWeek(weekdays);
    made->setDaysOfTheMonth(monthDays);
    made->setMonths(months);
    return made;
}

} // namespace recurrencetest
