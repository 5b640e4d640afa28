#include "model/engine/TrashSettings.h"

#include "pemmet/Measurement.h"
#include "pemmet/Registration.h"
#include "pemmet/Unit.h"
#include "platform/core/KeyedArchiver.h"

#include <gtest/gtest.h>

namespace {

using Settings = ComVantorel_FerloTrashSettings;
using Measurement = ComVantorel_PemmetMeasurement;
using platform::Value;

TEST(TrashSettingsTest, DefaultsAreAWeekAndAGigabyte)
{
    const auto age = Settings::defaultMaxTrashFileAge().as<Measurement>();
    ASSERT_TRUE(age);
    EXPECT_EQ(age->canonicalValue(), 7 * 86400.0);
    const auto size = Settings::defaultMaxTrashSize().as<Measurement>();
    ASSERT_TRUE(size);
    EXPECT_EQ(size->unit()->dimension(), ComVantorel_PemmetUnit::siDataCapacityDimension);
    EXPECT_EQ(size->canonicalValue(), 1e9);
}

TEST(TrashSettingsTest, StoredMeasurementsDecodeSecurelyAndOlderNumbersKeepTheirMeaning)
{
    pemmetRegisterClasses();
    const auto week = std::make_shared<Measurement>(2, ComVantorel_PemmetUnit::timeUnits().at(4));
    const Value archived(platform::KeyedArchiver::archivedData(Value(week)));
    const Value notAMeasurement(platform::KeyedArchiver::archivedData(Value(QStringLiteral("2 weeks"))));

    const auto decoded = Settings::measurementValue(archived, true).as<Measurement>();
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*week));
    EXPECT_TRUE(Settings::measurementValue(notAMeasurement, true).isNull());
    EXPECT_TRUE(Settings::measurementValue(Value(QByteArray("garbage")), false).isNull());
    // An older age in seconds, an older size in bytes.
    const auto seconds = Settings::measurementValue(Value(3600), true).as<Measurement>();
    ASSERT_TRUE(seconds);
    EXPECT_EQ(seconds->canonicalValue(), 3600.0);
    EXPECT_EQ(Settings::measurementValue(Value(5000), false).toInteger(), 5000);
}

} // namespace
