#pragma once

#include "platform/core/Date.h"
#include "tests/pemmet/SystemInfoFixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>

// Puts a time zone and a locale in force for the process (TZ, and ICU's
// default zone and locale, which the user's calendar follows) for the
// lifetime of the object, and restores the previous ones afterwards.
class CalendarScope {
public:
    CalendarScope(const char* zone, const char* locale)
        : previousZone_(icu::TimeZone::createDefault()), previousLocale_(icu::Locale::getDefault())
    {
        if (qEnvironmentVariableIsSet("TZ"))
            previousTZ_ = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        EXPECT_TRUE(U_SUCCESS(status));
    }
    ~CalendarScope()
    {
        if (previousTZ_)
            qputenv("TZ", *previousTZ_);
        else
            qunsetenv("TZ");
        tzset();
        icu::TimeZone::adoptDefault(previousZone_.release());
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previousLocale_, status);
    }
    CalendarScope(const CalendarScope&) = delete;
    CalendarScope& operator=(const CalendarScope&) = delete;

private:
    std::unique_ptr<icu::TimeZone> previousZone_;
    icu::Locale previousLocale_;
    std::optional<QByteArray> previousTZ_;
};

// The moment of a wall-clock time in `zone` ("Europe/Berlin").
inline platform::Date wallClock(const char* zone, int year, int month, int day, int hour = 0, int minute = 0,
                                int second = 0)
{
    const QDateTime local(QDate(year, month, day), QTime(hour, minute, second), QTimeZone(QByteArray(zone)));
    return platform::Date::fromUnixTime(double(local.toSecsSinceEpoch()));
}

// The moment of a time given in UTC.
inline platform::Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    const QDateTime moment(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
    return platform::Date::fromUnixTime(double(moment.toSecsSinceEpoch()));
}
