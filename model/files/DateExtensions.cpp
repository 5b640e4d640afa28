#include "model/files/DateExtensions.h"

#include "pemmet/IcuDefaults.h"
#include "platform/core/Clock.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>

namespace {

std::mutex setNowMutex;
std::optional<platform::Date> setNow;

} // namespace

platform::Date ferloNow()
{
    {
        std::lock_guard lock(setNowMutex);
        if (setNow)
            return *setNow;
    }
    return platform::Clock::currentDate();
}

void ferloSetNow(std::optional<platform::Date> now)
{
    std::lock_guard lock(setNowMutex);
    setNow = now;
}

QString ferloDateDisplayValue(platform::Date date)
{
    if (date == platform::Date::distantPast())
        return QString(QLatin1String(""));
    if (date.isNever())
        return QStringLiteral("never");
    const double millis = date.toUnixTime() * 1000.0;
    if (!std::isfinite(millis))
        return date.description();

    // One formatter per thread, made anew when the default locale or zone changed.
    thread_local std::unique_ptr<icu::DateFormat> formatter;
    thread_local std::string madeFor;
    PemmetIcuDefaults defaults = pemmetCurrentIcuDefaults();
    if (!formatter || defaults.key != madeFor) {
        formatter.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort,
                                                                icu::Locale::getDefault()));
        if (formatter && defaults.zone)
            formatter->adoptTimeZone(defaults.zone.release());
        madeFor = defaults.key;
    }
    if (!formatter)
        return date.description();
    icu::UnicodeString text;
    formatter->format(millis, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
