#include "pemmet/Measurement.h"
#include "pemmet/Time.h"
#include "pemmet/Unit.h"

#include "platform/core/Date.h"

#include <gtest/gtest.h>

#include <cmath>

using Unit = ComVantorel_PemmetUnit;
using Measurement = ComVantorel_PemmetMeasurement;
using platform::DateComponents;

namespace {

std::shared_ptr<Unit> timeUnit(int index) { return Unit::timeUnits().at(static_cast<size_t>(index)); }
std::shared_ptr<Unit> sizeUnit(int index) { return Unit::dataCapacityUnits().at(static_cast<size_t>(index)); }

} // namespace

TEST(PemmetUnit, UnitListsKeepTheirOrderAndScales)
{
    const auto& time = Unit::timeUnits();
    ASSERT_EQ(time.size(), 7u);
    const char* names[] = {"seconds", "minutes", "hours", "days", "weeks", "months", "years"};
    const double scales[] = {1, 60, 3600, 86400, 604800, 2629746, 31556952};
    for (size_t i = 0; i < time.size(); ++i) {
        EXPECT_EQ(time[i]->pluralName(), QString::fromLatin1(names[i]));
        EXPECT_DOUBLE_EQ(time[i]->scale(), scales[i]);
        EXPECT_EQ(time[i]->dimension(), QStringLiteral("calendar"));
    }
    const auto& si = Unit::dataCapacityUnits();
    const auto& binary = Unit::binaryDataCapacityUnits();
    ASSERT_EQ(si.size(), 5u);
    ASSERT_EQ(binary.size(), 5u);
    const char* abbreviations[] = {"bytes", "KB", "MB", "GB", "TB"};
    for (size_t i = 0; i < si.size(); ++i) {
        EXPECT_EQ(si[i]->dimension(), QStringLiteral("siDataCapacity"));
        EXPECT_EQ(si[i]->abbreviation(), QString::fromLatin1(abbreviations[i]));
        EXPECT_DOUBLE_EQ(si[i]->scale(), std::pow(1000.0, static_cast<double>(i)));
        EXPECT_DOUBLE_EQ(binary[i]->scale(), std::pow(1024.0, static_cast<double>(i)));
    }
    EXPECT_EQ(Unit::timeUnits().at(4).get(), time[4].get()); // shared, made once
}

TEST(PemmetMeasurement, CanonicalValuesInSecondsAndBytes)
{
    const auto percent = std::make_shared<Unit>(QStringLiteral("diskPercentageDimension"),
                                                QStringLiteral("percent of disk capacity"),
                                                QStringLiteral("percent of disk capacity"),
                                                QStringLiteral("% of disk capacity"), 0.01);
    struct Case { Measurement m; std::optional<double> canonical; };
    const Case cases[] = {
        {Measurement(3, timeUnit(3)), 259200},
        {Measurement(1, timeUnit(4)), 604800},
        {Measurement(90, timeUnit(1)), 5400},
        {Measurement(2.5, sizeUnit(3)), 2.5e9},
        {Measurement(1, sizeUnit(3)), 1e9},
        {Measurement(5, Unit::binaryDataCapacityUnits().at(2)), 5242880},
        {Measurement(50, percent), 0.5},
        {Measurement(7, nullptr), std::nullopt},
        {Measurement(1e308, sizeUnit(4)), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.m.canonicalValue().has_value(), c.canonical.has_value()) << c.m.description().toStdString();
        if (c.canonical && c.m.canonicalValue()) {
            EXPECT_DOUBLE_EQ(*c.m.canonicalValue(), *c.canonical) << c.m.description().toStdString();
        }
    }
}

TEST(PemmetMeasurement, CalendarAmountsBecomeDateComponents)
{
    auto components = [](std::initializer_list<std::pair<DateComponents::Component, qint64>> values) {
        DateComponents d;
        for (const auto& [c, v] : values)
            d.setValue(c, v);
        return d;
    };
    using C = DateComponents::Component;
    struct Case { Measurement m; DateComponents expected; };
    const Case cases[] = {
        {Measurement(3, timeUnit(5)), components({{C::Month, 3}})},
        {Measurement(2, timeUnit(4)), components({{C::WeekOfYear, 2}})},
        {Measurement(1, timeUnit(6)), components({{C::Year, 1}})},
        {Measurement(45, timeUnit(0)), components({{C::Second, 45}})},
        {Measurement(0, timeUnit(3)), components({{C::Day, 0}})},
        {Measurement(1.5, timeUnit(3)), components({{C::Second, 129600}})},
        {Measurement(1.5, timeUnit(6)), components({{C::Month, 18}})},
        {Measurement(1.5, timeUnit(5)), components({{C::Month, 1}, {C::Day, 15}})},
        {Measurement(1, sizeUnit(3)), DateComponents()},
        {Measurement(1, nullptr), DateComponents()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.m.dateComponents(), c.expected)
            << c.m.description().toStdString() << " gave " << c.m.dateComponents().description().toStdString();
}

TEST(PemmetMeasurement, DescriptionIsCanonicalAndEqualityByValue)
{
    EXPECT_EQ(Measurement(1, timeUnit(4)).description(), QStringLiteral("1 week"));
    EXPECT_EQ(Measurement(3, timeUnit(3)).description(), QStringLiteral("3 days"));
    EXPECT_EQ(Measurement(2.5, sizeUnit(3)).description(), QStringLiteral("2.5 gigabytes"));
    EXPECT_EQ(Measurement(0, timeUnit(0)).description(), QStringLiteral("0 seconds"));
    EXPECT_EQ(Measurement(4, nullptr).description(), QStringLiteral("4"));

    const Measurement a(3, timeUnit(3));
    const Measurement b(3, std::make_shared<Unit>(*timeUnit(3)));
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.isEqual(Measurement(3, timeUnit(4))));
    EXPECT_FALSE(a.isEqual(Measurement(4, timeUnit(3))));
    EXPECT_FALSE(a.isEqual(Measurement(3, nullptr)));
}

TEST(PemmetTime, NeverIsTheLargestIntervalAndInversionNegates)
{
    EXPECT_EQ(platform::Date(pemmetMaxTimeInterval), platform::Date::never());
    EXPECT_TRUE(platform::Date(pemmetMaxTimeInterval).isNever());
    DateComponents d;
    d.month = 3;
    d.hour = -2;
    const DateComponents inverse = pemmetInvertedDateComponents(d);
    EXPECT_EQ(inverse.month, -3);
    EXPECT_EQ(inverse.hour, 2);
    EXPECT_FALSE(inverse.day.has_value());
    EXPECT_FALSE(pemmetIsZeroOrUndefined(d));
    EXPECT_TRUE(pemmetIsZeroOrUndefined(DateComponents()));
}
