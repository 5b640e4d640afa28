#include "model/engine/RuleEngine.h"

#include "ScopedZone.h"
#include "model/files/DateExtensions.h"
#include "pemmet/Logging.h"
#include "platform/core/Clock.h"

#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::Date;
using platform::DateComponents;

namespace {

DateComponents components(std::optional<qint64> years, std::optional<qint64> months, std::optional<qint64> weeks,
    std::optional<qint64> days, std::optional<qint64> hours = {})
{
    DateComponents c;
    c.year = years;
    c.month = months;
    c.weekOfYear = weeks;
    c.day = days;
    c.hour = hours;
    return c;
}

Date predicted(const DateComponents& c, Date date)
{
    return Date(ComVantorel_FerloRuleEngine::predictedTimeForDateComponents(c, date));
}

// Collects what the process logs while it lives.
class LogCapture {
public:
    LogCapture()
    {
        EXPECT_TRUE(file_.open());
        PemmetInitializeLogging(file_.handle());
    }
    ~LogCapture() { PemmetTerminateLogging(); }
    QString text()
    {
        QFile reader(file_.fileName());
        EXPECT_TRUE(reader.open(QIODevice::ReadOnly));
        return QString::fromUtf8(reader.readAll());
    }

private:
    QTemporaryFile file_;
};

const QString cutShort = QStringLiteral("are taking an unexpected number of cycles. Cutting calculations short.");

} // namespace

// The amount is calendar time: a day across a clock change is 23 or 25 hours,
// a month ends at the end of a shorter month, leap days count.
TEST(RuleEngineTest, AddsCalendarTimeInTheUsersZone)
{
    struct Case {
        const char* zone;
        int from[5]; // year, month, day, hour, minute (wall clock)
        DateComponents amount;
        const char* expected; // wall clock
        double elapsedHours; // 0: not checked
    };
    const Case cases[] = {
        // Spring forward and fall back keep the time of day.
        {"Europe/Berlin", {2024, 3, 30, 12, 0}, components({}, {}, {}, 1), "2024-03-31 12:00:00", 23},
        {"Europe/Berlin", {2024, 10, 26, 12, 0}, components({}, {}, {}, 1), "2024-10-27 12:00:00", 25},
        {"Europe/Berlin", {2024, 3, 25, 9, 30}, components({}, {}, 1, {}), "2024-04-01 09:30:00", 7 * 24 - 1},
        {"America/New_York", {2024, 3, 9, 12, 0}, components({}, {}, {}, 1), "2024-03-10 12:00:00", 23},
        {"America/New_York", {2024, 11, 2, 9, 0}, components({}, {}, 1, {}), "2024-11-09 09:00:00", 7 * 24 + 1},
        {"America/New_York", {2024, 10, 15, 8, 0}, components({}, 1, {}, {}), "2024-11-15 08:00:00", 0},
        // Days and weeks with no clock change on the way are whole days; back
        // across a change and in a mix they still keep the time of day.
        {"Europe/Berlin", {2024, 6, 1, 12, 0}, components({}, {}, {}, 3), "2024-06-04 12:00:00", 72},
        {"America/New_York", {2024, 7, 1, 23, 0}, components({}, {}, 2, {}), "2024-07-15 23:00:00", 14 * 24},
        {"Europe/Berlin", {2024, 4, 2, 12, 0}, components({}, {}, {}, -3), "2024-03-30 12:00:00", -71},
        {"Europe/Berlin", {2024, 10, 20, 12, 0}, components({}, {}, 2, {}), "2024-11-03 12:00:00", 14 * 24 + 1},
        {"Europe/Berlin", {2024, 3, 30, 12, 0}, components({}, {}, 1, 1), "2024-04-07 12:00:00", 8 * 24 - 1},
        // Hours are elapsed time: two hours from 01:00 on the spring-forward night.
        {"Europe/Berlin", {2024, 3, 31, 1, 0}, components({}, {}, {}, {}, 2), "2024-03-31 04:00:00", 2},
        {"America/New_York", {2024, 11, 3, 0, 30}, components({}, {}, {}, {}, 2), "2024-11-03 01:30:00", 2},
        // Month ends and leap years.
        {"Europe/Berlin", {2024, 1, 31, 10, 0}, components({}, 1, {}, {}), "2024-02-29 10:00:00", 0},
        {"Europe/Berlin", {2023, 1, 31, 10, 0}, components({}, 1, {}, {}), "2023-02-28 10:00:00", 0},
        {"Europe/Berlin", {2024, 3, 31, 10, 0}, components({}, 1, {}, {}), "2024-04-30 10:00:00", 0},
        {"Europe/Berlin", {2023, 12, 31, 10, 0}, components({}, 2, {}, {}), "2024-02-29 10:00:00", 0},
        {"Europe/Berlin", {2024, 2, 29, 10, 0}, components(1, {}, {}, {}), "2025-02-28 10:00:00", 0},
        {"Europe/Berlin", {2024, 2, 29, 10, 0}, components(4, {}, {}, {}), "2028-02-29 10:00:00", 0},
        {"America/New_York", {2024, 2, 28, 23, 0}, components({}, {}, {}, 1), "2024-02-29 23:00:00", 24},
        // Largest unit first: one year and one month from 31 January 2023.
        {"Europe/Berlin", {2023, 1, 31, 10, 0}, components(1, 1, {}, {}), "2024-02-29 10:00:00", 0},
        // Negative amounts go back.
        {"Europe/Berlin", {2024, 3, 31, 10, 0}, components({}, -1, {}, {}), "2024-02-29 10:00:00", 0},
    };
    for (const Case& c : cases) {
        ferlotest::ScopedZone zone(c.zone);
        const Date from = zone.at(c.from[0], c.from[1], c.from[2], c.from[3], c.from[4]);
        // Now lies far back, so the sum is answered as it is.
        platform::ManualClock clock(Date::distantPast());
        platform::ScopedClock scoped(clock);
        const Date result = predicted(c.amount, from);
        SCOPED_TRACE(std::string(c.zone) + " " + zone.wallClock(from).toStdString() + " + "
            + c.amount.description().toStdString());
        EXPECT_EQ(zone.wallClock(result).toStdString(), c.expected);
        if (c.elapsedHours != 0) {
            EXPECT_DOUBLE_EQ(result.timeIntervalSince(from), c.elapsedHours * 3600);
        }
    }
}

// When the sum is not later than now, whole calendar days are added until it
// is, each keeping the time of day (here across the spring-forward night).
TEST(RuleEngineTest, StepsForwardByCalendarDaysUntilAfterNow)
{
    ferlotest::ScopedZone zone("Europe/Berlin");
    const Date from = zone.at(2024, 3, 28, 8, 0);
    struct Case {
        Date now;
        const char* expected;
    };
    const Case cases[] = {
        {zone.at(2024, 3, 29, 7, 59), "2024-03-29 08:00:00"}, // already after now: no step
        {zone.at(2024, 3, 29, 8, 0), "2024-03-30 08:00:00"}, // equal to now is not later
        {zone.at(2024, 4, 1, 7, 0), "2024-04-01 08:00:00"},
        {zone.at(2024, 4, 1, 8, 30), "2024-04-02 08:00:00"},
    };
    for (const Case& c : cases) {
        platform::ManualClock clock(c.now);
        platform::ScopedClock scoped(clock);
        SCOPED_TRACE(zone.wallClock(c.now).toStdString());
        EXPECT_EQ(zone.wallClock(predicted(components({}, {}, {}, 1), from)).toStdString(), c.expected);
    }
}

// Twenty steps are tested; the 21st is answered without test, with a log line.
TEST(RuleEngineTest, CutsTheSearchShortAfterTwentyDays)
{
    ferlotest::ScopedZone zone("America/New_York");
    const DateComponents oneMonth = components({}, 1, {}, {});
    struct Case {
        Date from;
        Date now;
        const char* expected;
        bool logged;
    };
    const Case cases[] = {
        // One month from two years back, the edge the log line is for.
        {zone.at(2022, 5, 10, 9, 0), zone.at(2024, 5, 10, 12, 0), "2022-07-01 09:00:00", true},
        // Twenty steps exactly reach a moment after now: no cut.
        {zone.at(2024, 1, 1, 9, 0), zone.at(2024, 2, 21, 8, 0), "2024-02-21 09:00:00", false},
        {zone.at(2024, 1, 1, 9, 0), zone.at(2024, 2, 21, 9, 0), "2024-02-22 09:00:00", true},
    };
    for (const Case& c : cases) {
        platform::ManualClock clock(c.now);
        platform::ScopedClock scoped(clock);
        LogCapture log;
        SCOPED_TRACE(zone.wallClock(c.from).toStdString());
        EXPECT_EQ(zone.wallClock(predicted(oneMonth, c.from)).toStdString(), c.expected);
        EXPECT_EQ(log.text().contains(cutShort), c.logged) << log.text().toStdString();
        if (c.logged) {
            EXPECT_TRUE(log.text().contains(QStringLiteral("Components: {month 1}")));
        }
    }
}

// The preview's set moment is the now of predictions.
TEST(RuleEngineTest, UsesTheSetNowOfThePreview)
{
    ferlotest::ScopedZone zone("Europe/Berlin");
    platform::ManualClock clock(zone.at(2024, 6, 1, 12, 0));
    platform::ScopedClock scoped(clock);
    ferloSetNow(zone.at(2024, 6, 10, 12, 30));
    const Date result = predicted(components({}, {}, {}, 1), zone.at(2024, 6, 1, 12, 0));
    ferloSetNow(std::nullopt);
    EXPECT_EQ(zone.wallClock(result).toStdString(), "2024-06-11 12:00:00");
}

// Dates without a place on the calendar come back as they are.
TEST(RuleEngineTest, AnswersDatesOffTheCalendarUnchanged)
{
    ferlotest::ScopedZone zone("Europe/Berlin");
    platform::ManualClock clock(zone.at(2024, 6, 1, 12, 0));
    platform::ScopedClock scoped(clock);
    const DateComponents oneDay = components({}, {}, {}, 1);
    EXPECT_TRUE(Date(ComVantorel_FerloRuleEngine::predictedTimeForDateComponents(oneDay, Date::never())).isNever());
    EXPECT_TRUE(std::isnan(ComVantorel_FerloRuleEngine::predictedTimeForDateComponents(
        oneDay, Date(std::numeric_limits<double>::quiet_NaN()))));
    // An amount no calendar can add leaves the date as it was.
    const Date from = zone.at(2024, 6, 1, 12, 0);
    EXPECT_EQ(predicted(components(std::numeric_limits<qint64>::max(), {}, {}, {}), from), from);
}
