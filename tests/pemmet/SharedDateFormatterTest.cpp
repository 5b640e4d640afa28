#include "pemmet/SharedDateFormatter.h"

#include "tests/model/engine/ScopedZone.h"

#include <gtest/gtest.h>

namespace {

struct Moment {
    int year, month, day, hour, minute;
    const char* pattern;
    const char* expected;
};

QString formatted(const ferlotest::ScopedZone& zone, const Moment& m)
{
    ComVantorel_PemmetDateFormatter& formatter = pemmetSharedDateFormatter();
    formatter.setDateFormat(QString::fromLatin1(m.pattern));
    return formatter.stringFromDate(zone.at(m.year, m.month, m.day, m.hour, m.minute));
}

// One formatter, asked in turn, as a pass asks it for file after file: a
// text kept for a day holds for that local day only, however long the day
// is and wherever it starts.
void expectSequence(const char* zoneId, std::initializer_list<Moment> moments)
{
    const ferlotest::ScopedZone zone(zoneId);
    for (const Moment& m : moments)
        EXPECT_EQ(formatted(zone, m), QString::fromLatin1(m.expected))
            << zoneId << " " << m.year << "-" << m.month << "-" << m.day << " " << m.hour << ":" << m.minute << " as "
            << m.pattern;
}

} // namespace

TEST(SharedDateFormatter, DayPatternsFollowLocalDaysAcrossClockChanges)
{
    // The clocks skip midnight: the 4th begins at 01:00 and ends at the
    // 5th's midnight, an hour short of a day after its start.
    expectSequence("America/Sao_Paulo", {
                                            {2018, 11, 3, 23, 30, "yyyy-MM-dd", "2018-11-03"},
                                            {2018, 11, 4, 1, 30, "yyyy-MM-dd", "2018-11-04"},
                                            {2018, 11, 4, 23, 59, "yyyy-MM-dd", "2018-11-04"},
                                            {2018, 11, 5, 0, 30, "yyyy-MM-dd", "2018-11-05"},
                                            {2018, 11, 4, 12, 0, "yyyy-MM-dd", "2018-11-04"},
                                        });
    // A day of 25 hours.
    expectSequence("Europe/Berlin", {
                                        {2024, 10, 27, 0, 30, "EEE d MMM yyyy", "Sun 27 Oct 2024"},
                                        {2024, 10, 27, 23, 30, "EEE d MMM yyyy", "Sun 27 Oct 2024"},
                                        {2024, 10, 28, 0, 10, "EEE d MMM yyyy", "Mon 28 Oct 2024"},
                                        {2024, 10, 26, 23, 59, "EEE d MMM yyyy", "Sat 26 Oct 2024"},
                                    });
}

TEST(SharedDateFormatter, FinerPatternsAndQuotedLettersAreFormattedEachTime)
{
    expectSequence("Europe/Berlin", {
                                        {2024, 3, 1, 9, 5, "yyyy-MM-dd", "2024-03-01"},
                                        // Same day, a pattern with the time: not the day's text.
                                        {2024, 3, 1, 9, 5, "yyyy-MM-dd HH:mm", "2024-03-01 09:05"},
                                        {2024, 3, 1, 17, 45, "yyyy-MM-dd HH:mm", "2024-03-01 17:45"},
                                        {2024, 3, 1, 17, 45, "'at' d", "at 1"},
                                        {2024, 3, 1, 18, 0, "'at' d", "at 1"},
                                        {2024, 3, 1, 18, 0, "d 'at' h a", "1 at 6 PM"},
                                        {2024, 3, 1, 19, 0, "d 'at' h a", "1 at 7 PM"},
                                        {2024, 3, 1, 19, 0, "d 'o''clock'", "1 o'clock"},
                                    });
}

TEST(SharedDateFormatter, ANewDefaultZoneTakesEffectAtTheNextCall)
{
    ComVantorel_PemmetDateFormatter& formatter = pemmetSharedDateFormatter();
    formatter.setDateFormat(QStringLiteral("yyyy-MM-dd"));
    platform::Date moment;
    {
        const ferlotest::ScopedZone utc("UTC");
        moment = utc.at(2024, 6, 30, 20, 0);
        EXPECT_EQ(formatter.stringFromDate(moment), QStringLiteral("2024-06-30"));
    }
    const ferlotest::ScopedZone auckland("Pacific/Auckland");
    EXPECT_EQ(formatter.stringFromDate(moment), QStringLiteral("2024-07-01"));
}
