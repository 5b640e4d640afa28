#pragma once

#include "platform/core/Date.h"

#include <QString>
#include <QTimeZone>

#include <optional>

namespace platform {

// An amount of calendar time, or the parts of a calendar date: years, months,
// weeks of the year, days, hours, minutes and seconds, each of which may be
// undefined. There is no era: years count in the current era. Used for
// calendar arithmetic ("three months ago"), where a month or a year has no
// fixed number of seconds.
class DateComponents {
public:
    enum class Component { Year, Month, WeekOfYear, Day, Hour, Minute, Second };

    DateComponents() = default;

    std::optional<qint64> year;
    std::optional<qint64> month;
    std::optional<qint64> weekOfYear;
    std::optional<qint64> day;
    std::optional<qint64> hour;
    std::optional<qint64> minute;
    std::optional<qint64> second;

    std::optional<qint64> value(Component component) const;
    void setValue(Component component, std::optional<qint64> value);

    // True when every component is undefined or zero: adding it changes no date.
    bool isZeroOrUndefined() const;

    // The same components negated; undefined ones stay undefined. Adding the
    // inverse undoes adding the original, up to month-end clamping.
    DateComponents inverted() const;

    // Adds the defined components to `date` on the calendar of `zone` (the
    // local zone by default), largest unit first: years and months keep the
    // day of the month, clamped to the end of a shorter month (31 January
    // plus one month is 28 or 29 February); weeks and days move the wall-clock
    // date and keep the time of day across daylight-saving changes; hours,
    // minutes and seconds add elapsed time. "Never" and non-finite dates are
    // answered unchanged, as are results beyond the calendar's range.
    Date addedToDate(Date date, const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

    bool operator==(const DateComponents&) const = default;

    // "{year 1, month -2}": the defined components in the order above.
    QString description() const;
};

} // namespace platform
