/*
 * Turns arrays of date tokens and literal strings into text and compares it with fixed results in
 * several locales. Rendering goes through render() to the format class, and a ScopedZone must be
 * alive while sample() runs and while the pattern renders, because the zone decides the instant
 * and the locale decides the words. Other tests look at the tokens themselves: the forms they
 * offer, their signatures, the copies behind the default pattern and what survives an archive
 * round trip.
 */
#include "model/tokens/DateFormatToken.h"

#include "model/tokens/Registration.h"
#include "tests/model/engine/ScopedZone.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

using platform::Array;
using platform::Value;
using DateToken = ComVantorel_FerloDateFormatToken;

namespace {

// Tuesday 5 March 2024, 13:07:09.250 in the zone in force.
platform::Date sample()
{
    // QDateTime takes the date and time as local, so the instant depends on the zone set at the
    // call. Dividing in floating point keeps the .250; whole seconds would make the millisecond
    // row fail.
    return platform::Date::fromUnixTime(
        static_cast<double>(QDateTime(QDate(2024, 3, 5), QTime(13, 7, 9, 250)).toMSecsSinceEpoch()) / 1000.0);
}

// Each call must give a token of its own, since the setters change it in place and tests compare
// two forms of one name side by side.
std::shared_ptr<DateToken> part(const char* name, quint64 count, bool alternate = false)
{
    auto token = DateToken::tokenWithName(QLatin1String(name));
    token->setDigitCount(count);
    token->setUsesAlternateFormatString(alternate);
    return token;
}

QString render(const Array& parts, platform::Date date)
{
    return DateToken::formatClass().formattedStringFromTokens(parts, date, 0);
}

// One row holds a form and its UTF-8 text per locale. The count is how often the pattern letter is
// repeated, so month with 3 is MMM.
struct LetterCase {
    const char* name;
    quint64 count;
    bool alternate;
    const char* en;
    const char* de;
    const char* fr;
};

} // namespace

TEST(DateFormatTokenTest, EveryLetterInThreeLocales)
{
    // In leap year 2024 the 5th of March is day 31 + 29 + 5 = 65, padded to 065 by three letters.
    // Hour 13 becomes 13 - 12 = 1 unless the alternate flag selects the 24-hour clock. Berlin is
    // still on winter time, hence +0100. Day 65 lies in week 10 whether weeks start on Sunday or
    // Monday.
    const LetterCase cases[] = {
        {"dayOfWeek", 3, false, "Tue", "Di.", "mar."},
        {"dayOfWeek", 4, false, "Tuesday", "Dienstag", "mardi"},
        {"month", 1, false, "3", "3", "3"},
        {"month", 2, false, "03", "03", "03"},
        {"month", 3, false, "Mar", "März", "mars"},
        {"month", 4, false, "March", "März", "mars"},
        {"dayOfMonth", 1, false, "5", "5", "5"},
        {"dayOfMonth", 2, false, "05", "05", "05"},
        {"year", 2, false, "24", "24", "24"},
        {"year", 4, false, "2024", "2024", "2024"},
        {"dayOfYear", 1, false, "65", "65", "65"},
        {"dayOfYear", 3, false, "065", "065", "065"},
        {"weekOfYear", 2, false, "10", "10", "10"},
        {"am/pm", 2, false, "PM", "PM", "PM"},
        {"hour", 1, false, "1", "1", "1"},
        {"hour", 2, false, "01", "01", "01"},
        {"hour", 1, true, "13", "13", "13"},
        {"hour", 2, true, "13", "13", "13"},
        {"minute", 1, false, "7", "7", "7"},
        {"minute", 2, false, "07", "07", "07"},
        {"second", 2, false, "09", "09", "09"},
        {"millisecond", 3, false, "250", "250", "250"},
        {"timezone", 3, false, "+0100", "+0100", "+0100"},
        {"quarter", 1, false, "1", "1", "1"},
        {"quarter", 2, false, "01", "01", "01"},
        {"quarter", 3, false, "Q1", "Q1", "T1"},
        {"quarter", 4, false, "1st quarter", "1. Quartal", "1er trimestre"},
    };
    const char* locales[] = {"en_US", "de_DE", "fr_FR"};
    for (int l = 0; l < 3; ++l) {
        ferlotest::ScopedZone zone("Europe/Berlin", locales[l]);
        for (const LetterCase& c : cases) {
            // The index picks the column, so locales[] must keep the order en, de, fr.
            const char* expected = l == 0 ? c.en : l == 1 ? c.de : c.fr;
            EXPECT_EQ(render(Array{part(c.name, c.count, c.alternate)}, sample()), QString::fromUtf8(expected))
                << locales[l] << " " << c.name << " " << c.count;
        }
    }
}

TEST(DateFormatTokenTest, PatternsLiteralsAndDefaults)
{
    ferlotest::ScopedZone zone("Europe/Berlin", "en_US");
    EXPECT_EQ(render(Array(), sample()), QStringLiteral("2024-03-05"));
    EXPECT_EQ(render(DateToken::defaultDateFormatTokens(), sample()), QStringLiteral("2024-03-05"));
    const Array dotted{part("dayOfMonth", 2), QStringLiteral("."), part("month", 2), QStringLiteral("."),
                       part("year", 4)};
    EXPECT_EQ(render(dotted, sample()), QStringLiteral("05.03.2024"));
    // The apostrophe opens quoted text in a date pattern, and c and k are pattern letters, so
    // literals must be escaped to come out unchanged. The null string adds nothing.
    EXPECT_EQ(render(Array{part("hour", 1), QStringLiteral(" o'clock"), QString(), QStringLiteral("'")}, sample()),
              QStringLiteral("1 o'clock'"));
    // Two literals in a row need care: quoted one by one they would read 'a''b', where the doubled
    // apostrophe stands for a real one and gives a'b.
    EXPECT_EQ(render(Array{QStringLiteral("a"), QStringLiteral("b"), part("year", 4), QStringLiteral("c")}, sample()),
              QStringLiteral("ab2024c"));
    // The week of the month is always written with one letter.
    EXPECT_EQ(part("weekOfMonth", 3)->formatString(), QStringLiteral("W"));
    // Weeks start on Sunday in en_US. 1 March 2024 is a Friday, so week 1 ends on the 2nd and the
    // 5th falls in week 2.
    EXPECT_EQ(render(Array{part("weekOfMonth", 3)}, sample()), QStringLiteral("2"));
    EXPECT_EQ(part("hour", 2, true)->formatString(), QStringLiteral("HH"));
    // A value that is no date renders nothing.
    EXPECT_EQ(DateToken::formatClass().formattedStringFromTokens(Array(), QStringLiteral("x"), 0), QString());
}

// The date pattern editor changes the forms of the tokens it shows in place:
// a date token edited from the default pattern must not change the default
// pattern of the next one.
TEST(DateFormatTokenTest, DefaultTokensAreOwnCopiesOnEveryCall)
{
    const Array a = DateToken::defaultDateFormatTokens();
    const Array b = DateToken::defaultDateFormatTokens();
    // A new array around shared tokens would not be enough: setDigitCount() on one caller's year
    // would still reach the next caller.
    EXPECT_FALSE(a.isSameObject(b));
    ASSERT_EQ(a.count(), b.count());
    for (qsizetype i = 0; i < a.count(); ++i) {
        if (a.at(i).toObject()) {
            EXPECT_NE(a.at(i).toObject(), b.at(i).toObject()) << i;
        }
    }
    const auto year = a.at(0).as<DateToken>();
    ASSERT_TRUE(year);
    year->setDigitCount(2);
    EXPECT_EQ(render(DateToken::defaultDateFormatTokens(), sample()), QStringLiteral("2024-03-05"));
    EXPECT_EQ(render(a, sample()), QStringLiteral("24-03-05"));
}

// German and French short names can end in a stop of their own, and the pattern adds one as a
// literal. The two must merge: "févr." and "." give 06.févr.2024. The English "Feb" has none, so
// there the literal's stop has to stay.
TEST(DateFormatTokenTest, AbbreviationsWithAStopAreNotDoubled)
{
    const platform::Date february
        = platform::Date::fromUnixTime(static_cast<double>(QDateTime(QDate(2024, 2, 6), QTime(9, 0)).toSecsSinceEpoch()));
    const Array pattern{part("dayOfMonth", 2), QStringLiteral("."), part("month", 3), QStringLiteral("."),
                        part("year", 4)};
    const Array weekday{part("dayOfWeek", 3), QStringLiteral(". "), part("dayOfMonth", 1)};
    const struct {
        const char* locale;
        const char* date;
        const char* day;
    } cases[] = {{"en_US", "06.Feb.2024", "Tue. 6"}, {"de_DE", "06.Feb.2024", "Di. 6"}, {"fr_FR", "06.févr.2024", "mar. 6"}};
    for (const auto& c : cases) {
        ferlotest::ScopedZone zone("Europe/Berlin", c.locale);
        EXPECT_EQ(render(pattern, february), QString::fromUtf8(c.date)) << c.locale;
        EXPECT_EQ(render(weekday, february), QString::fromUtf8(c.day)) << c.locale;
    }
}

TEST(DateFormatTokenTest, MenusOfLetterCounts)
{
    ferlotest::ScopedZone zone("Europe/Berlin", "en_US");
    const auto codes = [](const char* name) {
        QList<qint64> list;
        for (const auto& choice : DateToken::tokenWithName(QLatin1String(name))->subformatDisplayStrings())
            list << choice.code;
        return list;
    };
    EXPECT_EQ(codes("year"), (QList<qint64>{2, 4}));
    // Two of the hour's four codes are negative, so a code cannot be used as a digit count without
    // looking at its sign.
    EXPECT_EQ(codes("hour"), (QList<qint64>{1, 2, -1, -2}));
    EXPECT_TRUE(codes("weekOfMonth").isEmpty());
    const auto year = DateToken::tokenWithName(QStringLiteral("year"))->subformatDisplayStrings();
    EXPECT_EQ(year.at(1).text, QStringLiteral("1999"));
    EXPECT_EQ(year.at(1).underlinedLength, 4);
    EXPECT_EQ(year.at(1).toolTip, QStringLiteral("Minimum 4 digits."));
    const auto month = DateToken::tokenWithName(QStringLiteral("month"))->subformatDisplayStrings();
    EXPECT_EQ(month.at(2).text, QStringLiteral("Dec"));
    EXPECT_EQ(month.at(2).underlinedLength, 0);
    EXPECT_EQ(DateToken::tokenWithName(QStringLiteral("weekOfYear"))->displayValue(), QStringLiteral("53"));
    EXPECT_EQ(DateToken::tokenWithName(QStringLiteral("minute"))->digitCount(), 2u);
    EXPECT_EQ(DateToken::tokenWithName(QStringLiteral("dayOfWeek"))->digitCount(), 3u);
}

TEST(DateFormatTokenTest, SignaturesAndArchives)
{
    ferloRegisterTokenClasses();
    EXPECT_EQ(part("year", 4)->description(), QStringLiteral("{year:cd4:uaf0}"));
    EXPECT_EQ(part("hour", 2, true)->description(), QStringLiteral("{hour:cd2:uaf1}"));
    EXPECT_FALSE(part("hour", 2, true)->isEqual(*part("hour", 2)));

    const auto month = part("month", 3);
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(month));
    const auto decoded = platform::KeyedUnarchiver::unarchivedObject(data, {DateToken::archivedClassName()}).as<DateToken>();
    ASSERT_TRUE(decoded);
    // Bit n - 1 stands for n letters: 15 = 1 + 2 + 4 + 8 allows one to four, and 12 = 4 + 8 marks
    // three and four, which are written as names (Mar, March).
    EXPECT_EQ(decoded->digitMask(), 15u);
    EXPECT_EQ(decoded->nonNumericValueMask(), 12u);
    EXPECT_EQ(decoded->formatString(), QStringLiteral("MMM"));
    EXPECT_TRUE(decoded->isEqual(*month));

    // The token table has no such name. The archive must still decode to a token, but its format
    // string is empty, whatever the token was built with.
    const auto stranger = DateToken::initWithName(QStringLiteral("fortnight"), QStringLiteral("F"), 3);
    const auto unknown = platform::KeyedUnarchiver::unarchivedObject(platform::KeyedArchiver::archivedData(Value(stranger)),
                                                                     {DateToken::archivedClassName()})
                             .as<DateToken>();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->formatString(), QString());
}

// Comparing the whole list makes an added, removed or reordered name fail, as well as a changed
// default. The year must still say cd2 although other tests set their own year tokens to four
// letters.
TEST(DateFormatTokenTest, PrototypeSignaturesAreFrozen)
{
    const char* expected[] = {
        "{dayOfWeek:cd3:uaf0}", "{month:cd1:uaf0}",       "{dayOfMonth:cd1:uaf0}", "{year:cd2:uaf0}",
        "{dayOfYear:cd1:uaf0}", "{weekOfYear:cd1:uaf0}", "{weekOfMonth:cd1:uaf0}", "{am/pm:cd2:uaf0}",
        "{hour:cd1:uaf0}",      "{minute:cd2:uaf0}",      "{second:cd2:uaf0}",      "{millisecond:cd1:uaf0}",
        "{timezone:cd3:uaf0}",  "{quarter:cd1:uaf0}",
    };
    QStringList descriptions;
    for (const QString& name : DateToken::formatClass().tokenNames())
        descriptions << DateToken::tokenWithName(name)->description();
    QStringList frozen;
    for (const char* text : expected)
        frozen << QLatin1String(text);
    EXPECT_EQ(descriptions, frozen);
}
