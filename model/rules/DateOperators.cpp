#include "model/rules/DateOperators.h"

#include "model/files/DateExtensions.h"
#include "model/files/UserCalendar.h"
#include "model/files/ValueWrapper.h"
#include "model/rules/OperatorArgument.h"
#include "pemmet/Measurement.h"
#include "pemmet/Time.h"

#include <cmath>

using platform::Date;
using platform::Value;

std::optional<Date> ComVantorel_FerloDateOperators::dateMovedByAmount(Date date, const Value& amount, bool backwards)
{
    const Value plain = ComVantorel_FerloValueWrapper::unwrapped(amount);
    if (const auto measurement = plain.as<ComVantorel_PemmetMeasurement>()) {
        const auto& unit = measurement->unit();
        if (unit && unit->dimension() == ComVantorel_PemmetUnit::calendarDimension) {
            const platform::DateComponents components = measurement->dateComponents();
            if (const std::optional<Date> moved = ComVantorel_FerloUserCalendar::dateByAddingComponents(
                    backwards ? pemmetInvertedDateComponents(components) : components, date))
                return moved;
        }
        // Beyond the calendar, or not calendar time: the amount in seconds.
        const std::optional<double> seconds = measurement->canonicalValue();
        if (!seconds)
            return std::nullopt;
        return date.addingTimeInterval(backwards ? -*seconds : *seconds);
    }
    const double seconds = double(ComVantorel_FerloOperatorArgument::integerValue(plain));
    return date.addingTimeInterval(backwards ? -seconds : seconds);
}

bool ComVantorel_FerloDateOperators::ferloIsInTheLast(Date date, const Value& amount)
{
    const Date now = ferloNow();
    const std::optional<Date> start = dateMovedByAmount(now, amount, true);
    return start && *start <= date && date <= now;
}

bool ComVantorel_FerloDateOperators::ferloIsInTheNext(Date date, const Value& amount)
{
    const Date now = ferloNow();
    const std::optional<Date> end = dateMovedByAmount(now, amount, false);
    return end && now <= date && date <= *end;
}
