#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <QtGlobal>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <ctime>
#include <memory>
#include <string>

#include "platform/core/Date.h"

namespace ferlotest {

// Puts the process in a fixed time zone and locale for a test, as a user's
// session would be: TZ for the C library and Qt, ICU's default zone and
// locale for the calendars. Everything is restored afterwards.
class ScopedZone {
public:
    explicit ScopedZone(const char* zoneId, const char* localeName = "en_US")
        : zoneId_(zoneId)
        , hadTZ_(qEnvironmentVariableIsSet("TZ"))
        , oldTZ_(qgetenv("TZ"))
        , oldZone_(icu::TimeZone::createDefault())
        , oldLocale_(icu::Locale::getDefault())
    {
        qputenv("TZ", zoneId);
        tzset();
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(localeName), status);
    }
    ~ScopedZone()
    {
        if (hadTZ_)
            qputenv("TZ", oldTZ_);
        else
            qunsetenv("TZ");
        tzset();
        icu::TimeZone::adoptDefault(oldZone_.release());
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(oldLocale_, status);
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

    // The moment a wall clock in the zone shows, read with Qt's time-zone
    // data, independently of ICU.
    platform::Date at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const
    {
        const QDateTime local(QDate(year, month, day), QTime(hour, minute, second), QTimeZone(zoneId_.c_str()));
        return platform::Date::fromUnixTime(static_cast<double>(local.toSecsSinceEpoch()));
    }

    // The wall-clock reading of `date` in the zone, "2024-03-31 12:00:00".
    QString wallClock(platform::Date date) const
    {
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(date.toUnixTime()), QTimeZone::utc());
        return utc.toTimeZone(QTimeZone(zoneId_.c_str())).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

private:
    std::string zoneId_;
    bool hadTZ_;
    QByteArray oldTZ_;
    std::unique_ptr<icu::TimeZone> oldZone_;
    icu::Locale oldLocale_;
};

} // namespace ferlotest
