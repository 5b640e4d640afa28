#include "model/engine/RuleEngine.h"

#include "model/files/DateExtensions.h"
#include "model/files/UserCalendar.h"
#include "pemmet/Logging.h"

#include <cmath>

double ComVantorel_FerloRuleEngine::predictedTimeForDateComponents(
    const platform::DateComponents& components, platform::Date date)
{
    const double start = date.timeIntervalSinceReferenceDate();
    if (date.isNever() || !std::isfinite(start))
        return start;
    std::optional<platform::Date> predicted = ComVantorel_FerloUserCalendar::dateByAddingComponents(components, date);
    if (!predicted)
        return start;

    platform::DateComponents oneDay;
    oneDay.day = 1;
    const platform::Date now = ferloNow();
    for (int step = 1; *predicted <= now; ++step) {
        // A calendar day, not 86,400 s: on the days the clocks change the
        // prediction keeps its time of day.
        const std::optional<platform::Date> next
            = ComVantorel_FerloUserCalendar::dateByAddingComponents(oneDay, *predicted);
        if (!next)
            break;
        predicted = next;
        if (step > maxPredictionDaySteps) {
            PemmetLog(QStringLiteral("Prediction calculations of components from date %1 are taking an unexpected "
                                     "number of cycles. Cutting calculations short. Components: %2")
                          .arg(date.description(), components.description()));
            break;
        }
    }
    return predicted->timeIntervalSinceReferenceDate();
}
