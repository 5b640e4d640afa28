#include "model/files/PeriodMarker.h"

#include "model/files/DateExtensions.h"
#include "model/files/ValueWrapper.h"
#include "pemmet/Logging.h"

using Marker = ComVantorel_FerloPeriodMarker;

Marker::ComVantorel_FerloPeriodMarker(Passkey, Unit unit, QString text, QString keyPath)
    : unit_(unit), text_(std::move(text)), keyPath_(std::move(keyPath))
{
}

Marker::MarkerPtr Marker::make(Unit unit, const char* text, const char* keyPath)
{
    return std::make_shared<Marker>(Passkey{}, unit, QString::fromLatin1(text), QString::fromLatin1(keyPath));
}

const Marker::MarkerPtr& Marker::ferloTodayDate()
{
    static const MarkerPtr marker = make(Unit::day, "today", "today");
    return marker;
}

const Marker::MarkerPtr& Marker::ferloThisWeekDate()
{
    static const MarkerPtr marker = make(Unit::weekOfYear, "this week", "thisWeek");
    return marker;
}

const Marker::MarkerPtr& Marker::ferloThisMonthDate()
{
    static const MarkerPtr marker = make(Unit::month, "this month", "thisMonth");
    return marker;
}

const Marker::MarkerPtr& Marker::ferloThisQuarterDate()
{
    static const MarkerPtr marker = make(Unit::quarter, "this quarter", "thisQuarter");
    return marker;
}

const Marker::MarkerPtr& Marker::ferloThisYearDate()
{
    static const MarkerPtr marker = make(Unit::year, "this year", "thisYear");
    return marker;
}

Marker::MarkerPtr Marker::markerForKeyPath(const QString& keyPath)
{
    for (const MarkerPtr* marker : {&ferloTodayDate(), &ferloThisWeekDate(), &ferloThisMonthDate(),
                                    &ferloThisQuarterDate(), &ferloThisYearDate()}) {
        if ((*marker)->keyPath() == keyPath)
            return *marker;
    }
    return nullptr;
}

Marker::MarkerPtr Marker::markerInValue(const platform::Value& value)
{
    // Only the five shared objects exist, so any marker is one of them.
    return value.as<Marker>();
}

std::optional<ComVantorel_FerloUserCalendar::Range> Marker::currentRange() const
{
    return ComVantorel_FerloUserCalendar::rangeOfUnit(unit_, ferloNow());
}

std::optional<int> Marker::compareDate(platform::Date date) const
{
    const std::optional<ComVantorel_FerloUserCalendar::Range> range = currentRange();
    if (!range) {
        PemmetLog(QStringLiteral("Warning: failed to calculate date range for unit: %1.")
                      .arg(static_cast<unsigned long>(unit_)));
        return std::nullopt;
    }
    if (date < range->start)
        return -1;
    if (date >= range->end())
        return 1;
    return 0;
}

std::optional<int> Marker::compareTo(const platform::Value& other) const
{
    const platform::Value plain = ComVantorel_FerloValueWrapper::unwrapped(other);
    if (!plain.isDate())
        return std::nullopt;
    const std::optional<int> position = compareDate(plain.toDate());
    if (!position)
        return std::nullopt;
    return -*position;
}
