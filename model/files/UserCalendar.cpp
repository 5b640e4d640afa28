#include "model/files/UserCalendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

using Unit = ComVantorel_FerloUserCalendar::Unit;
using platform::Date;

namespace {

constexpr double millisPerSecond = 1000.0;

// ICU places dates within about 5.8 million years; beyond that a result would
// be clamped, not computed.
constexpr double maxMillis = 183882168921600000.0;

bool toMillis(Date date, UDate* millis)
{
    const double value = date.toUnixTime() * millisPerSecond;
    if (date.isNever() || date == Date::distantPast() || !std::isfinite(value) || std::fabs(value) > maxMillis)
        return false;
    *millis = value;
    return true;
}

Date fromMillis(UDate millis)
{
    return Date::fromUnixTime(millis / millisPerSecond);
}

// What the calling thread knows of its SteadyDefaults scopes: how deep it is
// in them, and whether the defaults were checked since the outermost began.
struct SteadyScope {
    int depth = 0;
    bool checked = false;
};

SteadyScope& steadyScope()
{
    thread_local SteadyScope scope;
    return scope;
}

// The calendar of the default locale and zone, kept per thread and made anew
// when either default changed since the last check; *generation counts the
// calendars this thread made, so that what was worked out with an earlier
// one is known to be stale.
icu::Calendar* userCalendar(quint64* generation = nullptr)
{
    thread_local std::unique_ptr<icu::Calendar> calendar;
    thread_local std::string madeForLocale;
    thread_local quint64 made = 0;

    SteadyScope& scope = steadyScope();
    if (!calendar || scope.depth == 0 || !scope.checked) {
        // Comparing the zone with the calendar's own (same class, ID and
        // rules) costs less than naming both.
        const icu::Locale& locale = icu::Locale::getDefault();
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        if (!zone)
            return nullptr;
        if (!calendar || madeForLocale != locale.getName() || !(*zone == calendar->getTimeZone())) {
            UErrorCode status = U_ZERO_ERROR;
            calendar.reset(icu::Calendar::createInstance(zone.release(), locale, status));
            if (U_FAILURE(status) || !calendar) {
                calendar.reset();
                return nullptr;
            }
            madeForLocale = locale.getName();
            ++made;
        }
        scope.checked = scope.depth > 0;
    }
    if (generation)
        *generation = made;
    calendar->setLenient(true);
    // Where the clocks skip a wall-clock time, take the moment they jump to;
    // where they repeat one, its first occurrence.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return calendar.get();
}

void clearTimeOfDay(icu::Calendar& calendar)
{
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
}

// Moves the calendar to the first moment of the period of `unit` holding its time.
bool moveToStart(icu::Calendar& calendar, Unit unit)
{
    UErrorCode status = U_ZERO_ERROR;
    switch (unit) {
    case Unit::day:
        break;
    case Unit::weekOfYear: {
        const int32_t weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
        const int32_t first = calendar.getFirstDayOfWeek(status);
        if (U_FAILURE(status))
            return false;
        // Go back to the week's first day at midnight, by wall-clock days.
        clearTimeOfDay(calendar);
        calendar.getTime(status);
        calendar.add(UCAL_DATE, -((weekday - first + 7) % 7), status);
        break;
    }
    case Unit::month:
        calendar.set(UCAL_DATE, 1);
        break;
    case Unit::quarter: {
        const int32_t month = calendar.get(UCAL_MONTH, status);
        if (U_FAILURE(status))
            return false;
        calendar.set(UCAL_MONTH, month - month % 3);
        calendar.set(UCAL_DATE, 1);
        break;
    }
    case Unit::year:
        calendar.set(UCAL_DAY_OF_YEAR, 1);
        break;
    }
    clearTimeOfDay(calendar);
    calendar.getTime(status);
    return U_SUCCESS(status);
}

void addOneUnit(icu::Calendar& calendar, Unit unit, UErrorCode& status)
{
    switch (unit) {
    case Unit::day: calendar.add(UCAL_DATE, 1, status); break;
    case Unit::weekOfYear: calendar.add(UCAL_WEEK_OF_YEAR, 1, status); break;
    case Unit::month: calendar.add(UCAL_MONTH, 1, status); break;
    case Unit::quarter: calendar.add(UCAL_MONTH, 3, status); break;
    case Unit::year: calendar.add(UCAL_YEAR, 1, status); break;
    }
}

bool fitsInt32(qint64 value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

std::optional<ComVantorel_FerloUserCalendar::Range> computedRange(icu::Calendar& calendar, Unit unit, UDate millis)
{
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(millis, status);
    if (U_FAILURE(status) || !moveToStart(calendar, unit))
        return std::nullopt;
    const UDate start = calendar.getTime(status);
    // The next period's start: one unit on, brought back to its first moment
    // (the clocks may have skipped the wall-clock time one unit on).
    addOneUnit(calendar, unit, status);
    if (U_FAILURE(status) || !moveToStart(calendar, unit))
        return std::nullopt;
    const UDate end = calendar.getTime(status);
    if (U_FAILURE(status) || !(end > start) || std::fabs(end) > maxMillis)
        return std::nullopt;
    return ComVantorel_FerloUserCalendar::Range{fromMillis(start), (end - start) / millisPerSecond};
}

// The last period worked out for a unit on this thread. Periods of one
// calendar do not overlap, so any date inside it lies in that very period:
// the dates of one pass (its "now", the files' dates of one day or year)
// are placed by the calendar once.
struct KnownRange {
    quint64 generation = 0;
    std::optional<ComVantorel_FerloUserCalendar::Range> range;

    bool holds(quint64 calendarGeneration, Date date) const
    {
        return range && generation == calendarGeneration && !(date < range->start) && date < range->end();
    }
};

std::size_t unitSlot(Unit unit)
{
    switch (unit) {
    case Unit::day: return 0;
    case Unit::weekOfYear: return 1;
    case Unit::month: return 2;
    case Unit::quarter: return 3;
    case Unit::year: return 4;
    }
    return 0;
}

// The milliseconds of components that name only a number of days or only
// a number of weeks; none for any other mix.
std::optional<double> wholeDaysMillis(const platform::DateComponents& components)
{
    using Component = platform::DateComponents::Component;
    std::optional<double> millis;
    for (const Component component : {Component::Year, Component::Month, Component::WeekOfYear, Component::Day,
                                      Component::Hour, Component::Minute, Component::Second}) {
        const qint64 amount = components.value(component).value_or(0);
        if (amount == 0)
            continue;
        const bool days = component == Component::Day || component == Component::WeekOfYear;
        if (!days || millis || !fitsInt32(amount))
            return std::nullopt;
        millis = double(amount) * (component == Component::Day ? 86400000.0 : 604800000.0);
    }
    return millis;
}

// ICU adds days and weeks as elapsed time and then puts the wall-clock time
// back where the zone's offset changed on the way; with the same offset at
// both ends there is nothing to put back, and the calendar need not work out
// a single field. None when the offsets differ (the calendar decides then).
std::optional<UDate> movedByWholeDays(const icu::Calendar& calendar, UDate startMillis, double deltaMillis)
{
    const UDate moved = startMillis + deltaMillis;
    if (std::fabs(moved) > maxMillis)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t startRaw = 0, startDst = 0, movedRaw = 0, movedDst = 0;
    calendar.getTimeZone().getOffset(startMillis, false, startRaw, startDst, status);
    calendar.getTimeZone().getOffset(moved, false, movedRaw, movedDst, status);
    if (U_FAILURE(status) || startRaw + startDst != movedRaw + movedDst)
        return std::nullopt;
    return moved;
}

} // namespace

ComVantorel_FerloUserCalendar::SteadyDefaults::SteadyDefaults()
{
    SteadyScope& scope = steadyScope();
    if (scope.depth++ == 0)
        scope.checked = false;
}

ComVantorel_FerloUserCalendar::SteadyDefaults::~SteadyDefaults()
{
    --steadyScope().depth;
}

std::optional<ComVantorel_FerloUserCalendar::Range> ComVantorel_FerloUserCalendar::rangeOfUnit(Unit unit, Date date)
{
    thread_local std::array<KnownRange, 5> known;
    UDate millis = 0;
    quint64 generation = 0;
    icu::Calendar* calendar = toMillis(date, &millis) ? userCalendar(&generation) : nullptr;
    if (!calendar)
        return std::nullopt;
    KnownRange& slot = known[unitSlot(unit)];
    if (slot.holds(generation, date))
        return slot.range;
    const std::optional<Range> range = computedRange(*calendar, unit, millis);
    if (range)
        slot = KnownRange{generation, range};
    return range;
}

std::optional<Date> ComVantorel_FerloUserCalendar::dateByAddingComponents(const platform::DateComponents& components,
                                                                         Date date)
{
    using Component = platform::DateComponents::Component;
    static constexpr std::pair<Component, UCalendarDateFields> steps[] = {
        {Component::Year, UCAL_YEAR},         {Component::Month, UCAL_MONTH},  {Component::WeekOfYear, UCAL_WEEK_OF_YEAR},
        {Component::Day, UCAL_DATE},          {Component::Hour, UCAL_HOUR_OF_DAY}, {Component::Minute, UCAL_MINUTE},
        {Component::Second, UCAL_SECOND},
    };
    UDate millis = 0;
    icu::Calendar* calendar = toMillis(date, &millis) ? userCalendar() : nullptr;
    if (!calendar)
        return std::nullopt;
    // ICU works in whole milliseconds; the fraction below is put back at the end.
    const UDate startMillis = std::floor(millis);
    if (const std::optional<double> days = wholeDaysMillis(components))
        if (const std::optional<UDate> moved = movedByWholeDays(*calendar, startMillis, *days))
            return date.addingTimeInterval((*moved - startMillis) / millisPerSecond);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(startMillis, status);
    for (const auto& [component, field] : steps) {
        const qint64 amount = components.value(component).value_or(0);
        if (amount == 0)
            continue;
        if (!fitsInt32(amount))
            return std::nullopt;
        calendar->add(field, int32_t(amount), status);
    }
    const UDate moved = calendar->getTime(status);
    if (U_FAILURE(status) || std::fabs(moved) > maxMillis)
        return std::nullopt;
    return date.addingTimeInterval((moved - startMillis) / millisPerSecond);
}
