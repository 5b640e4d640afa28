#include "platform/metadata/MetadataValues.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace platform;

TEST(MetadataValuesTest, DateTimeTexts)
{
    const auto local = [](int h) {
        return Date::fromUnixTime(double(QDateTime(QDate(2019, 7, 4), QTime(h, 30, 15)).toSecsSinceEpoch()));
    };
    const auto utc = [](int d, int h, int m) {
        return Date::fromUnixTime(
            double(QDateTime(QDate(2019, 7, d), QTime(h, m, 15), QTimeZone::utc()).toSecsSinceEpoch()));
    };
    const struct {
        const char* text;
        const char* offset;
        std::optional<Date> expected;
    } cases[] = {
        {"2019:07:04 18:30:15", "", local(18)},
        {"2019-07-04T18:30:15", "", local(18)},
        {"2019:07:04 18:30:15.25", "", local(18)}, // fractions are dropped
        {"2019:07:04 18:30:15", "Z", utc(4, 18, 30)},
        {"2019:07:04 18:30:15", "+02:00", utc(4, 16, 30)},
        {"2019:07:04 18:30:15", "-0530", utc(5, 0, 0)},
        {"2019:07:04 18:30:15", "+99:00", local(18)}, // no such offset: local time
        {"2019:07:04", "", std::nullopt},
        {"2019:07:04 18:30", "", std::nullopt},
        {"2019:13:04 18:30:15", "", std::nullopt},
        {"0000:00:00 00:00:00", "", std::nullopt},
        {"    :  :     :  :  ", "", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& row : cases) {
        const std::optional<Date> parsed =
            MetadataValues::parseDateTime(QLatin1String(row.text), QLatin1String(row.offset));
        EXPECT_EQ(parsed.has_value(), row.expected.has_value()) << row.text << " " << row.offset;
        if (parsed && row.expected) {
            EXPECT_EQ(parsed->timeIntervalSinceReferenceDate(), row.expected->timeIntervalSinceReferenceDate())
                << row.text << " " << row.offset;
        }
    }
}

TEST(MetadataValuesTest, TextsAndListsDropEmptyEntries)
{
    Dictionary values;
    const QString padded = QStringLiteral(" Canon ") + QChar(0) + QChar(0);
    MetadataValues::setText(&values, QStringLiteral("padded"), padded);
    MetadataValues::setText(&values, QStringLiteral("blank"), QStringLiteral("  "));
    MetadataValues::setTexts(&values, QStringLiteral("list"), {" a", "", "b", "a "});
    MetadataValues::setTexts(&values, QStringLiteral("none"), {"", " "});
    EXPECT_EQ(values.value(QStringLiteral("padded")).toString(), QStringLiteral("Canon"));
    EXPECT_FALSE(values.contains(QStringLiteral("blank")));
    EXPECT_TRUE(values.value(QStringLiteral("list")).isEqual(Array{"a", "b"}));
    EXPECT_FALSE(values.contains(QStringLiteral("none")));
}
