// Predicted fire times and polling flags of comparisons, case by case, in a
// fixed time zone (Europe/Berlin, with its changes of summer time) and
// locale, on real files whose dates are set, with the process clock held.

#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/ConditionAttribute.h"
#include "model/rules/FireTimePrediction.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "model/tokens/TimeRecurrence.h"
#include "pemmet/Logging.h"
#include "pemmet/Measurement.h"
#include "pemmet/Time.h"
#include "platform/core/Clock.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/CompoundPredicate.h"
#include "platform/predicates/Expression.h"
#include "tests/model/rules/OperatorTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::ComparisonPredicate;
using platform::Date;
using platform::Expression;
using platform::PredicatePtr;
using platform::Value;
using Op = ComVantorel_FerloOperator;

namespace {

// The fixture sets the calendar to this zone and berlinTime reads its dates in it, so the
// calendar's arithmetic and the expected values share one set of clock changes.
constexpr const char* berlin = "Europe/Berlin";
// The prediction returns this value when no later moment is known at which the answer flips. Tests
// compare it for equality, so it must come back unaltered by any arithmetic.
constexpr double never = pemmetMaxTimeInterval;
// Fixed lengths in seconds that take no notice of clock changes. Noon on 29 March 2024 plus 3 *
// day is 13:00 summer time on 1 April, while three calendar days end there at 12:00.
constexpr double hour = 3600, day = 86400;

// Turns a wall-clock reading into an instant, so the offset follows the date: 10:00 on 31 March
// 2024 is 08:00 UTC, but 10:00 the day before is 09:00 UTC.
Date berlinTime(int year, int month, int dayOfMonth, int h = 0, int m = 0)
{
    return wallClock(berlin, year, month, dayOfMonth, h, m);
}

// Wraps the name as an expression, so the comparison's right side is looked up as a period or
// attribute and not taken as literal text.
Value keyPath(const char* path) { return Value(Expression::expressionForKeyPath(QString::fromLatin1(path))); }

Value measurement(double amount, int unitIndex)
{
    return std::make_shared<ComVantorel_PemmetMeasurement>(amount, ComVantorel_PemmetUnit::timeUnits().at(unitIndex));
}
// Positions in the list that timeUnits() returns. They hold only while that list keeps its order;
// a unit inserted before them would silently change what the measurement cases test.
constexpr int hoursUnit = 2, daysUnit = 3;

// Sets the hour and minute and nothing else, which the tests expect to mean once a day. The
// numbers are passed on unchecked, and the recurrence test relies on that with hour 25.
Value dailyAt(int h, int m)
{
    auto recurrence = ComVantorel_FerloTimeRecurrence::timeRecurrence();
    recurrence->setHour(h);
    recurrence->setMinute(m);
    return Value(recurrence);
}

// GoogleTest builds a new fixture for each test, so the calendar, the directory and the file
// counter start afresh and no test sees another's files.
class FireTime : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ferloRegisterRuleClasses(); }

    // A fatal failure here makes GoogleTest skip the test body, so no test goes on to make files
    // in a directory that doesn't exist.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A file modified at `modified` (and last read at `accessed`), looked at
    // in a pass that began at `process`.
    std::shared_ptr<ComVantorel_FerloFileData> file(Date modified, Date process, std::optional<Date> accessed = {})
    {
        // The counter gives f1, f2 and so on, so a test can hold several files at once without one
        // call resetting the dates of another's file.
        const QString path = dir.filePath(QStringLiteral("f%1").arg(++count));
        QFile f(path);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and can't be
        // used in a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        const auto toTimespec = [](Date date) {
            const double unix = date.toUnixTime();
            timespec t;
            // Rounds down and doesn't truncate, so the fraction below stays between 0 and 1 for
            // dates before 1970 too: -0.25 becomes second -1 plus 750000000 ns. utimensat rejects
            // negative nanoseconds.
            t.tv_sec = time_t(std::floor(unix));
            t.tv_nsec = long((unix - std::floor(unix)) * 1e9);
            return t;
        };
        // utimensat takes the access time first and the modification time second. Without a given
        // access date both are the modification date. The creation date isn't set by this call.
        const timespec times[2] = {toTimespec(accessed.value_or(modified)), toTimespec(modified)};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        auto data = ComVantorel_FerloFileData::fileDataWithPath(path);
        // The start of the pass travels in the data's context, apart from the process clock, which
        // is why several tests can predict without holding the clock.
        data->setExecutionContext(platform::Dictionary{{ComVantorel_FerloFileData::ContextKeys::processTime, process}});
        return data;
    }

    // The cast yields null if the attribute and operator don't produce a single comparison.
    // predict() dereferences the result without a check, so use this only for conditions that are
    // one comparison.
    static std::shared_ptr<ComparisonPredicate> leaf(const char* attribute, const Op& op, const Value& value)
    {
        return std::dynamic_pointer_cast<ComparisonPredicate>(
            ferloPredicateWithAttribute(QString::fromLatin1(attribute), op, value));
    }
    static Op op(quint64 type) { return Op(type, Op::direct); }
    static Op custom(const char* selector) { return Op(Op::customSelector, Op::direct, QString::fromLatin1(selector)); }

    // The two parts are independent: time is in seconds since the reference date, or the constant
    // for no change, and poll can be true while time holds that constant.
    struct Outcome {
        double time;
        bool poll;
    };
    // Predicted twice: with the comparison's facts worked out on the spot,
    // and with them worked out beforehand as a precached rule keeps them.
    static Outcome predict(const std::shared_ptr<ComparisonPredicate>& comparison,
                           const std::shared_ptr<ComVantorel_FerloFileData>& data, bool result)
    {
        using Prediction = ComVantorel_FerloFireTimePrediction;
        // Starts false, so a prediction that leaves the flag untouched counts as one that asks for
        // no polling.
        bool poll = false;
        const double time = Prediction::predictedFireTime(*comparison, data, result, &poll);
        // The facts are worked out from the comparison alone, without the file or the result,
        // which is what lets a rule keep them across items. Both routes must agree to the last
        // bit, as the times are compared exactly.
        const Prediction::ConditionFacts facts = Prediction::conditionFacts(*comparison);
        bool keptPoll = false;
        EXPECT_EQ(Prediction::predictedFireTime(*comparison, data, result, &keptPoll, nullptr, &facts), time);
        EXPECT_EQ(keptPoll, poll);
        return {time, poll};
    }

    // The German locale makes Monday the first day of the week, which the expected ends of
    // "thisWeek" depend on.
    CalendarScope calendar{berlin, "de_DE"};
    QTemporaryDir dir;
    int count = 0;
};

// Predictions count seconds from the reference date and not from 1970, so expected dates must pass
// through here; toUnixTime() serves just for stamping files.
double at(Date date) { return date.timeIntervalSinceReferenceDate(); }

} // namespace

TEST_F(FireTime, DateAttributeTest)
{
    using A = ComVantorel_FerloConditionAttribute;
    // A prefixed key is judged by what lies behind the prefix, so two keys with the same prefix
    // can differ: the content creation date counts as a date, while the authors below don't, and
    // neither does a name that isn't known.
    for (const char* key : {"dateAdded", "dateCreated", "dateModified", "dateMatched", "dateAccessed",
                            "currentDateProxy", "dateTaken", "ferlospot:kMDItemContentCreationDate",
                            "ferlobuiltin:dateTaken"})
        EXPECT_TRUE(A::isDateAttribute(QString::fromLatin1(key))) << key;
    for (const char* key : {"name", "sizeObject", "ferlospot:kMDItemAuthors", "ferlospot:kMDItemNoSuchThing",
                            "ferlobuiltin:name", "today"})
        EXPECT_FALSE(A::isDateAttribute(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(A::isDateAttribute(Value()));
    EXPECT_TRUE(A::isDateLikeValue(Value(Date(0))));
    // A string is taken as an attribute's key here, so "dateCreated" passes and the period name
    // "today" doesn't. A plain number isn't a date either, even though it could serve as a length
    // of time.
    EXPECT_TRUE(A::isDateLikeValue(QStringLiteral("dateCreated")));
    EXPECT_FALSE(A::isDateLikeValue(QStringLiteral("today")));
    EXPECT_FALSE(A::isDateLikeValue(3600));
}

TEST_F(FireTime, PeriodsEndAtTheCalendarsMidnightAcrossSummerTime)
{
    // 31 March 2024 has 23 hours in Berlin, 27 October 2024 has 25.
    struct Case {
        const char* what;
        Date modified, process;
        quint64 type;
        const char* period;
        bool result;
        double expected;
    };
    // Both passes begin at noon on a day when the clocks change, so an end of day worked out as
    // the day's start plus 24 hours would miss midnight by an hour.
    const Date spring = berlinTime(2024, 3, 31, 12), autumn = berlinTime(2024, 10, 27, 12);
    // A condition that matches the current period flips when that period ends. One that fails
    // flips when the period holding the date begins, or not at all if that period is over. So "is
    // after today" for 2 April 15:00 turns false at midnight on 2 April, not at 15:00. 1 April
    // 2024 is a Monday and starts a month and a quarter, so day, week, month and quarter share one
    // end here.
    const Case cases[] = {
        {"is today, true, spring", berlinTime(2024, 3, 31, 10), spring, Op::equalTo, "today", true,
         at(berlinTime(2024, 4, 1))},
        {"is today, true, autumn", berlinTime(2024, 10, 27, 1), autumn, Op::equalTo, "today", true,
         at(berlinTime(2024, 10, 28))},
        {"is today, false, date tomorrow", berlinTime(2024, 4, 1, 9), spring, Op::equalTo, "today", false,
         at(berlinTime(2024, 4, 1))},
        {"is today, false, date yesterday", berlinTime(2024, 3, 30, 9), spring, Op::equalTo, "today", false, never},
        {"is not today, true, date tomorrow", berlinTime(2024, 4, 1, 9), spring, Op::notEqualTo, "today", true,
         at(berlinTime(2024, 4, 1))},
        {"is not today, false", berlinTime(2024, 3, 31, 10), spring, Op::notEqualTo, "today", false,
         at(berlinTime(2024, 4, 1))},
        {"is this week, true (Monday first)", berlinTime(2024, 3, 27, 8), spring, Op::equalTo, "thisWeek", true,
         at(berlinTime(2024, 4, 1))},
        {"is this month, true", berlinTime(2024, 3, 2), spring, Op::equalTo, "thisMonth", true,
         at(berlinTime(2024, 4, 1))},
        {"is this quarter, true", berlinTime(2024, 2, 10), spring, Op::equalTo, "thisQuarter", true,
         at(berlinTime(2024, 4, 1))},
        {"is this year, true", berlinTime(2024, 3, 2), spring, Op::equalTo, "thisYear", true,
         at(berlinTime(2025, 1, 1))},
        {"is before this month, false", berlinTime(2024, 3, 20), spring, Op::lessThan, "thisMonth", false,
         at(berlinTime(2024, 4, 1))},
        {"is after today, true", berlinTime(2024, 4, 2, 15), spring, Op::greaterThan, "today", true,
         at(berlinTime(2024, 4, 2))},
        {"is before today, true", berlinTime(2024, 3, 29), spring, Op::lessThan, "today", true, never},
        {"is after today, false", berlinTime(2024, 3, 29), spring, Op::greaterThan, "today", false, never},
        {"is at or after today: not predicted", berlinTime(2024, 3, 31, 10), spring, Op::greaterThanOrEqualTo,
         "today", true, never},
    };
    // The expected answer is handed to predict() and not evaluated, so a case must pair its dates
    // with the result they would really give.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = predict(leaf("dateModified", op(c.type), keyPath(c.period)), file(c.modified, c.process),
                                     c.result);
        // The readable date goes into the failure message, since the raw seconds say little about
        // which midnight was hit.
        EXPECT_EQ(outcome.time, c.expected) << Date(outcome.time).description().toStdString();
        EXPECT_FALSE(outcome.poll);
    }
    // The day lengths came from the calendar.
    EXPECT_EQ(at(berlinTime(2024, 4, 1)) - at(berlinTime(2024, 3, 31)), 23 * hour);
    EXPECT_EQ(at(berlinTime(2024, 10, 28)) - at(berlinTime(2024, 10, 27)), 25 * hour);
}

TEST_F(FireTime, TheWeekBeginsOnTheLocalesFirstDay)
{
    // Sunday 31 March: in Germany the week began on Monday the 25th, in the
    // United States it begins that Sunday.
    const Date sunday = berlinTime(2024, 3, 31, 12);
    // Built once under the German calendar and predicted again under the American one, so the
    // first weekday has to be read when predicting and not when the condition is made.
    const auto condition = leaf("dateModified", op(Op::equalTo), keyPath("thisWeek"));
    EXPECT_EQ(predict(condition, file(berlinTime(2024, 3, 31, 10), sunday), true).time, at(berlinTime(2024, 4, 1)));
    {
        // Changes the locale but keeps the zone, so the week's start is the one difference: the
        // same Sunday now opens a week that ends on 7 April, where the German week ended the next
        // midnight.
        CalendarScope american(berlin, "en_US");
        EXPECT_EQ(predict(condition, file(berlinTime(2024, 3, 31, 10), sunday), true).time, at(berlinTime(2024, 4, 7)));
    }
}

TEST_F(FireTime, InTheLastAndInTheNext)
{
    platform::ManualClock clock(berlinTime(2024, 3, 30, 12));
    platform::ScopedClock scoped(clock);
    const Date process = berlinTime(2024, 3, 30, 12);
    struct Case {
        const char* what;
        const char* selector;
        Value amount;
        Date modified;
        bool result;
        double expected;
    };
    // "In the last" holds from the date until the date plus the amount; "in the next" holds from
    // the date minus the amount until the date. The prediction is the next of these two edges
    // still ahead. For a date six hours away and a window of two hours, the window is entered
    // after 6 - 2 = 4 hours. With both edges past there is nothing to predict.
    const Case cases[] = {
        {"last 3 days in seconds, true", "ferloIsInTheLast:", 3 * 86400, berlinTime(2024, 3, 29, 12), true,
         at(berlinTime(2024, 3, 29, 12)) + 3 * day},
        // Calendar days keep the time of day: 72 wall-clock hours are 71 real
        // ones across the change to summer time.
        {"last 3 calendar days, true", "ferloIsInTheLast:", measurement(3, daysUnit), berlinTime(2024, 3, 29, 12), true,
         at(berlinTime(2024, 4, 1, 12))},
        {"last 3 days, false, older than the window", "ferloIsInTheLast:", 3 * 86400, berlinTime(2024, 3, 20), false,
         never},
        {"last 3 days, false, date after the process time", "ferloIsInTheLast:", 3 * 86400, berlinTime(2024, 4, 3),
         false, at(berlinTime(2024, 4, 3))},
        {"next 2 hours in seconds, false, date six hours ahead", "ferloIsInTheNext:", 7200, process.addingTimeInterval(6 * hour),
         false, at(process) + 4 * hour},
        {"next 2 hours as a measurement, false, date six hours ahead", "ferloIsInTheNext:", measurement(2, hoursUnit),
         process.addingTimeInterval(6 * hour), false, at(process) + 4 * hour},
        {"next calendar day, false, across summer time", "ferloIsInTheNext:", measurement(1, daysUnit),
         berlinTime(2024, 4, 1, 12), false, at(berlinTime(2024, 3, 31, 12))},
        {"next 2 hours, true", "ferloIsInTheNext:", 7200, process.addingTimeInterval(hour), true,
         at(process) + hour},
        {"next 2 hours, false, date passed", "ferloIsInTheNext:", 7200, process.addingTimeInterval(-hour), false, never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = predict(leaf("dateModified", custom(c.selector), c.amount), file(c.modified, process),
                                     c.result);
        EXPECT_EQ(outcome.time, c.expected) << Date(outcome.time).description().toStdString();
        EXPECT_FALSE(outcome.poll);
    }
    EXPECT_EQ(at(berlinTime(2024, 4, 1, 12)) - at(berlinTime(2024, 3, 29, 12)), 71 * hour);
}

TEST_F(FireTime, TheFileDatasOtherNamesOfDatesPredictAsTheDatesDo)
{
    // "modificationDate" and "creationDate" read the same dates as
    // "dateModified" and "dateCreated": a window on them closes as theirs do.
    platform::ManualClock clock(berlinTime(2024, 3, 30, 12));
    platform::ScopedClock scoped(clock);
    const Date process = berlinTime(2024, 3, 30, 12);
    const auto data = file(berlinTime(2024, 3, 29, 12), process);
    const std::pair<const char*, const char*> names[] = {{"modificationDate", "dateModified"},
                                                         {"creationDate", "dateCreated"}};
    // file() sets no creation date, so there is no written date to expect for that pair. The usual
    // name's prediction serves as the expected value instead.
    for (const auto& [other, usual] : names) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(ComVantorel_FerloConditionAttribute::isDateAttribute(QString::fromLatin1(other)));
        const auto window = [&](const char* key) { return leaf(key, custom("ferloIsInTheLast:"), 30 * 86400); };
        const Outcome expected = predict(window(usual), data, true);
        // Without this, two predictions that both found no change would agree and the comparison
        // below would show nothing.
        ASSERT_NE(expected.time, never);
        const Outcome outcome = predict(window(other), data, true);
        EXPECT_EQ(outcome.time, expected.time);
        const PredicatePtr tree = window(other);
        // Has to come before the check: a tree that isn't precached counts as one that may change
        // whatever it reads, so the check would pass for any attribute.
        ferloPrecache(tree);
        EXPECT_TRUE(ComVantorel_FerloFireTimePrediction::mayChangeByItself(*tree));
    }
}

TEST_F(FireTime, TimesBeforeTheProcessTimeAreNever)
{
    // A window that closed before the pass began.
    const Date process = berlinTime(2024, 3, 30, 12);
    // The window closed an hour after a date ten days back. The result is still given as true, as
    // if the answer had been found earlier, and a past closing time must not be returned as a time
    // to wake up.
    const auto condition = leaf("dateModified", custom("ferloIsInTheLast:"), 3600);
    EXPECT_EQ(predict(condition, file(process.addingTimeInterval(-10 * day), process), true).time, never);
}

// An access date can move forward at any moment, so no fire time can be worked out for it. The
// flag is expected where a later read of the file could alter the answer, and not where it would
// leave the answer as it is.
TEST_F(FireTime, PollingFlags)
{
    const Date process = berlinTime(2024, 6, 10, 12);
    const Date earlier = process.addingTimeInterval(-2 * day), later = process.addingTimeInterval(-day);
    struct Case {
        const char* what;
        const char* attribute;
        Op op;
        Value value;
        bool result;
        Date modified;
        Date accessed;
        bool poll;
    };
    // With access on 8 June and modification on 9 June, "accessed before modified" is true, but a
    // read today would end it, so it is polled. With the dates swapped, "modified before accessed"
    // stays true however often the file is read, so it isn't. Equality that fails because access
    // is already later can't come back by reading either.
    const Case cases[] = {
        {"accessed before modified, true (less than)", "dateAccessed", op(Op::lessThan), keyPath("dateModified"), true,
         later, earlier, true},
        {"accessed after modified, false (greater than)", "dateAccessed", op(Op::greaterThan), keyPath("dateModified"),
         false, later, earlier, true},
        {"modified before accessed, true", "dateModified", op(Op::lessThan), keyPath("dateAccessed"), true, earlier,
         later, false},
        {"modified after accessed, true", "dateModified", op(Op::greaterThan), keyPath("dateAccessed"), true, later,
         earlier, true},
        {"accessed equals modified, true", "dateAccessed", op(Op::equalTo), keyPath("dateModified"), true, later, later,
         true},
        {"accessed equals modified, false, accessed earlier", "dateAccessed", op(Op::equalTo), keyPath("dateModified"),
         false, later, earlier, true},
        {"accessed equals modified, false, accessed later", "dateAccessed", op(Op::equalTo), keyPath("dateModified"),
         false, earlier, later, false},
        {"modified equals accessed, false, modified later", "dateModified", op(Op::equalTo), keyPath("dateAccessed"),
         false, later, earlier, true},
        {"access date is empty, true", "dateAccessed", custom("ferloIsEmpty:"), Value(), true, later, earlier, true},
        {"modified date is empty, true", "dateModified", custom("ferloIsEmpty:"), Value(), true, later, earlier, false},
        {"accessed in the last hour, false, long ago", "dateAccessed", custom("ferloIsInTheLast:"), 3600, false, later,
         earlier, true},
        {"OpenMeta tags, any test", "openMetaTags", custom("ferloContainsObjects:"), platform::Array{}, false, later,
         earlier, true},
        {"a name is never polled", "name", op(Op::equalTo), QStringLiteral("x"), true, later, earlier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = predict(leaf(c.attribute, c.op, c.value), file(c.modified, process, c.accessed), c.result);
        EXPECT_EQ(outcome.poll, c.poll);
        // Polling stands in for a fire time here and doesn't accompany one, so the time must show
        // no known change in the polled cases as well.
        EXPECT_EQ(outcome.time, never);
    }
}

TEST_F(FireTime, RecurrencesOnTheCurrentDate)
{
    // Daily at 09:00; the pass begins at 08:00 on the day summer time starts.
    const Date process = berlinTime(2024, 3, 31, 8);
    // The modification date equals the process time, so the "dateModified" check further down
    // differs from the first one in its attribute and not in the moment compared.
    const auto data = file(process, process);
    const Value nine = dailyAt(9, 0);
    // A match is taken to last 300 seconds. A true match is looked at again at 08:05, a false one
    // at the next 09:00. "Is after" begins when the match is over, at 09:05, and holds until
    // midnight; "is before" ends at 09:00 sharp.
    EXPECT_EQ(predict(leaf("currentDateProxy", custom("matchesRecurrence:"), nine), data, true).time, at(process) + 300);
    EXPECT_EQ(predict(leaf("currentDateProxy", custom("matchesRecurrence:"), nine), data, false).time,
              at(berlinTime(2024, 3, 31, 9)));
    EXPECT_EQ(predict(leaf("currentDateProxy", custom("isBeforeRecurrence:"), nine), data, true).time,
              at(berlinTime(2024, 3, 31, 9)));
    EXPECT_EQ(predict(leaf("currentDateProxy", custom("isAfterRecurrence:"), nine), data, false).time,
              at(berlinTime(2024, 3, 31, 9)) + 300);
    EXPECT_EQ(predict(leaf("currentDateProxy", custom("isAfterRecurrence:"), nine), data, true).time,
              at(berlinTime(2024, 4, 1)));

    // After today's 09:00 the next one is tomorrow's; "is before" turns
    // false at tomorrow's midnight start of day.
    const auto evening = file(process, berlinTime(2024, 3, 31, 20));
    EXPECT_EQ(predict(leaf("currentDateProxy", custom("isBeforeRecurrence:"), nine), evening, false).time,
              at(berlinTime(2024, 4, 1)));
    // Only the current date is predicted; a recurrence that never fires is never.
    EXPECT_EQ(predict(leaf("dateModified", custom("matchesRecurrence:"), nine), data, true).time, never);
    // No day has an hour 25, so the search for the next occurrence must give up and report no
    // change instead of returning some date.
    EXPECT_EQ(predict(leaf("currentDateProxy", custom("matchesRecurrence:"), dailyAt(25, 0)), data, false).time, never);
}

TEST_F(FireTime, EvaluationReportsTheFireTime)
{
    // The whole path: the condition evaluates against the file with the
    // clock held, then predicts.
    const Date now = berlinTime(2024, 10, 27, 12);
    // The held clock and the file's process time are the same instant. Evaluation needs the clock
    // to stand at the date that the expected times assume, or "today" would be the day the test
    // runs.
    platform::ManualClock clock(now);
    platform::ScopedClock scoped(clock);
    const auto data = file(berlinTime(2024, 10, 27, 9), now);
    const PredicatePtr today = leaf("dateModified", op(Op::equalTo), keyPath("today"));
    // A precached condition predicts from the facts it keeps; the others
    // work them out per file.
    ferloPrecache(today);
    // These two are reused by the evaluations below, so each call has to write the time anew: the
    // second one must replace 28 October with the constant for no change.
    double fireTime = 0;
    bool poll = false;
    EXPECT_TRUE(ferloEvaluateWithObject(today, data, &fireTime, &poll));
    EXPECT_EQ(fireTime, at(berlinTime(2024, 10, 28)));
    EXPECT_FALSE(poll);

    // Modified at 09:00, the window closed at 10:00 and it is now noon, so the answer is false and
    // stays false.
    const PredicatePtr lastHour = leaf("dateModified", custom("ferloIsInTheLast:"), 3600);
    EXPECT_FALSE(ferloEvaluateWithObject(lastHour, data, &fireTime, &poll));
    EXPECT_EQ(fireTime, never);
    // Modified at 01:00, before the clocks went back: one calendar day
    // later is 25 hours later.
    const auto early = file(berlinTime(2024, 10, 27, 1), now);
    const PredicatePtr lastDay = leaf("dateModified", custom("ferloIsInTheLast:"), measurement(1, daysUnit));
    ferloPrecache(lastDay);
    EXPECT_TRUE(ferloEvaluateWithObject(lastDay, early, &fireTime, &poll));
    EXPECT_EQ(fireTime, at(berlinTime(2024, 10, 28, 1)));
    EXPECT_EQ(fireTime - at(berlinTime(2024, 10, 27, 1)), 25 * hour);
}

TEST_F(FireTime, OnlyTreesReadingDatesOrPolledAttributesOrOtherItemsMayChangeByThemselves)
{
    // A tree judged unchanging has its prediction skipped for every item, so
    // the full prediction of such a tree must find never and no polling.
    const Date process = berlinTime(2024, 6, 10, 12);
    const auto data = file(process.addingTimeInterval(-day), process);
    // These build a new predicate on each call. Precaching changes what mayChangeByItself answers
    // for a tree, so a shared "name" would spoil the case that must stay without precaching.
    const auto name = [] { return leaf("name", op(Op::equalTo), QStringLiteral("x")); };
    const auto size = [] { return leaf("size", op(Op::greaterThan), 10); };
    const auto today = [] { return leaf("dateModified", op(Op::equalTo), keyPath("today")); };
    const auto tags = [] { return leaf("openMetaTags", custom("ferloContainsObjects:"), platform::Array{}); };
    using Group = ComVantorel_FerloCompoundPredicate;
    // The target decides whose values the parts read. Aimed at the item itself, a group is judged
    // by its parts; aimed at the subfiles, it may change even when its parts read just a name, and
    // that carries up through an enclosing group.
    const auto group = [](quint64 target, std::vector<PredicatePtr> parts) -> PredicatePtr {
        return Group::make(platform::CompoundPredicate::And, target, std::move(parts));
    };
    struct Case {
        const char* what;
        PredicatePtr tree;
        bool precached;
        bool mayChange;
    };
    // The "not precached" case gives the cautious answer: a tree without kept facts is said to
    // change, which costs a needless prediction but can't lose a fire time.
    const Case cases[] = {
        {"a name", name(), true, false},
        {"a size", size(), true, false},
        {"a date against today", today(), true, true},
        {"OpenMeta tags, which are polled", tags(), true, true},
        {"a name, not precached", name(), false, true},
        {"a plain group of a name and a size", Group::andPredicateWithSubpredicates({name(), size()}), true, false},
        {"a plain NOT of a name", platform::CompoundPredicate::notPredicateWithSubpredicate(name()), true, false},
        {"a group with a date in it", Group::andPredicateWithSubpredicates({name(), today()}), true, true},
        {"a group at the item itself", group(Group::Target::file, {name(), size()}), true, false},
        {"a group over the item's subfiles", group(Group::Target::anySubfile, {name()}), true, true},
        {"a group at the item holding one over its subfiles",
         group(Group::Target::file, {name(), group(Group::Target::anySubfile, {size()})}), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.precached)
            ferloPrecache(c.tree);
        EXPECT_EQ(ComVantorel_FerloFireTimePrediction::mayChangeByItself(*c.tree), c.mayChange);
        // The promise goes one way. A tree that may change is allowed to predict nothing for this
        // file, so there is nothing more to check for it.
        if (c.mayChange)
            continue;
        // Starts at 0 and not at the expected constant, so the check fails if evaluation leaves
        // the time unwritten. The answer itself is ignored, as the prediction must be empty either
        // way.
        double fireTime = 0;
        bool poll = false;
        ferloEvaluateWithObject(c.tree, data, &fireTime, &poll);
        EXPECT_EQ(fireTime, never);
        EXPECT_FALSE(poll);
    }
}

TEST_F(FireTime, AStoredDateAgainstADateWrittenInTheConditionNeverChangesByItself)
{
    // Judged unchanging, such a condition skips its prediction for every
    // item: the full prediction must find never and no polling for dates
    // before, at and after the written one and the process time, whatever
    // the answer.
    const Date process = berlinTime(2024, 6, 10, 12);
    const Date written = berlinTime(2024, 3, 1);
    std::vector<std::shared_ptr<ComVantorel_FerloFileData>> files;
    // Gives modification dates of 29 February, 1 March at 00:00 and 01:00, 10 June at 11:00 and 11
    // June at 12:00, which puts files on both sides of the written date and of the process time.
    for (const Date modified : {written.addingTimeInterval(-day), written, written.addingTimeInterval(hour),
                                process.addingTimeInterval(-hour), process.addingTimeInterval(day)})
        files.push_back(file(modified, process, modified));
    struct Case {
        const char* what;
        const char* attribute;
        Op op;
        Value value;
        bool mayChange;
    };
    const Value plain(written);
    // The same instant in the model's own date class, so that a written date is recognised in
    // either form.
    const Value wrapped(ComVantorel_FerloDate::ferloDateWithDate(written));
    const Case cases[] = {
        {"modified before", "dateModified", op(Op::lessThan), plain, false},
        {"modified after", "dateModified", op(Op::greaterThan), plain, false},
        {"modified at", "dateModified", op(Op::equalTo), plain, false},
        {"modified not at", "dateModified", op(Op::notEqualTo), plain, false},
        {"modified at or before", "dateModified", op(Op::lessThanOrEqualTo), plain, false},
        {"modified at or after", "dateModified", op(Op::greaterThanOrEqualTo), plain, false},
        {"the other name of the modification date", "modificationDate", op(Op::lessThan), plain, false},
        {"created after a wrapped date", "creationDate", op(Op::greaterThan), wrapped, false},
        {"added before", "dateAdded", op(Op::lessThan), plain, false},
        {"the access date, which is polled", "dateAccessed", op(Op::lessThan), plain, true},
        {"a period, not a written date", "dateModified", op(Op::lessThan), keyPath("today"), true},
        {"another date of the item", "dateModified", op(Op::lessThan), keyPath("dateAccessed"), true},
        {"in the last days", "dateModified", custom("ferloIsInTheLast:"), measurement(3, daysUnit), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto condition = leaf(c.attribute, c.op, c.value);
        // leaf() returns null when its cast fails, and the lines below dereference the condition,
        // so stop here in that case.
        ASSERT_TRUE(condition);
        ferloPrecache(condition);
        EXPECT_EQ(ComVantorel_FerloFireTimePrediction::mayChangeByItself(*condition), c.mayChange);
        if (c.mayChange)
            continue;
        for (const auto& data : files) {
            // Both answers are tried for each file, including the one its dates couldn't give, so
            // the prediction can't owe its empty outcome to a matching result.
            for (const bool result : {true, false}) {
                const Outcome outcome = predict(condition, data, result);
                EXPECT_EQ(outcome.time, never);
                EXPECT_FALSE(outcome.poll);
            }
        }
    }
}

TEST_F(FireTime, DebugLinesGoToThePredictionChannel)
{
    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(QStringLiteral("log"));
    const int fd = ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Logging must be pointed at the file, debugging switched on and the tag added before the
    // predictions run, or their lines would be missing from the text checked below.
    PemmetInitializeLogging(fd);
    pemmetSetDebugOn(true);
    PemmetAddLoggingForTag(QStringLiteral("PREDICTION"));
    const Date process = berlinTime(2024, 3, 31, 12);
    predict(leaf("dateModified", op(Op::equalTo), keyPath("today")), file(berlinTime(2024, 3, 31, 10), process), true);
    // A window of 60 seconds on a date one day old closed long before the pass, which brings out
    // the selector line and the warning about a past time.
    predict(leaf("dateModified", custom("ferloIsInTheLast:"), 60), file(process.addingTimeInterval(-day), process), true);
    pemmetSetDebugOn(false);
    // Logging ends before the descriptor is closed, so nothing can be written to a closed
    // descriptor or to another file that is given the same number.
    PemmetTerminateLogging();
    ::close(fd);

    // Opened anew by path, because the descriptor above was opened for writing only.
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("DEBUG: Calculating fire time - predicate: dateModified ==[cd] today result: 1")));
    // Dates are logged in UTC whatever the calendar's zone: 10:00 and 12:00 in Berlin's summer
    // time appear as 08:00 and 10:00.
    EXPECT_TRUE(text.contains(QStringLiteral("DEBUG: Date value: 2024-03-31 08:00:00 +0000 Ref date: 2024-03-31 10:00:00 +0000")));
    EXPECT_TRUE(text.contains(QStringLiteral("DEBUG: Handling EQUAL/TRUE or NOTEQUAL/FALSE")));
    EXPECT_TRUE(text.contains(QStringLiteral("DEBUG: Next fire time: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("DEBUG: Handling CUSTOM SELECTOR")));
    EXPECT_TRUE(text.contains(QStringLiteral("DEBUG: Warning: fire time is in the past")));
}
