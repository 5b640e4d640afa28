// The custom operators of comparison conditions: each family against a
// table of receivers and arguments, the calendar periods and relative dates
// in a fixed zone and locale (with changes of summer time), the proxy-token
// seam, the change test, the pattern seam, and the mended behaviours (a
// number wrapper without a number, letter case of domains, the text search).

#include "model/files/Array.h"
#include "model/files/Date.h"
#include "model/files/DateExtensions.h"
#include "model/files/FileData.h"
#include "model/files/IdentifiedRule.h"
#include "model/files/NumberProxy.h"
#include "model/files/PeriodMarker.h"
#include "model/files/RecurrenceMatching.h"
#include "model/files/String.h"
#include "model/files/StringMatching.h"
#include "model/files/UserCalendar.h"
#include "model/rules/CustomOperators.h"
#include "model/rules/ProxiedValue.h"
#include "model/rules/StringOperators.h"
#include "model/rules/ValueText.h"
#include "pemmet/FileAlias.h"
#include "pemmet/Measurement.h"
#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/PredicateOperatorRegistry.h"
#include "tests/model/files/DescendantFixture.h"
#include "tests/model/rules/OperatorTestSupport.h"

#include <QTemporaryDir>

#include <functional>

using platform::Array;
using platform::Date;
using platform::Dictionary;
using platform::Value;
using Operators = ComVantorel_FerloCustomOperators;
using Marker = ComVantorel_FerloPeriodMarker;
using Calendar = ComVantorel_FerloUserCalendar;

namespace {

Value str(const char* text) { return Value(QString::fromUtf8(text)); }
Value wrapped(const char* text) { return ComVantorel_FerloString::ferloStringWithString(QString::fromUtf8(text)); }
Value wrappedDate(Date date) { return ComVantorel_FerloDate::ferloDateWithDate(date); }
Value number(const Value& value) { return ComVantorel_FerloNumberProxy::ferloNumberWithNumber(value); }

bool perform(const char* selector, const Value& receiver, const Value& argument = Value())
{
    return Operators::perform(QString::fromLatin1(selector), receiver, argument);
}

// The name and reason of what `action` throws; empty when it throws nothing.
std::pair<QString, QString> thrown(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::FerloException& exception) {
        return {exception.name(), exception.reason()};
    }
    return {};
}

Value measurement(double amount, int timeUnitIndex)
{
    return std::make_shared<ComVantorel_PemmetMeasurement>(amount, ComVantorel_PemmetUnit::timeUnits().at(timeUnitIndex));
}
constexpr int hours = 2, days = 3, months = 5;

// A match pattern that holds when the text contains its needle, code unit
// for code unit; it remembers how it was asked.
class NeedlePattern final : public platform::Object, public ComVantorel_FerloStringMatching {
public:
    explicit NeedlePattern(QString needle) : needle_(std::move(needle)) {}
    QString className() const override { return QStringLiteral("NeedlePattern"); }
    bool matchesString(const QString& string, bool isContent) const override
    {
        lastString = string;
        lastIsContent = isContent;
        return string.contains(needle_);
    }
    mutable QString lastString;
    mutable bool lastIsContent = true;

private:
    QString needle_;
};

// A recurrence every day at 09:00 UTC.
class NineOClock final : public platform::Object, public ComVantorel_FerloRecurrenceMatching {
public:
    QString className() const override { return QStringLiteral("NineOClock"); }
    bool matchesDate(Date date, double* timeDifference) const override
    {
        const double seconds = date.toUnixTime();
        const double dayStart = seconds - std::fmod(seconds, 86400.0);
        *timeDifference = dayStart + 9 * 3600 - seconds;
        return true;
    }
};

// A predicate proxy token: the value a custom token captured.
class FakeProxyToken final : public platform::Object, public ComVantorel_FerloProxiedValue {
public:
    explicit FakeProxyToken(Value value) : value_(std::move(value)) {}
    QString className() const override { return QStringLiteral("FakeProxyToken"); }
    Value ferloProxiedValue() override { return value_; }
    QString ferloValueChangeKey() const override { return QStringLiteral("ferloattribute:42"); }
    std::shared_ptr<ComVantorel_FerloFileData> ferloBoundFileData() const override { return file.lock(); }
    void setValue(Value value) { value_ = std::move(value); }
    std::weak_ptr<ComVantorel_FerloFileData> file;

private:
    Value value_;
};

class FakeRule final : public platform::Object, public ComVantorel_FerloIdentifiedRule {
public:
    QString className() const override { return QStringLiteral("FakeRule"); }
    QString identifierString() const override { return QStringLiteral("RULE-1"); }
};

class CustomOperatorsTest : public ::testing::Test {
protected:
    void SetUp() override { Operators::registerOperators(); }
    void TearDown() override { ferloSetNow(std::nullopt); }
};

// ---------------------------------------------------------------- registration

TEST_F(CustomOperatorsTest, EverySelectorIsRegisteredAndReachedThroughAComparison)
{
    for (const QString& selector : Operators::selectors())
        EXPECT_TRUE(platform::PredicateOperatorRegistry::isRegistered(selector)) << selector.toStdString();
    EXPECT_EQ(Operators::selectors().size(), 21);

    const auto condition = platform::ComparisonPredicate::makeWithCustomSelector(
        platform::Expression::expressionForKeyPath(QStringLiteral("name")),
        platform::Expression::expressionForConstantValue(str("abc")), QStringLiteral("ferloContainsObject:"));
    EXPECT_TRUE(condition->evaluateWithObject(Dictionary{{QStringLiteral("name"), wrapped("xxABCxx")}}));
    EXPECT_FALSE(condition->evaluateWithObject(Dictionary{{QStringLiteral("name"), wrapped("xxABxCx")}}));

    EXPECT_EQ(thrown([] { perform("ferloNoSuchOperator:", str("a")); }).first,
              platform::Predicate::invalidArgumentException);
}

TEST_F(CustomOperatorsTest, ReceiversThatDoNotAnswerASelectorRaiseInvalidArgument)
{
    const Value alias = ComVantorel_PemmetFileAlias::fileAliasWithPath(QStringLiteral("/tmp"));
    const struct {
        const char* selector;
        Value receiver;
    } cases[] = {
        {"ferloIsEmpty:", measurement(1, days)},
        {"ferloContainsObject:", Value(Array{str("a")})},
        {"ferloContainsObjects:", str("a")},
        {"ferloIsInTheLast:", Value(12)},
        {"ferloIsInTheTop:", str("a")},
        {"ferloDidChange:", str("a")},
        {"isType:", str("a")},
        {"containsText:", str("a")},
        {"passesShellScript:", alias},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrown([&] { perform(c.selector, c.receiver, str("x")); }).first,
                  platform::Predicate::invalidArgumentException)
            << c.selector;
}

// ---------------------------------------------------------------- texts

TEST_F(CustomOperatorsTest, ContainsObjectIgnoresCaseAndUsesTheDescriptionOfOtherArguments)
{
    const struct {
        Value receiver, argument;
        bool expected;
    } cases[] = {
        {str("xxABCxx"), str("abc"), true},
        {wrapped("xxABCxx"), wrapped("aBc"), true},
        {str("a12"), Value(12), true},
        {str("a12"), Value(13), false},
        {str("hello"), str("xyz"), false},
        {str(""), str(""), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(perform("ferloContainsObject:", c.receiver, c.argument), c.expected)
            << c.receiver.description().toStdString() << " / " << c.argument.description().toStdString();
}

TEST_F(CustomOperatorsTest, DomainsComeFromAddressesAndSendersAndIgnoreLetterCase)
{
    const struct {
        const char* text;
        const char* domain; // expected ferloDomain; null for none
        bool isEmail;
    } domains[] = {
        {"https://www.example.com/a?b=1", "www.example.com", false},
        {"Ann Example <ann@mail.shop.net>", "mail.shop.net", true},
        {"ann@mail.shop.net", "mail.shop.net", true},
        {"mailto:ann@shop.net", "shop.net", true},
        {"shop.net", nullptr, false},
        {"", nullptr, false},
    };
    for (const auto& d : domains) {
        const QString text = QString::fromUtf8(d.text);
        EXPECT_EQ(ComVantorel_FerloStringOperators::ferloDomain(text),
                  d.domain ? QString::fromUtf8(d.domain) : QString())
            << d.text;
        EXPECT_EQ(ComVantorel_FerloStringOperators::ferloIsEmail(text), d.isEmail) << d.text;
    }

    const struct {
        Value receiver;
        const char* argument;
        bool expected;
    } cases[] = {
        {str("Ann Example <ann@mail.shop.net>"), "shop.net", true},
        {str("Ann Example <ann@mail.shop.net>"), "hop.net", false},
        {str("Ann Example <ann@mail.shop.net>"), "net", true},
        {str("Ann Example <ann@mail.shop.net>"), "mail.shop.net", true},
        {str("ann@net.shop.net"), "net", true}, // the end counts, not the first occurrence
        {wrapped("https://WWW.Example.COM/x"), "example.com", true},
        {str("ann@MAIL.SHOP.NET"), "Shop.Net", true},
        {str("shop.net"), "shop.net", true}, // no domain: the whole text
        {str("shop.net"), "", false},
        {str("ann@shop.net"), "ann@shop.net", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(perform("ferloContainsDomain:", c.receiver, str(c.argument)), c.expected)
            << c.receiver.description().toStdString() << " / " << c.argument;

    // The list forms, and a text that is no list.
    const Value senders = Array{Value(7), str("Bob <bob@other.org>"), wrapped("ann@Mail.Shop.NET")};
    EXPECT_TRUE(perform("ferloContainsObjectThatContainsDomain:", senders, str("shop.net")));
    EXPECT_FALSE(perform("ferloContainsObjectThatContainsDomain:", senders, str("hop.net")));
    EXPECT_FALSE(perform("ferloContainsObjectThatContainsDomain:", str("ann@shop.net"), str("shop.net")));
}

TEST_F(CustomOperatorsTest, CompletionStringsKeepQuotedRunsAndLongerWords)
{
    const struct {
        const char* text;
        QStringList words;
    } cases[] = {
        {"ab \"new york\" boston", {QStringLiteral("new york"), QStringLiteral("boston")}},
        {"one,two,,three  four", {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                  QStringLiteral("four")}},
        {"\"open quote words", {QStringLiteral("open"), QStringLiteral("quote"), QStringLiteral("words")}},
        {"tag\"quoted run\"after", {QStringLiteral("tag"), QStringLiteral("quoted run"), QStringLiteral("after")}},
        {"dup dup \"\" x", {QStringLiteral("dup"), QStringLiteral("dup")}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComVantorel_FerloStringOperators::ferloCompletionStrings(QString::fromUtf8(c.text)), c.words) << c.text;

    EXPECT_TRUE(ComVantorel_FerloStringOperators::ferloIsCompletionCharacter(U'a'));
    EXPECT_TRUE(ComVantorel_FerloStringOperators::ferloIsCompletionCharacter(U'é'));
    EXPECT_FALSE(ComVantorel_FerloStringOperators::ferloIsCompletionCharacter(U'"'));
    EXPECT_FALSE(ComVantorel_FerloStringOperators::ferloIsCompletionCharacter(U','));
    EXPECT_FALSE(ComVantorel_FerloStringOperators::ferloIsCompletionCharacter(U'\n'));
}

// ---------------------------------------------------------------- emptiness

TEST_F(CustomOperatorsTest, IsEmptyByKindWithTheNullDateRecognisedByIdentity)
{
    const struct {
        const char* what;
        Value receiver;
        bool expected;
    } cases[] = {
        {"empty text", str(""), true},
        {"text", str("a"), false},
        {"wrapped empty text", wrapped(""), true},
        {"shared null date", ComVantorel_FerloDate::ferloNullDate(), true},
        {"null date made for a file", ComVantorel_FerloDate::ferloDateWithDate(std::nullopt), true},
        {"a date at the distant past", wrappedDate(Date::distantPast()), false},
        {"plain date at the distant past", Value(Date::distantPast()), false},
        {"empty list", Value(Array()), true},
        {"list", Value(Array{str("a")}), false},
        {"list wrapper made from none", ComVantorel_FerloArray::ferloArrayWithValue(Value()), true},
        {"number wrapper without a number", number(Value()), true},
        {"number wrapper holding 0", number(Value(0)), false},
        {"plain 0", Value(0), false},
        {"no value", Value(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(perform("ferloIsEmpty:", c.receiver, str("ignored")), c.expected) << c.what;
}

// ---------------------------------------------------------------- lists

TEST_F(CustomOperatorsTest, ListOperatorsWorkOnPlainAndWrappedElements)
{
    const Value tags = ComVantorel_FerloArray::ferloArrayWithStrings({QStringLiteral("Red"), QStringLiteral("Project X"),
                                                                      QStringLiteral("Blue")});
    const struct {
        Value argument;
        bool expected;
    } inclusion[] = {
        {Value(Array()), true},
        {Value(Array{str("Blue"), str("Red")}), true},
        {Value(Array{str("Red"), str("Red")}), true},
        {Value(Array{wrapped("Blue")}), true},
        {ComVantorel_FerloArray::ferloArrayWithStrings({QStringLiteral("Red")}), true},
        {Value(Array{str("Red"), str("Green")}), false},
        {Value(Array{str("red")}), false}, // set inclusion is exact
    };
    for (const auto& c : inclusion)
        EXPECT_EQ(perform("ferloContainsObjects:", tags, c.argument), c.expected) << c.argument.description().toStdString();
    EXPECT_EQ(thrown([&] { perform("ferloContainsObjects:", tags, str("Red")); }).first,
              platform::Predicate::invalidArgumentException);

    EXPECT_TRUE(perform("ferloContainsObjectThatContainsObject:", tags, str("JECT")));
    EXPECT_FALSE(perform("ferloContainsObjectThatContainsObject:", tags, str("Green")));
    EXPECT_TRUE(perform("ferloContainsObjectThatContainsObject:", Value(Array{Value(5), str("a12")}), Value(12)));
    EXPECT_FALSE(perform("ferloContainsObjectThatContainsObject:", Value(Array()), str("")));
}

// ---------------------------------------------------------------- patterns

TEST_F(CustomOperatorsTest, PatternOperatorsUseTheMatchingSeamOnDecomposedNames)
{
    const auto pattern = std::make_shared<NeedlePattern>(QStringLiteral("e\u0301"));
    // A name in precomposed form is matched decomposed, as a name.
    EXPECT_TRUE(perform("ferloMatchesPattern:", wrapped("Caf\u00e9.txt"), pattern));
    EXPECT_EQ(pattern->lastString, QStringLiteral("Cafe\u0301.txt"));
    EXPECT_FALSE(pattern->lastIsContent);
    EXPECT_FALSE(perform("ferloMatchesPattern:", str("Cafe.txt"), pattern));

    // The content form takes the text as it stands.
    EXPECT_FALSE(ComVantorel_FerloStringOperators::ferloMatchesPattern(QStringLiteral("Caf\u00e9"), pattern, true, 0));
    EXPECT_TRUE(pattern->lastIsContent);

    const Value names = Array{Value(3), str("plain"), str("r\u00e9sum\u00e9")};
    EXPECT_TRUE(perform("ferloContainsObjectThatMatchesPattern:", names, pattern));
    EXPECT_TRUE(perform("ferloMatchesPattern:", names, pattern));
    EXPECT_FALSE(perform("ferloContainsObjectThatMatchesPattern:", Value(Array{str("plain")}), pattern));
    EXPECT_FALSE(perform("ferloContainsObjectThatMatchesPattern:", str("r\u00e9sum\u00e9"), pattern));

    // A list of pattern elements is matched as a pattern made of them.
    EXPECT_TRUE(perform("ferloMatchesPattern:", str("Token"), Value(Array{str("token")})));
    EXPECT_FALSE(perform("ferloMatchesPattern:", str("a"), Value(Array{str("token")})));
    EXPECT_EQ(thrown([] { perform("ferloMatchesPattern:", str("a"), Value(3)); }).first,
              ComVantorel_FerloFileData::ruleEvaluationException);
}

// ---------------------------------------------------------------- relative dates

TEST_F(CustomOperatorsTest, InTheLastAndNextCountSecondsWithBothEndsIncluded)
{
    const Date now = utc(2024, 6, 12, 12);
    platform::ManualClock clock(now);
    platform::ScopedClock scoped(clock);
    const struct {
        const char* selector;
        Value receiver;
        Value amount;
        bool expected;
    } cases[] = {
        {"ferloIsInTheLast:", wrappedDate(now.addingTimeInterval(-600)), Value(3600), true},
        {"ferloIsInTheLast:", wrappedDate(now.addingTimeInterval(600)), Value(3600), false},
        {"ferloIsInTheLast:", Value(now.addingTimeInterval(-3600)), Value(3600), true},
        {"ferloIsInTheLast:", Value(now.addingTimeInterval(-3601)), Value(3600), false},
        {"ferloIsInTheLast:", Value(now), Value(0), true},
        {"ferloIsInTheLast:", wrappedDate(now.addingTimeInterval(-600)), str("3600 s"), true},
        {"ferloIsInTheLast:", wrappedDate(now.addingTimeInterval(-600)), Value(3600.9), true},
        {"ferloIsInTheLast:", ComVantorel_FerloDate::ferloNullDate(), Value(3600), false},
        {"ferloIsInTheNext:", wrappedDate(now.addingTimeInterval(600)), Value(3600), true},
        {"ferloIsInTheNext:", wrappedDate(now.addingTimeInterval(3600)), Value(3600), true},
        {"ferloIsInTheNext:", wrappedDate(now.addingTimeInterval(-1)), Value(3600), false},
        {"ferloIsInTheNext:", wrappedDate(now.addingTimeInterval(3601)), Value(3600), false},
        {"ferloIsInTheLast:", str("2024-06-12"), Value(3600), false},
        {"ferloIsInTheNext:", wrapped("tomorrow"), Value(3600), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(perform(c.selector, c.receiver, c.amount), c.expected)
            << c.selector << " " << c.receiver.description().toStdString() << " " << c.amount.description().toStdString();
}

TEST_F(CustomOperatorsTest, CalendarAmountsFollowTheUserCalendarAcrossSummerTime)
{
    CalendarScope calendar("Europe/Berlin", "de_DE");
    // Summer time began at 02:00 on 31 March 2024: that day has 23 hours.
    const Date now = wallClock("Europe/Berlin", 2024, 3, 31, 12);
    platform::ManualClock clock(now);
    platform::ScopedClock scoped(clock);
    const Date sameTimeYesterday = wallClock("Europe/Berlin", 2024, 3, 30, 12);
    ASSERT_EQ(now.timeIntervalSince(sameTimeYesterday), 23 * 3600.0);

    const struct {
        const char* selector;
        Date date;
        Value amount;
        bool expected;
    } cases[] = {
        // One calendar day back is 23 hours here, not 86,400 s.
        {"ferloIsInTheLast:", sameTimeYesterday, measurement(1, days), true},
        {"ferloIsInTheLast:", sameTimeYesterday.addingTimeInterval(-1), measurement(1, days), false},
        {"ferloIsInTheLast:", now.addingTimeInterval(-23.5 * 3600), measurement(1, days), false},
        {"ferloIsInTheLast:", now.addingTimeInterval(-23.5 * 3600), Value(86400), true},
        // Hours are elapsed time.
        {"ferloIsInTheLast:", now.addingTimeInterval(-2 * 3600), measurement(2, hours), true},
        {"ferloIsInTheLast:", now.addingTimeInterval(-2 * 3600 - 1), measurement(2, hours), false},
        // One month after 31 March is the end of April; one month before is 29 February.
        {"ferloIsInTheNext:", wallClock("Europe/Berlin", 2024, 4, 30, 12), measurement(1, months), true},
        {"ferloIsInTheNext:", wallClock("Europe/Berlin", 2024, 4, 30, 12, 0, 1), measurement(1, months), false},
        {"ferloIsInTheLast:", wallClock("Europe/Berlin", 2024, 2, 29, 12), measurement(1, months), true},
        {"ferloIsInTheLast:", wallClock("Europe/Berlin", 2024, 2, 29, 11, 59), measurement(1, months), false},
        // A day and a half: one day and twelve hours.
        {"ferloIsInTheNext:", wallClock("Europe/Berlin", 2024, 4, 2, 0), measurement(1.5, days), true},
        {"ferloIsInTheNext:", wallClock("Europe/Berlin", 2024, 4, 2, 0, 0, 1), measurement(1.5, days), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(perform(c.selector, wrappedDate(c.date), c.amount), c.expected)
            << c.selector << " " << c.date.description().toStdString() << " " << c.amount.description().toStdString();
}

TEST_F(CustomOperatorsTest, ASetNowTakesThePlaceOfTheClock)
{
    platform::ManualClock clock(utc(2024, 6, 12, 12));
    platform::ScopedClock scoped(clock);
    const Value lastYear = wrappedDate(utc(2023, 6, 12, 11, 50));
    EXPECT_FALSE(perform("ferloIsInTheLast:", lastYear, Value(3600)));
    ferloSetNow(utc(2023, 6, 12, 12));
    EXPECT_EQ(ferloNow(), utc(2023, 6, 12, 12));
    EXPECT_TRUE(perform("ferloIsInTheLast:", lastYear, Value(3600)));
    ferloSetNow(std::nullopt);
    EXPECT_EQ(ferloNow(), utc(2024, 6, 12, 12));
}

// ---------------------------------------------------------------- period markers

TEST_F(CustomOperatorsTest, PeriodMarkersAreDistinctConstantsAnsweredByTheFileData)
{
    const Marker::MarkerPtr markers[] = {Marker::ferloTodayDate(), Marker::ferloThisWeekDate(),
                                         Marker::ferloThisMonthDate(), Marker::ferloThisQuarterDate(),
                                         Marker::ferloThisYearDate()};
    const char* keyPaths[] = {"today", "thisWeek", "thisMonth", "thisQuarter", "thisYear"};
    const char* texts[] = {"today", "this week", "this month", "this quarter", "this year"};
    const unsigned long units[] = {16, 8192, 8, 2048, 4};
    QTemporaryDir dir;
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(dir.path());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(markers[i]->text(), QString::fromLatin1(texts[i]));
        EXPECT_EQ(static_cast<unsigned long>(markers[i]->unit()), units[i]);
        EXPECT_EQ(Marker::markerForKeyPath(QString::fromLatin1(keyPaths[i])), markers[i]);
        EXPECT_EQ(file->valueForKeyPath(QString::fromLatin1(keyPaths[i])).toObject(), markers[i]);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(markers[i], markers[j]);
    }
    // Recognised by identity: the text "today" is no period.
    EXPECT_EQ(Marker::markerInValue(str("today")), nullptr);
    EXPECT_EQ(ComVantorel_FerloDate::ferloDateWithDate(Date(0.0))->compare(str("today")), std::nullopt);
}

TEST_F(CustomOperatorsTest, PeriodBoundariesInAFixedZoneAndLocale)
{
    // Summer time ended at 03:00 on 27 October 2024: that day has 25 hours.
    const char* zone = "Europe/Berlin";
    const Date now = wallClock(zone, 2024, 10, 27, 12);
    platform::ManualClock clock(now);
    platform::ScopedClock scoped(clock);

    const struct {
        const char* locale;
        Marker::MarkerPtr marker;
        Date date;
        int expected;
    } cases[] = {
        {"en_US", Marker::ferloTodayDate(), wallClock(zone, 2024, 10, 27, 0), 0},
        {"en_US", Marker::ferloTodayDate(), wallClock(zone, 2024, 10, 27, 23, 59), 0},
        {"en_US", Marker::ferloTodayDate(), wallClock(zone, 2024, 10, 28, 0), 1},
        {"en_US", Marker::ferloTodayDate(), wallClock(zone, 2024, 10, 26, 23, 59), -1},
        // The week begins on Sunday in the United States, on Monday in Germany.
        {"en_US", Marker::ferloThisWeekDate(), wallClock(zone, 2024, 10, 27, 0), 0},
        {"en_US", Marker::ferloThisWeekDate(), wallClock(zone, 2024, 10, 26, 23, 59, 59), -1},
        {"en_US", Marker::ferloThisWeekDate(), wallClock(zone, 2024, 11, 2, 23, 59), 0},
        {"en_US", Marker::ferloThisWeekDate(), wallClock(zone, 2024, 11, 3, 0), 1},
        {"de_DE", Marker::ferloThisWeekDate(), wallClock(zone, 2024, 10, 21, 0), 0},
        {"de_DE", Marker::ferloThisWeekDate(), wallClock(zone, 2024, 10, 20, 23, 59), -1},
        {"de_DE", Marker::ferloThisWeekDate(), wallClock(zone, 2024, 10, 28, 0), 1},
        {"de_DE", Marker::ferloThisMonthDate(), wallClock(zone, 2024, 10, 1, 0), 0},
        {"de_DE", Marker::ferloThisMonthDate(), wallClock(zone, 2024, 9, 30, 23, 59), -1},
        {"de_DE", Marker::ferloThisMonthDate(), wallClock(zone, 2024, 11, 1, 0), 1},
        {"de_DE", Marker::ferloThisQuarterDate(), wallClock(zone, 2024, 10, 1, 0), 0},
        {"de_DE", Marker::ferloThisQuarterDate(), wallClock(zone, 2024, 12, 31, 23, 59), 0},
        {"de_DE", Marker::ferloThisQuarterDate(), wallClock(zone, 2024, 9, 30, 23, 59), -1},
        {"de_DE", Marker::ferloThisQuarterDate(), wallClock(zone, 2025, 1, 1, 0), 1},
        {"de_DE", Marker::ferloThisYearDate(), wallClock(zone, 2024, 1, 1, 0), 0},
        {"de_DE", Marker::ferloThisYearDate(), wallClock(zone, 2023, 12, 31, 23, 59), -1},
        {"de_DE", Marker::ferloThisYearDate(), wallClock(zone, 2025, 1, 1, 0), 1},
    };
    for (const auto& c : cases) {
        CalendarScope calendar(zone, c.locale);
        EXPECT_EQ(ComVantorel_FerloDate::ferloDateWithDate(c.date)->compare(c.marker), c.expected)
            << c.locale << " " << c.marker->text().toStdString() << " " << c.date.description().toStdString();
    }

    CalendarScope calendar(zone, "de_DE");
    const std::optional<Calendar::Range> today = Marker::ferloTodayDate()->currentRange();
    ASSERT_TRUE(today);
    EXPECT_EQ(today->start, wallClock(zone, 2024, 10, 27, 0));
    EXPECT_EQ(today->length, 25 * 3600.0);
}

TEST_F(CustomOperatorsTest, ADayThatBeginsAfterASkippedMidnightStartsAtItsFirstMoment)
{
    // In São Paulo, summer time began at midnight on 4 November 2018: the
    // clocks went from 23:59:59 to 01:00.
    CalendarScope calendar("America/Sao_Paulo", "pt_BR");
    const std::optional<Calendar::Range> day = Calendar::rangeOfUnit(Calendar::Unit::day, utc(2018, 11, 4, 15));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->start, utc(2018, 11, 4, 3)); // 01:00 local
    EXPECT_EQ(day->length, 23 * 3600.0);
    EXPECT_FALSE(Calendar::rangeOfUnit(Calendar::Unit::day, Date::never()));
    EXPECT_FALSE(Calendar::rangeOfUnit(Calendar::Unit::day, Date::distantPast()));
}

// A period once worked out serves every date inside it, and only while the
// calendar is the same: another zone places the same moment in another day.
TEST_F(CustomOperatorsTest, APeriodWorkedOutOnceServesItsDatesUntilTheCalendarChanges)
{
    using Unit = Calendar::Unit;
    std::optional<Calendar::Range> berlinDay;
    {
        CalendarScope calendar("Europe/Berlin", "de_DE");
        berlinDay = Calendar::rangeOfUnit(Unit::day, wallClock("Europe/Berlin", 2024, 5, 15, 9));
        ASSERT_TRUE(berlinDay);
        EXPECT_EQ(berlinDay->start, wallClock("Europe/Berlin", 2024, 5, 15, 0));
        const auto later = Calendar::rangeOfUnit(Unit::day, wallClock("Europe/Berlin", 2024, 5, 15, 23, 59, 59));
        ASSERT_TRUE(later);
        EXPECT_EQ(later->start, berlinDay->start);
        const auto nextDay = Calendar::rangeOfUnit(Unit::day, berlinDay->end());
        ASSERT_TRUE(nextDay);
        EXPECT_EQ(nextDay->start, berlinDay->end());
        const auto before = Calendar::rangeOfUnit(Unit::day, berlinDay->start.addingTimeInterval(-1));
        ASSERT_TRUE(before);
        EXPECT_EQ(before->end(), berlinDay->start);
        // Each unit keeps its own.
        const auto year = Calendar::rangeOfUnit(Unit::year, wallClock("Europe/Berlin", 2024, 5, 15, 9));
        ASSERT_TRUE(year);
        EXPECT_EQ(year->start, wallClock("Europe/Berlin", 2024, 1, 1, 0));
    }
    CalendarScope calendar("Asia/Tokyo", "de_DE");
    // 23:30 in Berlin is already the next day in Tokyo.
    const auto tokyoDay = Calendar::rangeOfUnit(Unit::day, wallClock("Europe/Berlin", 2024, 5, 15, 23, 30));
    ASSERT_TRUE(tokyoDay);
    EXPECT_EQ(tokyoDay->start, wallClock("Asia/Tokyo", 2024, 5, 16, 0));
}

// Within a pass the calendar takes the defaults as its first call found
// them; outside one, and in the next pass, a new zone counts at once.
TEST_F(CustomOperatorsTest, APassChecksTheCalendarsDefaultsAtItsFirstCall)
{
    using Unit = Calendar::Unit;
    const Date lateInBerlin = wallClock("Europe/Berlin", 2024, 5, 15, 23, 30);
    const auto dayStart = [&] { return Calendar::rangeOfUnit(Unit::day, lateInBerlin).value_or(Calendar::Range{}).start; };
    const Date berlinDay = wallClock("Europe/Berlin", 2024, 5, 15, 0);
    const Date tokyoDay = wallClock("Asia/Tokyo", 2024, 5, 16, 0);

    auto berlin = std::make_unique<CalendarScope>("Europe/Berlin", "de_DE");
    EXPECT_EQ(dayStart(), berlinDay);
    {
        // The zone changed before the pass: its first call sees it.
        berlin.reset();
        CalendarScope tokyo("Asia/Tokyo", "de_DE");
        const Calendar::SteadyDefaults pass;
        EXPECT_EQ(dayStart(), tokyoDay);
        {
            CalendarScope berlinAgain("Europe/Berlin", "de_DE");
            const Calendar::SteadyDefaults nested;
            EXPECT_EQ(dayStart(), tokyoDay);
        }
        EXPECT_EQ(dayStart(), tokyoDay);
    }
    CalendarScope berlinAfter("Europe/Berlin", "de_DE");
    EXPECT_EQ(dayStart(), berlinDay);
    const Calendar::SteadyDefaults nextPass;
    EXPECT_EQ(dayStart(), berlinDay);
}

TEST_F(CustomOperatorsTest, PlatformComparisonsCompareDatesWithPeriods)
{
    CalendarScope calendar("Europe/Berlin", "en_US");
    platform::ManualClock clock(wallClock("Europe/Berlin", 2024, 5, 15, 9));
    platform::ScopedClock scoped(clock);
    using Cmp = platform::ComparisonPredicate;
    const auto compare = [](Cmp::OperatorType type, const char* left, const char* right) {
        return Cmp::make(platform::Expression::expressionForKeyPath(QString::fromLatin1(left)),
                         platform::Expression::expressionForKeyPath(QString::fromLatin1(right)), Cmp::Direct, type, 0);
    };
    const Dictionary object{{QStringLiteral("wrapped"), wrappedDate(wallClock("Europe/Berlin", 2024, 5, 15, 23))},
                            {QStringLiteral("plain"), Value(wallClock("Europe/Berlin", 2024, 5, 14, 23))},
                            {QStringLiteral("today"), Value(Marker::ferloTodayDate())}};
    EXPECT_TRUE(compare(Cmp::EqualTo, "wrapped", "today")->evaluateWithObject(object));
    EXPECT_FALSE(compare(Cmp::LessThan, "wrapped", "today")->evaluateWithObject(object));
    // A plain date on the left: the marker on the right answers.
    EXPECT_TRUE(compare(Cmp::LessThan, "plain", "today")->evaluateWithObject(object));
    EXPECT_FALSE(compare(Cmp::EqualTo, "plain", "today")->evaluateWithObject(object));
}

TEST_F(CustomOperatorsTest, APeriodTheCalendarCannotGiveIsLoggedAndMatchesNothing)
{
    LogCapture log;
    ferloSetNow(Date::never());
    EXPECT_EQ(ComVantorel_FerloDate::ferloDateWithDate(Date(0.0))->compare(Marker::ferloThisMonthDate()), std::nullopt);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Warning: failed to calculate date range for unit: 8.")))
        << log.text().toStdString();
}

// ---------------------------------------------------------------- recurrences

TEST_F(CustomOperatorsTest, RecurrenceTestsOnDatesAroundTheTimeOfDay)
{
    const auto nine = std::make_shared<NineOClock>();
    const struct {
        Date date;
        bool matches, before, after;
    } cases[] = {
        {utc(2024, 5, 1, 9, 0, 0), true, false, false},
        {utc(2024, 5, 1, 9, 4, 59), true, false, true},
        {utc(2024, 5, 1, 8, 59), false, true, false},
        {utc(2024, 5, 1, 9, 5, 0), false, false, true},
    };
    for (const auto& c : cases) {
        const Value date = wrappedDate(c.date);
        EXPECT_EQ(perform("matchesRecurrence:", date, nine), c.matches) << c.date.description().toStdString();
        EXPECT_EQ(perform("isBeforeRecurrence:", date, nine), c.before) << c.date.description().toStdString();
        EXPECT_EQ(perform("isAfterRecurrence:", date, nine), c.after) << c.date.description().toStdString();
    }
    EXPECT_FALSE(perform("matchesRecurrence:", wrappedDate(utc(2024, 5, 1, 9)), str("every day at 9")));
}

// ---------------------------------------------------------------- change test

class ChangeTest : public CustomOperatorsTest {
protected:
    void SetUp() override
    {
        CustomOperatorsTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        file = ComVantorel_FerloFileData::fileDataWithPath(dir.filePath(QStringLiteral("a.txt")));
        file->setFerloAttributes(record);
        file->setExecutionContext(context);
    }

    Dictionary cache() const
    {
        return record.value(Keys::valueCache).toDictionary().value(QStringLiteral("RULE-1")).toDictionary();
    }
    Dictionary updated() const { return record.value(Keys::updatedCachedValues).toDictionary(); }

    using Keys = ComVantorel_FerloFileData::RecordKeys;
    using ContextKeys = ComVantorel_FerloFileData::ContextKeys;
    QTemporaryDir dir;
    Dictionary record;
    Dictionary context{{ContextKeys::currentRule, Value(std::make_shared<FakeRule>())}};
    std::shared_ptr<ComVantorel_FerloFileData> file;
};

TEST_F(ChangeTest, EachWrapperRemembersItsPlainValueUnderItsKey)
{
    using Wrap = std::function<Value(ComVantorel_FerloFileData&, const QString& key)>;
    const struct {
        const char* key;
        Wrap first, same, other;
        Value storedFirst, storedOther;
    } cases[] = {
        {"name", [](auto& f, auto& k) { return f._wrapString(QStringLiteral("one"), k); },
         [](auto& f, auto& k) { return f._wrapString(QStringLiteral("one"), k); },
         [](auto& f, auto& k) { return f._wrapString(QStringLiteral("two"), k); }, str("one"), str("two")},
        {"dateModified", [](auto& f, auto& k) { return f._wrapDate(Date(100.0), k); },
         [](auto& f, auto& k) { return f._wrapDate(Date(100.0), k); },
         [](auto& f, auto& k) { return f._wrapDate(Date(200.0), k); }, Value(Date(100.0)), Value(Date(200.0))},
        {"tags", [](auto& f, auto& k) { return f._wrapArray(QStringList{QStringLiteral("a"), QStringLiteral("b")}, k); },
         [](auto& f, auto& k) { return f._wrapArray(QStringList{QStringLiteral("a"), QStringLiteral("b")}, k); },
         [](auto& f, auto& k) { return f._wrapArray(QStringList{QStringLiteral("a")}, k); },
         Value(Array{str("a"), str("b")}), Value(Array{str("a")})},
        {"pageCount", [](auto& f, auto& k) { return f._wrapNumber(Value(5), k); },
         [](auto& f, auto& k) { return f._wrapNumber(Value(5.0), k); },
         [](auto& f, auto& k) { return f._wrapNumber(Value(6), k); }, Value(5), Value(6)},
        {"subitemCount", [](auto& f, auto& k) { return f._wrapNumber(Value(), k); },
         [](auto& f, auto& k) { return f._wrapNumber(Value(), k); },
         [](auto& f, auto& k) { return f._wrapNumber(Value(3), k); }, Value(), Value(3)},
    };
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        context.remove(ContextKeys::isDirty);
        // The first look is never a change; it is stored and the database must be saved.
        EXPECT_FALSE(perform("ferloDidChange:", c.first(*file, key))) << c.key;
        EXPECT_TRUE(context.value(ContextKeys::isDirty).toBool()) << c.key;
        EXPECT_TRUE(cache().contains(key)) << c.key;
        EXPECT_EQ(cache().value(key), c.storedFirst) << c.key;
        EXPECT_FALSE(perform("ferloDidChange:", c.same(*file, key))) << c.key;
        // A different value is a change; it waits in "UpdatedCachedValues".
        EXPECT_TRUE(perform("ferloDidChange:", c.other(*file, key))) << c.key;
        EXPECT_EQ(updated().value(key), c.storedOther) << c.key;
        EXPECT_EQ(cache().value(key), c.storedFirst) << c.key;
    }
}

TEST_F(ChangeTest, WithoutAFileOrARuleNothingCanChange)
{
    EXPECT_FALSE(perform("ferloDidChange:", wrapped("loose")));
    context.remove(ContextKeys::currentRule);
    EXPECT_FALSE(perform("ferloDidChange:", file->_wrapString(QStringLiteral("one"), QStringLiteral("name"))));
    EXPECT_FALSE(perform("ferloDidChange:", file->_wrapString(QStringLiteral("two"), QStringLiteral("name"))));
}

// ---------------------------------------------------------------- proxy tokens

TEST_F(ChangeTest, AProxyTokenAnswersThroughItsValueAndChecksItsKind)
{
    const auto text = std::make_shared<FakeProxyToken>(wrapped("Invoice"));
    EXPECT_TRUE(perform("ferloContainsObject:", text, str("voice")));
    EXPECT_TRUE(perform("ferloMatchesPattern:", text, std::make_shared<NeedlePattern>(QStringLiteral("Inv"))));
    EXPECT_FALSE(perform("ferloIsEmpty:", text));
    const auto [name, reason] = thrown([&] { perform("ferloIsInTheLast:", text, Value(3600)); });
    EXPECT_EQ(name, ComVantorel_FerloFileData::ruleEvaluationException);
    EXPECT_EQ(reason, QStringLiteral("Unexpected value type in ferloIsInTheLast:: Invoice"));

    const auto date = std::make_shared<FakeProxyToken>(ComVantorel_FerloDate::ferloNullDate());
    EXPECT_TRUE(perform("ferloIsEmpty:", date));
    EXPECT_FALSE(perform("ferloIsInTheTop:", date, Value(5)));
    EXPECT_EQ(thrown([&] { perform("ferloContainsDomain:", date, str("net")); }).first,
              ComVantorel_FerloFileData::ruleEvaluationException);
    EXPECT_EQ(thrown([&] { perform("ferloIsInTheTop:", text, Value(5)); }).first,
              ComVantorel_FerloFileData::ruleEvaluationException);

    // The change test keeps the history under the token's key for the bound file.
    text->file = file;
    EXPECT_FALSE(perform("ferloDidChange:", text));
    EXPECT_EQ(cache().value(QStringLiteral("ferloattribute:42")), str("Invoice"));
    text->setValue(wrapped("Receipt"));
    EXPECT_TRUE(perform("ferloDidChange:", text));
    EXPECT_EQ(updated().value(QStringLiteral("ferloattribute:42")), str("Receipt"));
}

// ---------------------------------------------------------------- mends

TEST_F(CustomOperatorsTest, ANumberWrapperWithoutANumberMatchesNoComparison)
{
    using Cmp = platform::ComparisonPredicate;
    const Dictionary missing{{QStringLiteral("pages"), number(Value())}};
    const Dictionary five{{QStringLiteral("pages"), number(Value(5))}};
    const struct {
        Cmp::OperatorType type;
        Value right;
        bool withFive;
    } cases[] = {
        {Cmp::LessThan, Value(5), false},          {Cmp::LessThanOrEqualTo, Value(5), true},
        {Cmp::GreaterThan, Value(5), false},       {Cmp::GreaterThanOrEqualTo, Value(5), true},
        {Cmp::EqualTo, Value(5), true},            {Cmp::NotEqualTo, Value(5), false},
        {Cmp::NotEqualTo, Value(6), true},         {Cmp::Between, Value(Array{Value(1), Value(9)}), true},
    };
    for (const auto& c : cases) {
        const auto condition = Cmp::make(platform::Expression::expressionForKeyPath(QStringLiteral("pages")),
                                         platform::Expression::expressionForConstantValue(c.right), Cmp::Direct,
                                         c.type, 0);
        EXPECT_FALSE(condition->evaluateWithObject(missing)) << condition->predicateFormat().toStdString();
        EXPECT_EQ(condition->evaluateWithObject(five), c.withFive) << condition->predicateFormat().toStdString();
    }
    EXPECT_TRUE(perform("ferloIsEmpty:", missing.value(QStringLiteral("pages"))));
}

class TextSearchTest : public FileTreeFixture {};

TEST_F(TextSearchTest, TheTextSearchFoldsCaseAndAccentsOnBothSides)
{
    Operators::registerOperators();
    const QString path = work + QStringLiteral("/cv.txt");
    ASSERT_TRUE(writeFile(path, QStringLiteral("Mein Résumé, Hauptstraße 5\n").toUtf8()));
    // The proxy links to its file data weakly: the file data must outlive it.
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(path);
    const Value text = file->valueForKey(QStringLiteral("textContent"));
    const struct {
        const char* searched;
        bool expected;
    } cases[] = {
        {"resume", true},       {"RÉSUMÉ", true},     {"re\xCC\x81sume\xCC\x81", true}, // decomposed
        {"hauptstrasse", true}, {"HAUPTSTRASSE", true}, {"sume", false}, // not at a word start
        {"lebenslauf", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(perform("containsText:", text, str(c.searched)), c.expected) << c.searched;
}

// ---------------------------------------------------------------- texts of values

TEST_F(CustomOperatorsTest, DisplayAndSearchTextsOfValues)
{
    CalendarScope calendar("Europe/Berlin", "en_US");
    const Date date = wallClock("Europe/Berlin", 2024, 3, 5, 14, 5);
    const QString shown = ComVantorel_FerloValueText::ferloDisplayValue(Value(date));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Mar 5, 2024"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("2:05"))) << shown.toStdString();
    EXPECT_EQ(ComVantorel_FerloDate::ferloDateWithDate(date)->ferloDisplayValue(), shown);
    EXPECT_EQ(ComVantorel_FerloValueText::ferloDisplayValue(ComVantorel_FerloDate::ferloNullDate()), QString());

    const Value list = Array{str("a b"), Value(12), Value(1.5)};
    EXPECT_EQ(ComVantorel_FerloValueText::ferloDisplayValue(list), QStringLiteral("a b, 12, 1.5"));
    EXPECT_EQ(ComVantorel_FerloValueText::ferloSearchText(list), QStringLiteral("a b 12 1.5"));
    EXPECT_EQ(ComVantorel_FerloValueText::ferloSearchText(ComVantorel_FerloArray::ferloArrayWithValue(list)),
              QStringLiteral("a b 12 1.5"));
    EXPECT_EQ(ComVantorel_FerloValueText::ferloSearchText(Value(42)), QStringLiteral("42"));
    EXPECT_EQ(ComVantorel_FerloValueText::ferloSearchText(Value(date)), shown);
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("tidy.sh"));
    ASSERT_TRUE(SystemInfoFixture::writeFile(script, "#!/bin/sh\n"));
    EXPECT_EQ(ComVantorel_FerloValueText::ferloSearchText(ComVantorel_PemmetFileAlias::fileAliasWithPath(script)),
              QStringLiteral("tidy.sh"));
}

} // namespace
