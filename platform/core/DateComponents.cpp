#include "platform/core/DateComponents.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <limits>

namespace platform {

namespace {

constexpr DateComponents::Component allComponents[] = {
    DateComponents::Component::Year,   DateComponents::Component::Month,  DateComponents::Component::WeekOfYear,
    DateComponents::Component::Day,    DateComponents::Component::Hour,   DateComponents::Component::Minute,
    DateComponents::Component::Second,
};

const char* componentName(DateComponents::Component component)
{
    switch (component) {
    case DateComponents::Component::Year: return "year";
    case DateComponents::Component::Month: return "month";
    case DateComponents::Component::WeekOfYear: return "weekOfYear";
    case DateComponents::Component::Day: return "day";
    case DateComponents::Component::Hour: return "hour";
    case DateComponents::Component::Minute: return "minute";
    case DateComponents::Component::Second: return "second";
    }
    return "";
}

// Beyond these amounts QDateTime's int-based steps would overflow; such a
// result lies outside any calendar anyway.
constexpr qint64 maxMonths = 12LL * 1000000;
constexpr qint64 maxDays = 400LL * 1000000;
constexpr qint64 maxSeconds = maxDays * 86400;

bool addChecked(qint64 a, qint64 b, qint64* sum) { return !__builtin_add_overflow(a, b, sum); }
bool mulChecked(qint64 a, qint64 b, qint64* product) { return !__builtin_mul_overflow(a, b, product); }

} // namespace

std::optional<qint64> DateComponents::value(Component component) const
{
    switch (component) {
    case Component::Year: return year;
    case Component::Month: return month;
    case Component::WeekOfYear: return weekOfYear;
    case Component::Day: return day;
    case Component::Hour: return hour;
    case Component::Minute: return minute;
    case Component::Second: return second;
    }
    return std::nullopt;
}

void DateComponents::setValue(Component component, std::optional<qint64> value)
{
    switch (component) {
    case Component::Year: year = value; break;
    case Component::Month: month = value; break;
    case Component::WeekOfYear: weekOfYear = value; break;
    case Component::Day: day = value; break;
    case Component::Hour: hour = value; break;
    case Component::Minute: minute = value; break;
    case Component::Second: second = value; break;
    }
}

bool DateComponents::isZeroOrUndefined() const
{
    for (Component c : allComponents)
        if (value(c).value_or(0) != 0)
            return false;
    return true;
}

DateComponents DateComponents::inverted() const
{
    DateComponents result;
    for (Component c : allComponents) {
        const std::optional<qint64> v = value(c);
        // The most negative number has no positive counterpart; the largest is the nearest.
        if (v)
            result.setValue(c, *v == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -*v);
    }
    return result;
}

Date DateComponents::addedToDate(Date date, const QTimeZone& zone) const
{
    const double seconds = date.timeIntervalSinceReferenceDate();
    if (date.isNever() || !std::isfinite(seconds))
        return date;

    qint64 months = 0, days = 0, elapsed = 0, part = 0;
    const bool inRange = mulChecked(year.value_or(0), 12, &part) && addChecked(part, month.value_or(0), &months)
        && mulChecked(weekOfYear.value_or(0), 7, &part) && addChecked(part, day.value_or(0), &days)
        && mulChecked(hour.value_or(0), 3600, &elapsed) && mulChecked(minute.value_or(0), 60, &part)
        && addChecked(elapsed, part, &elapsed) && addChecked(elapsed, second.value_or(0), &elapsed);
    if (!inRange || std::llabs(months) > maxMonths || std::llabs(days) > maxDays || std::llabs(elapsed) > maxSeconds)
        return date;

    const qint64 startMs = static_cast<qint64>(std::floor(date.toUnixTime() * 1000.0));
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(startMs, zone);
    QDateTime moved = start.addMonths(static_cast<int>(months)).addDays(days).addSecs(elapsed);
    if (!start.isValid() || !moved.isValid())
        return date;
    // Work in the difference so that fractions of a millisecond survive.
    return date.addingTimeInterval(static_cast<double>(moved.toMSecsSinceEpoch() - startMs) / 1000.0);
}

QString DateComponents::description() const
{
    QStringList parts;
    for (Component c : allComponents)
        if (const std::optional<qint64> v = value(c))
            parts << QString::fromLatin1(componentName(c)) + QLatin1Char(' ') + QString::number(*v);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace platform
