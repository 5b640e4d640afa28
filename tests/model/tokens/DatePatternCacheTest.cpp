// A name pattern's date token keeps the date pattern of its parts between
// renderings; every change that alters the pattern (a part's form changed in
// place, new parts, the locale or zone) shows at the next rendering, and two
// date tokens of one pattern never take each other's text.

#include "model/tokens/DateFormatToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "tests/model/engine/ScopedZone.h"

#include <gtest/gtest.h>

#include <functional>

using platform::Array;
using platform::Dictionary;
using platform::Value;
using DateToken = ComVantorel_FerloDateFormatToken;
using Filename = ComVantorel_FerloFilenameFormatToken;

namespace {

// Leaves the alternate flag alone, so the hour starts on the twelve-hour clock and 23:30 shows as
// 11 until a step changes it.
std::shared_ptr<DateToken> part(const char* name, quint64 count)
{
    auto token = DateToken::tokenWithName(QLatin1String(name));
    token->setDigitCount(count);
    return token;
}

// The parts are held here and also sit inside the sub-patterns, so a test can change one without
// the date token being told. The pattern member must stay declared after the two date tokens,
// because its initializer copies their pointers and members are initialized in declaration order.
struct Fixture {
    std::shared_ptr<DateToken> year = part("year", 4);
    std::shared_ptr<DateToken> month = part("month", 2);
    std::shared_ptr<DateToken> day = part("dayOfMonth", 2);
    std::shared_ptr<DateToken> hour = part("hour", 2);
    Filename::TokenPtr modified = Filename::tokenWithName(QStringLiteral("dateModified"));
    Filename::TokenPtr created = Filename::tokenWithName(QStringLiteral("dateCreated"));
    Array pattern{modified, QStringLiteral(" / "), created};

    Fixture()
    {
        modified->setSubTokens(Array{year, QStringLiteral("-"), month, QStringLiteral("-"), day});
        created->setSubTokens(Array{part("dayOfMonth", 1), QStringLiteral(" "), part("month", 3), QStringLiteral(" "),
                                    hour, QStringLiteral("h")});
    }
};

} // namespace

// Renders one fixture again and again, so a kept pattern that misses a change shows up as the
// previous step's text. With options 0x50 the literal " / " comes out as " : ".
TEST(DatePatternCacheTest, EveryChangeOfTheDatePatternShowsAtTheNextRendering)
{
    const ferlotest::ScopedZone zone("Europe/Berlin");
    Fixture f;
    const Value march = Value(zone.at(2024, 3, 5, 13, 7));
    const Value july = Value(zone.at(2023, 7, 30, 23, 30));
    // The steps build on each other and must run in this order: once the year is cut to two digits
    // it stays so, which is why "Tuesday, 24" follows later. Letter D makes the day the day of the
    // year, 31 + 29 + 5 = 65. Removing the parts brings back 2024, since the default pattern has
    // its own year token.
    const struct {
        const char* step;
        std::function<void()> change;
        Value modified;
        Value created;
        const char* expected;
    } steps[] = {
        {"first", [] {}, march, july, "2024-03-05 : 30 Jul 11h"},
        {"same again", [] {}, march, july, "2024-03-05 : 30 Jul 11h"},
        // The two tokens' dates swapped: neither keeps the other's day.
        {"dates swapped", [] {}, july, march, "2023-07-30 : 5 Mar 01h"},
        {"year in place", [&] { f.year->setDigitCount(2); }, march, july, "24-03-05 : 30 Jul 11h"},
        {"24-hour clock in place", [&] { f.hour->setUsesAlternateFormatString(true); }, march, july,
         "24-03-05 : 30 Jul 23h"},
        {"letter in place", [&] { f.day->setDisplayValue(QStringLiteral("D")); }, march, july,
         "24-03-65 : 30 Jul 23h"},
        {"month spelt out in place", [&] { f.month->setDigitCount(4); }, march, july, "24-March-65 : 30 Jul 23h"},
        {"new parts", [&] { f.modified->setSubTokens(Array{part("dayOfWeek", 4), QStringLiteral(", "), f.year}); },
         march, july, "Tuesday, 24 : 30 Jul 23h"},
        {"other literal",
         [&] { f.modified->setSubTokens(Array{part("dayOfWeek", 4), QStringLiteral(" of "), f.year}); }, march, july,
         "Tuesday of 24 : 30 Jul 23h"},
        {"no parts: year-month-day", [&] { f.modified->setSubTokens(Array()); }, march, july,
         "2024-03-05 : 30 Jul 23h"},
    };
    for (const auto& s : steps) {
        // The change has to come before the rendering; the lambdas hold f by reference and do
        // nothing until called here.
        s.change();
        const Dictionary file{{QStringLiteral("dateModified"), s.modified}, {QStringLiteral("dateCreated"), s.created}};
        EXPECT_EQ(Filename::formattedStringFromTokens(f.pattern, file, 0x50), QString::fromUtf8(s.expected)) << s.step;
    }
}

// The fixture outlives the cases and no token is touched, so only the new zone or locale can tell
// a kept pattern that it is out of date.
TEST(DatePatternCacheTest, ANewZoneOrLocaleShowsAtTheNextRendering)
{
    Fixture f;
    const Dictionary file{{QStringLiteral("dateModified"), Value(platform::Date::fromUnixTime(1719777600))}, // 2024-06-30 20:00 UTC
                          {QStringLiteral("dateCreated"), Value(platform::Date::fromUnixTime(1719777600))}};
    const struct {
        const char* zone;
        const char* locale;
        const char* expected;
    } cases[] = {
        {"UTC", "en_US", "2024-06-30 : 30 Jun 08h"},
        {"Pacific/Auckland", "en_US", "2024-07-01 : 1 Jul 08h"},
        {"Pacific/Auckland", "de_DE", "2024-07-01 : 1 Juli 08h"},
        {"UTC", "fr_FR", "2024-06-30 : 30 juin 08h"},
    };
    // 20:00 UTC is 08 on the twelve-hour clock, and Auckland, twelve hours ahead in June, also
    // shows 08 but on 1 July. The day therefore reveals a missed zone change, and the third case
    // alters the locale alone.
    for (const auto& c : cases) {
        const ferlotest::ScopedZone zone(c.zone, c.locale);
        EXPECT_EQ(Filename::formattedStringFromTokens(f.pattern, file, 0x50), QString::fromUtf8(c.expected))
            << c.zone << " " << c.locale;
    }
}

// A copy renders as the original does and keeps a pattern of its own.
TEST(DatePatternCacheTest, ACopyKeepsItsOwnPattern)
{
    const ferlotest::ScopedZone zone("UTC");
    Fixture f;
    const Dictionary file{{QStringLiteral("dateModified"), Value(zone.at(2024, 3, 5, 13, 7))}};
    // Rendering before copying means the original already has a pattern to keep when the copy is
    // made. Giving the copy new parts must then change neither the original's parts nor its text.
    EXPECT_EQ(Filename::formattedStringFromTokens(Array{f.modified}, file, 0x50), QStringLiteral("2024-03-05"));
    const auto copy = std::static_pointer_cast<ComVantorel_FerloFormatToken>(f.modified->copy());
    copy->setSubTokens(Array{part("year", 2)});
    EXPECT_EQ(Filename::formattedStringFromTokens(Array{copy}, file, 0x50), QStringLiteral("24"));
    EXPECT_EQ(Filename::formattedStringFromTokens(Array{f.modified}, file, 0x50), QStringLiteral("2024-03-05"));
}
