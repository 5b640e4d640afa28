#include "platform/core/DateComponents.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using platform::Date;
using platform::DateComponents;

namespace {

Date at(const QTimeZone& zone, int year, int month, int day, int hour = 12, int minute = 0)
{
    const QDateTime dt(QDate(year, month, day), QTime(hour, minute), zone);
    return Date::fromUnixTime(static_cast<double>(dt.toSecsSinceEpoch()));
}

DateComponents make(qint64 years, qint64 months, qint64 weeks, qint64 days, qint64 hours = 0)
{
    DateComponents d;
    if (years) d.year = years;
    if (months) d.month = months;
    if (weeks) d.weekOfYear = weeks;
    if (days) d.day = days;
    if (hours) d.hour = hours;
    return d;
}

} // namespace

TEST(DateComponents, AddsCalendarAmountsClampingMonthEnds)
{
    const QTimeZone utc = QTimeZone::utc();
    struct Case { Date start; DateComponents add; Date expected; };
    const Case cases[] = {
        {at(utc, 2021, 1, 31), make(0, 1, 0, 0), at(utc, 2021, 2, 28)},
        {at(utc, 2020, 1, 31), make(0, 1, 0, 0), at(utc, 2020, 2, 29)},
        {at(utc, 2020, 2, 29), make(1, 0, 0, 0), at(utc, 2021, 2, 28)},
        {at(utc, 2020, 5, 15), make(1, 2, 0, 0), at(utc, 2021, 7, 15)},
        {at(utc, 2021, 3, 31), make(0, -1, 0, 0), at(utc, 2021, 2, 28)},
        {at(utc, 2021, 1, 1), make(0, 0, 2, 3), at(utc, 2021, 1, 18)},
        {at(utc, 2021, 1, 1), make(0, 0, 0, 0, 36), at(utc, 2021, 1, 3, 0)},
        {at(utc, 2021, 1, 1), DateComponents(), at(utc, 2021, 1, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.add.addedToDate(c.start, utc), c.expected) << c.add.description().toStdString();
}

TEST(DateComponents, DaysKeepTheWallClockAcrossDaylightSaving)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    const Date saturdayNoon = at(berlin, 2021, 3, 27);
    EXPECT_EQ(make(0, 0, 0, 1).addedToDate(saturdayNoon, berlin), at(berlin, 2021, 3, 28));
    EXPECT_EQ(make(0, 0, 0, 0, 24).addedToDate(saturdayNoon, berlin), at(berlin, 2021, 3, 28, 13));
    // Adding the inverse undoes the step.
    const DateComponents threeMonths = make(0, 3, 0, 0);
    EXPECT_EQ(threeMonths.inverted().addedToDate(threeMonths.addedToDate(saturdayNoon, berlin), berlin), saturdayNoon);
}

TEST(DateComponents, KeepsFractionsAndLeavesNeverAndOverflowAlone)
{
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_DOUBLE_EQ(make(0, 0, 0, 1).addedToDate(Date(0.25), utc).timeIntervalSinceReferenceDate(), 86400.25);
    EXPECT_EQ(make(0, 0, 0, 1).addedToDate(Date::never(), utc), Date::never());
    DateComponents huge;
    huge.year = std::numeric_limits<qint64>::max();
    EXPECT_EQ(huge.addedToDate(Date(0.0), utc), Date(0.0));
    huge.year.reset();
    huge.second = std::numeric_limits<qint64>::max();
    huge.minute = 1;
    EXPECT_EQ(huge.addedToDate(Date(0.0), utc), Date(0.0));
}

TEST(DateComponents, InversionAndZeroTest)
{
    DateComponents d = make(1, 0, 0, -2);
    d.second = std::numeric_limits<qint64>::min();
    const DateComponents inverse = d.inverted();
    EXPECT_EQ(inverse.year, -1);
    EXPECT_EQ(inverse.day, 2);
    EXPECT_EQ(inverse.second, std::numeric_limits<qint64>::max());
    EXPECT_FALSE(inverse.month.has_value());
    EXPECT_EQ(inverse.description(), QStringLiteral("{year -1, day 2, second 9223372036854775807}"));

    DateComponents zeros;
    zeros.month = 0;
    zeros.hour = 0;
    EXPECT_TRUE(zeros.isZeroOrUndefined());
    EXPECT_TRUE(DateComponents().isZeroOrUndefined());
    EXPECT_FALSE(make(0, 0, 0, 1).isZeroOrUndefined());
}
