#include "model/tokens/TimeRecurrence.h"

#include "model/tokens/Registration.h"
#include "tests/model/engine/ScopedZone.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using platform::Date;
using platform::IndexSet;
using platform::Value;
using Recurrence = ComVantorel_FerloTimeRecurrence;

namespace {

struct Fields {
    int hour = 0, minute = 0;
    quint64 day = Recurrence::AnyDay;
    IndexSet weekdays, monthDays, months;
};

std::shared_ptr<Recurrence> make(const Fields& f)
{
    auto r = Recurrence::timeRecurrence();
    r->setHour(f.hour);
    r->setMinute(f.minute);
    r->setDay(f.day);
    r->setDaysOfTheWeek(f.weekdays);
    r->setDaysOfTheMonth(f.monthDays);
    r->setMonths(f.months);
    return r;
}

std::string named(const Recurrence& r) { return r.description().toStdString(); }

class TimeRecurrenceTest : public ::testing::Test {
protected:
    void SetUp() override { ferloRegisterTokenClasses(); }
    ferlotest::ScopedZone zone{"Europe/Berlin"};
};

} // namespace

// 2024-06-01 is a Saturday, 06-02 a Sunday, 06-03 a Monday.
TEST_F(TimeRecurrenceTest, MatchesDaysAndMeasuresTheTimeOfDay)
{
    struct Case {
        Fields recurrence;
        Date date;
        bool matches;
        double difference;
    };
    const Case cases[] = {
        {{8, 30}, zone.at(2024, 6, 3, 8, 32), true, -120},
        {{8, 30}, zone.at(2024, 6, 3, 8, 0), true, 1800},
        {{8, 30}, zone.at(2024, 6, 3, 8, 30, 45), true, -45},
        {{9, 0, Recurrence::Weekday}, zone.at(2024, 6, 1, 9, 0), false, 0},
        {{9, 0, Recurrence::Weekday}, zone.at(2024, 6, 3, 10, 0), true, -3600},
        {{9, 0, Recurrence::Weekend}, zone.at(2024, 6, 1, 9, 0), true, 0},
        {{9, 0, Recurrence::Weekend}, zone.at(2024, 6, 3, 9, 0), false, 0},
        // A weekday set decides over the kind of day.
        {{9, 0, Recurrence::Weekday, {2, 4}}, zone.at(2024, 6, 3, 9, 0), true, 0},
        {{9, 0, Recurrence::Weekday, {2, 4}}, zone.at(2024, 6, 4, 9, 0), false, 0},
        {{9, 0, Recurrence::Weekday, {1}}, zone.at(2024, 6, 2, 9, 0), true, 0},
        // Month days decide over weekdays.
        {{9, 0, Recurrence::AnyDay, {7}, {3}}, zone.at(2024, 6, 3, 9, 0), true, 0},
        {{9, 0, Recurrence::AnyDay, {7}, {3}}, zone.at(2024, 6, 1, 9, 0), false, 0},
        {{9, 0, Recurrence::AnyDay, {}, {1, 15}}, zone.at(2024, 6, 15, 0, 0), true, 9 * 3600},
        // Months restrict in addition.
        {{8, 30, Recurrence::AnyDay, {}, {}, {1}}, zone.at(2024, 3, 5, 8, 30), false, 0},
        {{8, 30, Recurrence::AnyDay, {}, {}, {1}}, zone.at(2024, 1, 5, 8, 30), true, 0},
        {{9, 0, Recurrence::Weekend, {}, {}, {6}}, zone.at(2024, 6, 1, 9, 0), true, 0},
        {{9, 0, Recurrence::Weekend, {}, {}, {6}}, zone.at(2024, 7, 6, 9, 0), false, 0},
        {{9, 0, Recurrence::AnyDay, {}, {3}, {6}}, zone.at(2024, 7, 3, 9, 0), false, 0},
        {{9, 0, Recurrence::AnyDay, {2}, {}, {6}}, zone.at(2024, 6, 3, 9, 0), true, 0},
        // The spring-forward day is 23 hours long: 12:00 is 9.5 hours after 01:30, not 10.5.
        {{12, 0}, zone.at(2024, 3, 31, 1, 30), true, 9.5 * 3600},
        // Out of range: never a match.
        {{24, 0}, zone.at(2024, 6, 3, 9, 0), false, 0},
        {{9, 60}, zone.at(2024, 6, 3, 9, 0), false, 0},
        {{9, 0, Recurrence::AnyDay, {}, {31}, {2}}, zone.at(2024, 2, 29, 9, 0), false, 0},
    };
    for (const Case& c : cases) {
        const auto r = make(c.recurrence);
        double difference = 12345;
        SCOPED_TRACE(named(*r) + " at " + zone.wallClock(c.date).toStdString());
        EXPECT_EQ(r->matchesDate(c.date, &difference), c.matches);
        EXPECT_DOUBLE_EQ(difference, c.matches ? c.difference : 12345); // untouched without a match
        EXPECT_EQ(r->matchesDate(c.date, nullptr), c.matches);
    }
}

// The condition tests built on the difference: at the time or up to five minutes after.
TEST_F(TimeRecurrenceTest, ConditionWindowsFollowTheDifference)
{
    const auto r = make({8, 30});
    struct Case {
        Date date;
        bool matches, before, after;
    };
    const Case cases[] = {
        {zone.at(2024, 6, 3, 8, 29, 59), false, true, false},
        {zone.at(2024, 6, 3, 8, 30, 0), true, false, false},
        {zone.at(2024, 6, 3, 8, 34, 59), true, false, true},
        {zone.at(2024, 6, 3, 8, 35, 0), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zone.wallClock(c.date).toStdString());
        EXPECT_EQ(ComVantorel_FerloRecurrenceMatching::dateMatchesRecurrence(c.date, *r), c.matches);
        EXPECT_EQ(ComVantorel_FerloRecurrenceMatching::dateIsBeforeRecurrence(c.date, *r), c.before);
        EXPECT_EQ(ComVantorel_FerloRecurrenceMatching::dateIsAfterRecurrence(c.date, *r), c.after);
    }
}

TEST_F(TimeRecurrenceTest, FindsTheNextFiringMoment)
{
    struct Case {
        Fields recurrence;
        Date from;
        const char* expected; // wall clock in Berlin
    };
    const Case cases[] = {
        {{8, 30}, zone.at(2024, 6, 3, 8, 0), "2024-06-03 08:30:00"},
        {{8, 30}, zone.at(2024, 6, 3, 8, 30), "2024-06-03 08:30:00"},
        {{8, 30}, zone.at(2024, 6, 3, 8, 31), "2024-06-04 08:30:00"},
        {{9, 0, Recurrence::Weekday}, zone.at(2024, 6, 1, 10, 0), "2024-06-03 09:00:00"},
        {{9, 0, Recurrence::Weekday}, zone.at(2024, 5, 31, 9, 0, 30), "2024-06-03 09:00:00"},
        {{10, 0, Recurrence::Weekend}, zone.at(2024, 6, 3, 0, 0), "2024-06-08 10:00:00"},
        {{10, 0, Recurrence::Weekend}, zone.at(2024, 6, 2, 11, 0), "2024-06-08 10:00:00"},
        {{7, 15, Recurrence::AnyDay, {2, 4, 6}}, zone.at(2024, 6, 6, 8, 0), "2024-06-07 07:15:00"},
        {{7, 15, Recurrence::AnyDay, {2, 4, 6}}, zone.at(2024, 6, 7, 8, 0), "2024-06-10 07:15:00"},
        {{20, 0, Recurrence::AnyDay, {1}}, zone.at(2024, 6, 2, 20, 0), "2024-06-02 20:00:00"},
        {{9, 0, Recurrence::AnyDay, {2}}, zone.at(2024, 12, 31, 10, 0), "2025-01-06 09:00:00"},
        // 1 April jumps to the 31st, which carries to 1 May, then 31 May.
        {{12, 0, Recurrence::AnyDay, {}, {31}}, zone.at(2024, 4, 1, 0, 0), "2024-05-31 12:00:00"},
        {{12, 0, Recurrence::AnyDay, {}, {30}}, zone.at(2024, 1, 31, 0, 0), "2024-03-30 12:00:00"},
        {{23, 0, Recurrence::AnyDay, {}, {1, 15}, {1, 7}}, zone.at(2024, 7, 15, 22, 0), "2024-07-15 23:00:00"},
        {{23, 0, Recurrence::AnyDay, {}, {1, 15}, {1, 7}}, zone.at(2024, 7, 16, 0, 0), "2025-01-01 23:00:00"},
        {{23, 0, Recurrence::AnyDay, {}, {1, 15}, {1, 7}}, zone.at(2024, 12, 31, 23, 30), "2025-01-01 23:00:00"},
        {{8, 0, Recurrence::Weekday, {}, {}, {3, 4}}, zone.at(2024, 6, 3, 0, 0), "2025-03-03 08:00:00"},
        {{0, 0, Recurrence::AnyDay, {}, {}, {12}}, zone.at(2024, 12, 31, 0, 1), "2025-12-01 00:00:00"},
        {{12, 0, Recurrence::AnyDay, {}, {31}, {1, 2}}, zone.at(2024, 2, 1, 0, 0), "2025-01-31 12:00:00"},
        // 29 February: up to eight years ahead (2100 is no leap year).
        {{12, 0, Recurrence::AnyDay, {}, {29}, {2}}, zone.at(2025, 3, 1, 0, 0), "2028-02-29 12:00:00"},
        {{12, 0, Recurrence::AnyDay, {}, {29}, {2}}, zone.at(2097, 3, 1, 0, 0), "2104-02-29 12:00:00"},
        // A time the clocks skip fires when they jump.
        {{2, 30}, zone.at(2024, 3, 31, 0, 0), "2024-03-31 03:00:00"},
        {{2, 30}, zone.at(2024, 3, 30, 3, 0), "2024-03-31 03:00:00"},
        {{8, 0}, zone.at(2024, 10, 26, 9, 0), "2024-10-27 08:00:00"},
    };
    for (const Case& c : cases) {
        const auto r = make(c.recurrence);
        SCOPED_TRACE(named(*r) + " from " + zone.wallClock(c.from).toStdString());
        const std::optional<Date> next = r->nextRecurrenceDateForDate(c.from);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(zone.wallClock(*next).toStdString(), c.expected);
    }

    // A date equal to the firing moment is answered unchanged, fractions included.
    const Date exact = zone.at(2024, 6, 3, 8, 30);
    EXPECT_EQ(make({8, 30})->nextRecurrenceDateForDate(exact), exact);
    // The day after the clocks go back is 25 hours long; a repeated time fires at its first occurrence.
    EXPECT_DOUBLE_EQ(make({8, 0})
                         ->nextRecurrenceDateForDate(zone.at(2024, 10, 26, 8, 0, 1))
                         ->timeIntervalSince(zone.at(2024, 10, 26, 8, 0)),
        25 * 3600);
    EXPECT_DOUBLE_EQ(make({2, 30})
                         ->nextRecurrenceDateForDate(zone.at(2024, 10, 27, 0, 0))
                         ->timeIntervalSince(zone.at(2024, 10, 27, 0, 0)),
        2.5 * 3600);
}

namespace {

// The first moment at or after `from` at the recurrence's time on one of its
// days, found by walking the days one by one with Qt's calendar.
std::optional<Date> walkDays(const Fields& f, Date from, const char* zoneId)
{
    const QTimeZone zone(zoneId);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(from.toUnixTime()), zone);
    const auto has = [](const IndexSet& set, int value) { return set.contains(static_cast<IndexSet::Index>(value)); };
    for (int i = 0; i < 3000; ++i) {
        const QDate day = start.date().addDays(i);
        const int weekday = day.dayOfWeek() % 7 + 1; // 1 Sunday ... 7 Saturday
        if (!f.months.isEmpty() && !has(f.months, day.month()))
            continue;
        const bool dayMatches = !f.monthDays.isEmpty() ? has(f.monthDays, day.day())
            : !f.weekdays.isEmpty()                    ? has(f.weekdays, weekday)
            : f.day == Recurrence::Weekday             ? Recurrence::isWeekday(weekday)
            : f.day == Recurrence::Weekend             ? Recurrence::isWeekend(weekday)
                                                       : true;
        const Date moment
            = Date::fromUnixTime(static_cast<double>(QDateTime(day, QTime(f.hour, f.minute), zone).toSecsSinceEpoch()));
        if (dayMatches && moment >= from)
            return moment;
    }
    return std::nullopt;
}

} // namespace

// Every kind of combination against a plain walk over the days, from dates
// at month ends, leap days, clock changes and year ends.
TEST_F(TimeRecurrenceTest, NextDateAgreesWithADayByDayWalk)
{
    const Fields recurrences[] = {
        {0, 0},
        {7, 45, Recurrence::Weekday},
        {23, 59, Recurrence::Weekend},
        {12, 0, Recurrence::AnyDay, {1, 7}},
        {12, 0, Recurrence::Weekend, {4}},
        {6, 5, Recurrence::AnyDay, {2, 3, 4, 5, 6}},
        {12, 0, Recurrence::AnyDay, {}, {1}},
        {12, 0, Recurrence::AnyDay, {}, {31}},
        {18, 30, Recurrence::AnyDay, {}, {29, 30, 31}},
        {12, 0, Recurrence::AnyDay, {1}, {5, 20}},
        {12, 0, Recurrence::AnyDay, {}, {15}, {2, 8}},
        {12, 0, Recurrence::AnyDay, {}, {29}, {2}},
        {12, 0, Recurrence::AnyDay, {6}, {}, {11, 12}},
        {9, 0, Recurrence::Weekend, {}, {}, {1}},
        {9, 0, Recurrence::Weekday, {}, {}, {6}},
        {0, 0, Recurrence::AnyDay, {}, {}, {1, 12}},
    };
    const Date starts[] = {
        zone.at(2024, 1, 1, 0, 0),
        zone.at(2024, 1, 31, 12, 0, 1),
        zone.at(2024, 2, 28, 23, 59, 59),
        zone.at(2024, 2, 29, 0, 0),
        zone.at(2023, 2, 28, 10, 0),
        zone.at(2024, 3, 31, 7, 45),
        zone.at(2024, 10, 27, 23, 59),
        zone.at(2024, 12, 31, 23, 59, 30),
        zone.at(2025, 6, 15, 12, 0),
        zone.at(2100, 2, 27, 8, 0),
    };
    for (const Fields& f : recurrences) {
        const auto r = make(f);
        for (const Date& from : starts) {
            SCOPED_TRACE(named(*r) + " from " + zone.wallClock(from).toStdString());
            const std::optional<Date> next = r->nextRecurrenceDateForDate(from);
            const std::optional<Date> walked = walkDays(f, from, "Europe/Berlin");
            ASSERT_TRUE(next && walked);
            EXPECT_EQ(zone.wallClock(*next).toStdString(), zone.wallClock(*walked).toStdString());
            double difference = 1;
            EXPECT_TRUE(r->matchesDate(*next, &difference));
            EXPECT_DOUBLE_EQ(difference, 0);
        }
    }
}

// A recurrence whose fields can never meet has no next date; the search
// neither loops nor answers a date that does not match.
TEST_F(TimeRecurrenceTest, ImpossibleRecurrencesHaveNoNextDate)
{
    const Fields impossible[] = {
        {12, 0, Recurrence::AnyDay, {}, {31}, {2}},
        {12, 0, Recurrence::AnyDay, {}, {30, 31}, {2}},
        {12, 0, Recurrence::AnyDay, {}, {31}, {4, 6, 9, 11}},
        {12, 0, Recurrence::AnyDay, {0, 8}},
        {12, 0, Recurrence::AnyDay, {}, {0, 32}},
        {12, 0, Recurrence::AnyDay, {}, {}, {0, 13}},
        {24, 0},
        {-1, 0},
        {12, 60},
        {12, -5, Recurrence::Weekday},
    };
    for (const Fields& f : impossible) {
        const auto r = make(f);
        SCOPED_TRACE(named(*r));
        EXPECT_FALSE(r->canEverMatch());
        EXPECT_EQ(r->nextRecurrenceDateForDate(zone.at(2024, 1, 1)), std::nullopt);
        EXPECT_FALSE(r->matchesDate(zone.at(2024, 2, 29, 12, 0), nullptr));
    }
    // Possible ones with some members that never occur still fire on the others.
    const auto partly = make({12, 0, Recurrence::AnyDay, {}, {31, 40}, {2, 12}});
    EXPECT_TRUE(partly->canEverMatch());
    EXPECT_EQ(
        zone.wallClock(*partly->nextRecurrenceDateForDate(zone.at(2024, 1, 1))), QStringLiteral("2024-12-31 12:00:00"));
    // Dates off the calendar have no next date either.
    EXPECT_EQ(make({8, 0})->nextRecurrenceDateForDate(Date::never()), std::nullopt);
    EXPECT_EQ(make({8, 0})->nextRecurrenceDateForDate(Date(std::numeric_limits<double>::infinity())), std::nullopt);
}

// Texts that reach rule signatures and the search index: frozen.
TEST_F(TimeRecurrenceTest, DescribesItselfInFrozenWords)
{
    struct Case {
        Fields recurrence;
        const char* display;
        const char* search;
        const char* description;
    };
    const Case cases[] = {
        {{}, "any day", "any day", "0:0 1 - days of the week: () days of the month: () months: ()"},
        {{8, 30, Recurrence::Weekday}, "on a weekday", "on a weekday",
            "8:30 2 - days of the week: () days of the month: () months: ()"},
        {{22, 5, Recurrence::Weekend}, "on a weekend", "on a weekend",
            "22:5 3 - days of the week: () days of the month: () months: ()"},
        {{8, 0, Recurrence::Weekday, {}, {}, {3, 4}}, "on a weekday in Mar or Apr", "on a weekday Mar Apr",
            "8:0 2 - days of the week: () days of the month: () months: (3-4)"},
        {{9, 0, Recurrence::AnyDay, {2, 4, 6}}, "on Mon, Wed or Fri", "on Mon Wed Fri",
            "9:0 1 - days of the week: (2, 4, 6) days of the month: () months: ()"},
        {{9, 0, Recurrence::AnyDay, {1}}, "on Sun", "on Sun",
            "9:0 1 - days of the week: (1) days of the month: () months: ()"},
        {{9, 0, Recurrence::AnyDay, {2, 4}, {}, {1}}, "on Mon or Wed in Jan", "on Mon Wed Jan",
            "9:0 1 - days of the week: (2, 4) days of the month: () months: (1)"},
        {{23, 0, Recurrence::AnyDay, {}, {1, 15}, {1, 7}}, "on the 1st & 15th of Jan or Jul", "on the 1st 15th Jan Jul",
            "23:0 1 - days of the week: () days of the month: (1, 15) months: (1, 7)"},
        {{0, 0, Recurrence::AnyDay, {}, {1, 2, 3, 22}}, "on the 1st, 2nd, 3rd & 22nd", "on the 1st 2nd 3rd 22nd",
            "0:0 1 - days of the week: () days of the month: (1-3, 22) months: ()"},
        {{0, 0, Recurrence::AnyDay, {}, {}, {1, 2, 12}}, "any day in Jan, Feb or Dec", "any day Jan Feb Dec",
            "0:0 1 - days of the week: () days of the month: () months: (1-2, 12)"},
        // Month days decide: the weekdays are kept but not described.
        {{7, 7, Recurrence::Weekend, {1, 2, 3, 7}, {31}}, "on the 31st", "on the 31st",
            "7:7 3 - days of the week: (1-3, 7) days of the month: (31) months: ()"},
        // Numbers without a name read as numbers.
        {{0, 0, Recurrence::AnyDay, {9}, {}, {13}}, "on 9 in 13", "on 9 13",
            "0:0 1 - days of the week: (9) days of the month: () months: (13)"},
    };
    for (const Case& c : cases) {
        const auto r = make(c.recurrence);
        EXPECT_EQ(r->displayString().toStdString(), c.display);
        EXPECT_EQ(r->ferloDisplayValue().toStdString(), c.display);
        EXPECT_EQ(r->ferloSearchText().toStdString(), c.search);
        EXPECT_EQ(r->description().toStdString(), c.description);
    }
}

TEST_F(TimeRecurrenceTest, EqualityHashAndCopies)
{
    const auto a = make({8, 30, Recurrence::Weekday, {2, 4}, {1}, {1, 12}});
    const auto b = make({8, 30, Recurrence::Weekday, {2, 4}, {1}, {1, 12}});
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    const Fields others[] = {
        {8, 31, Recurrence::Weekday, {2, 4}, {1}, {1, 12}},
        {9, 30, Recurrence::Weekday, {2, 4}, {1}, {1, 12}},
        {8, 30, Recurrence::Weekend, {2, 4}, {1}, {1, 12}},
        {8, 30, Recurrence::Weekday, {2}, {1}, {1, 12}},
        {8, 30, Recurrence::Weekday, {2, 4}, {}, {1, 12}},
        {8, 30, Recurrence::Weekday, {2, 4}, {1}, {}},
    };
    for (const Fields& f : others) {
        const auto other = make(f);
        EXPECT_FALSE(a->isEqual(*other)) << named(*other);
        EXPECT_NE(a->hash(), other->hash()) << named(*other);
    }
    EXPECT_FALSE(a->isEqual(IndexSet{1}));

    const auto copy = std::dynamic_pointer_cast<Recurrence>(a->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(*a));
    copy->setDay(Recurrence::Weekend);
    copy->setMonths({});
    EXPECT_EQ(a->day(), Recurrence::Weekday);
    EXPECT_EQ(a->months(), (IndexSet{1, 12}));
}

namespace {

Value roundTrip(const Value& root, platform::Error* error)
{
    const QByteArray data = platform::KeyedArchiver::archivedData(root, error);
    EXPECT_FALSE(data.isEmpty()) << error->toString().toStdString();
    return platform::KeyedUnarchiver::unarchivedObject(data, {Recurrence::archivedClassName()}, error);
}

// The archived recurrence's dictionary and the archive's object table.
using Damage = std::function<void(platform::Dictionary&, platform::Array&)>;

Value decodeDamaged(const Recurrence& recurrence, const Damage& damage, platform::Error* error)
{
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(recurrence.copy()));
    const Value root = platform::PropertyList::read(data);
    platform::Array objects = root.toDictionary().value(QStringLiteral("$objects")).toArray();
    for (const Value& object : objects.values())
        if (object.isDictionary() && object.toDictionary().contains(QStringLiteral("hour"))) {
            platform::Dictionary dictionary = object.toDictionary();
            damage(dictionary, objects);
        }
    const QByteArray damaged = platform::PropertyList::write(root, platform::PropertyListFormat::Binary);
    return platform::KeyedUnarchiver::unarchivedObject(damaged, {Recurrence::archivedClassName()}, error);
}

} // namespace

TEST_F(TimeRecurrenceTest, ArchivesUnderItsOwnKeys)
{
    const Fields recurrences[] = {
        {},
        {8, 30, Recurrence::Weekday},
        {23, 59, Recurrence::Weekend, {1, 7}, {1, 15, 31}, {1, 2, 3, 7, 12}},
        {0, 5, Recurrence::AnyDay, {}, {}, {6}},
    };
    for (const Fields& f : recurrences) {
        const auto r = make(f);
        platform::Error error;
        const Value decoded = roundTrip(Value(r), &error);
        ASSERT_TRUE(decoded.as<Recurrence>()) << error.toString().toStdString();
        EXPECT_TRUE(decoded.as<Recurrence>()->isEqual(*r)) << named(*decoded.as<Recurrence>());
    }

    // The layout: class name, integer keys, sets as index sets, empty sets left out.
    const auto r = make({8, 30, Recurrence::Weekday, {2, 4}});
    const Value root = platform::PropertyList::read(platform::KeyedArchiver::archivedData(Value(r)));
    const platform::Array objects = root.toDictionary().value(QStringLiteral("$objects")).toArray();
    QStringList classNames;
    for (const Value& object : objects)
        if (object.isDictionary() && object.toDictionary().contains(QStringLiteral("$classname")))
            classNames << object.toDictionary().value(QStringLiteral("$classname")).toString();
    EXPECT_TRUE(classNames.contains(QStringLiteral("ComVantorel_FerloTimeRecurrence")));
    EXPECT_TRUE(classNames.contains(QStringLiteral("NSIndexSet")));
    for (const Value& object : objects) {
        const platform::Dictionary d = object.toDictionary();
        if (!object.isDictionary() || !d.contains(QStringLiteral("hour")))
            continue;
        EXPECT_EQ(d.value(QStringLiteral("hour")).toInteger(), 8);
        EXPECT_EQ(d.value(QStringLiteral("minute")).toInteger(), 30);
        EXPECT_EQ(d.value(QStringLiteral("day")).toInteger(), 2);
        EXPECT_TRUE(d.value(QStringLiteral("daysOfTheWeek")).isUid());
        EXPECT_FALSE(d.contains(QStringLiteral("daysOfTheMonth")));
        EXPECT_FALSE(d.contains(QStringLiteral("months")));
    }

    // Missing keys read as 0 and as no set; day 0 counts as any day.
    platform::Error error;
    const Value bare = decodeDamaged(
        *make({8, 30, Recurrence::Weekday, {2}, {3}, {4}}),
        [](platform::Dictionary& d, platform::Array&) {
            for (const char* key : {"hour", "minute", "day", "daysOfTheWeek", "daysOfTheMonth", "months"})
                d.remove(QString::fromLatin1(key));
        },
        &error);
    ASSERT_TRUE(bare.as<Recurrence>()) << error.toString().toStdString();
    EXPECT_EQ(named(*bare.as<Recurrence>()), "0:0 0 - days of the week: () days of the month: () months: ()");
    EXPECT_TRUE(bare.as<Recurrence>()->matchesDate(zone.at(2024, 6, 1), nullptr));
}

TEST_F(TimeRecurrenceTest, RefusesDamagedArchivesClearly)
{
    struct Case {
        const char* what;
        Fields recurrence;
        Damage damage;
        const char* message;
    };
    const auto setInteger = [](const char* key, qint64 value) {
        return [=](platform::Dictionary& d, platform::Array&) { d.setValue(QString::fromLatin1(key), Value(value)); };
    };
    const Case cases[] = {
        {"hour 24", {}, setInteger("hour", 24), "time of day 24:0 is out of range"},
        {"minute -1", {}, setInteger("minute", -1), "time of day 0:-1 is out of range"},
        {"month 13", {0, 0, Recurrence::AnyDay, {}, {}, {1, 13}}, {},
            "\"months\" holds numbers outside 1 to 12: 1, 13"},
        {"month day 0", {0, 0, Recurrence::AnyDay, {}, {0, 5}}, {}, "\"daysOfTheMonth\" holds numbers outside 1 to 31"},
        {"weekday 8", {0, 0, Recurrence::AnyDay, {8}}, {}, "\"daysOfTheWeek\" holds numbers outside 1 to 7"},
        {"months as text", {0, 0, Recurrence::AnyDay, {}, {}, {1}},
            [](platform::Dictionary& d, platform::Array& objects) {
                objects.replace(static_cast<qsizetype>(d.value(QStringLiteral("months")).toUid().index),
                    Value(QStringLiteral("January")));
            },
            "\"months\" must be an index set"},
    };
    for (const Case& c : cases) {
        platform::Error error;
        const Damage none = [](platform::Dictionary&, platform::Array&) {};
        const Value decoded = decodeDamaged(*make(c.recurrence), c.damage ? c.damage : none, &error);
        EXPECT_TRUE(decoded.isNull()) << c.what;
        EXPECT_EQ(error.code, 4864) << c.what;
        EXPECT_TRUE(error.description.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << error.toString().toStdString();
    }
}

TEST_F(TimeRecurrenceTest, RegistrationMakesTheClassesKnown)
{
    EXPECT_TRUE(platform::ClassRegistry::isRegistered(Recurrence::archivedClassName()));
    EXPECT_TRUE(platform::ClassRegistry::isRegistered(IndexSet::archivedClassName()));
    EXPECT_TRUE(std::dynamic_pointer_cast<Recurrence>(platform::ClassRegistry::make(Recurrence::archivedClassName())));
}
