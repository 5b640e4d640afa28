/*
 * Checks which stretch of a text is taken for a date and which moment it stands for. The result
 * depends on time zone, locale and current time, so each test fixes all three before it searches:
 * the zone and locale through a scope object, the time through an installed manual clock. The
 * table-driven test compares the first match, written as its text and wall-clock time, for
 * composed and decomposed input. The fixture tests cover search ranges, anchoring and the year
 * that is filled in when a date has none.
 */
#include "model/tokens/DateDataDetector.h"

#include "tests/model/engine/ScopedZone.h"

#include "platform/core/Clock.h"

#include <gtest/gtest.h>

using Detector = ComVantorel_FerloDateDataDetector;

namespace {

// Being an hour ahead of UTC in March, the zone makes offsets visible: 14:30:05Z reads 15:30:05,
// and 14:30+02:00, which is 12:30 UTC, reads 13:30.
const char* const zone = "Europe/Berlin";

struct Case {
    const char* locale;
    QString text;
    QString found;      // the text of the first date; empty when there is none
    const char* moment; // its wall-clock reading in the zone
};

class DateDataDetectorTest : public ::testing::TestWithParam<Case> {};

// The first date of `text`, written as "found text @ wall clock".
QString firstDate(const ferlotest::ScopedZone& scope, const QString& text)
{
    // The last two arguments are a start and a length, not a start and an end.
    const auto match = Detector::dateDetector()->firstMatchInString(text, Detector::none, 0, text.size());
    if (!match)
        return QString();
    return text.mid(match->location, match->length) + QStringLiteral(" @ ") + scope.wallClock(match->date);
}

TEST_P(DateDataDetectorTest, findsTheFirstDateWithItsTime)
{
    const Case& c = GetParam();
    const ferlotest::ScopedZone scope(zone, c.locale);
    // Built from the scope, so that noon is noon in the test zone. The year matters to the rows
    // without one: "4 July" becomes 2026-07-04.
    const platform::ManualClock clock(scope.at(2026, 6, 15, 12));
    const platform::ScopedClock installed(clock);
    const QString expected = c.found.isEmpty() ? QString() : c.found + QStringLiteral(" @ ") + QLatin1String(c.moment);
    EXPECT_EQ(firstDate(scope, c.text).toStdString(), expected.toStdString()) << c.locale;
    // Names reach the detector decomposed (NFD); they must read the same.
    const QString decomposed = c.text.normalized(QString::NormalizationForm_D);
    // The reported range is cut from the decomposed text, so the expected text must be decomposed
    // as well. "März" has four characters composed and five decomposed, which also shifts the
    // length of the match.
    const QString expectedDecomposed =
        c.found.isEmpty() ? QString()
                          : c.found.normalized(QString::NormalizationForm_D) + QStringLiteral(" @ ") +
                                QLatin1String(c.moment);
    EXPECT_EQ(firstDate(scope, decomposed).toStdString(), expectedDecomposed.toStdString()) << c.locale << " decomposed";
}

// Two-digit years are placed around the clock's 2026: 75 gives 1975 and 45 gives 2045. A numeric
// date is not reread in the other order when it does not fit, so 13/12/2024 is no date in en_US. A
// time counts only after its date: in "party 12 am on 4 July" the date stays at midnight. A month
// and a year without a day are not enough.
const Case cases[] = {
    // ISO dates read alike in every locale.
    {"en_US", "Invoice 2024-03-12.pdf", "2024-03-12", "2024-03-12 00:00:00"},
    {"de_DE", "Invoice 2024-03-12.pdf", "2024-03-12", "2024-03-12 00:00:00"},
    {"fr_FR", "Scan_2024.03.12_final", "2024.03.12", "2024-03-12 00:00:00"},
    {"en_US", "log 2024-03-12T14:30:05Z.txt", "2024-03-12T14:30:05Z", "2024-03-12 15:30:05"},
    {"en_US", "log 2024-03-12T14:30+02:00", "2024-03-12T14:30+02:00", "2024-03-12 13:30:00"},
    {"en_US", "Screenshot 2024-03-12 at 14.30.07.png", "2024-03-12 at 14.30.07", "2024-03-12 14:30:07"},
    // Numeric dates follow the locale's order.
    {"en_US", "Scan 03/12/2024.pdf", "03/12/2024", "2024-03-12 00:00:00"},
    {"de_DE", "Scan 03/12/2024.pdf", "03/12/2024", "2024-12-03 00:00:00"},
    {"fr_FR", "Scan 03/12/2024.pdf", "03/12/2024", "2024-12-03 00:00:00"},
    {"de_DE", "Rechnung 12.03.24 14:30", "12.03.24 14:30", "2024-03-12 14:30:00"},
    {"de_DE", "Brief 1.2.75", "1.2.75", "1975-02-01 00:00:00"},
    {"en_US", "photo 12-31-45", "12-31-45", "2045-12-31 00:00:00"},
    // Month names, full or abbreviated, with or without the period.
    {"en_US", "Meeting on 12 March 2024 at 3:30 pm", "12 March 2024 at 3:30 pm", "2024-03-12 15:30:00"},
    {"en_US", "Due March 12th, 2024 9am", "March 12th, 2024 9am", "2024-03-12 09:00:00"},
    {"en_US", "Due Jan. 5 2025", "Jan. 5 2025", "2025-01-05 00:00:00"},
    {"en_US", "Due Jan 5 2025", "Jan 5 2025", "2025-01-05 00:00:00"},
    {"en_US", "Paid 12-Mar-2024", "12-Mar-2024", "2024-03-12 00:00:00"},
    {"en_US", "party 12 am on 4 July", "4 July", "2026-07-04 00:00:00"},
    {"en_US", "12:00 am, 4 July 2026 12:15 am", "4 July 2026 12:15 am", "2026-07-04 00:15:00"},
    {"de_DE", "Treffen am 12. März 2024 um 14:30", "12. März 2024 um 14:30", "2024-03-12 14:30:00"},
    {"de_DE", "Rechnung 3. Sept. 2024", "3. Sept. 2024", "2024-09-03 00:00:00"},
    {"de_DE", "Rechnung 3. Sept 2024", "3. Sept 2024", "2024-09-03 00:00:00"},
    {"de_DE", "Report 5 May 2024", "5 May 2024", "2024-05-05 00:00:00"},
    {"fr_FR", "Réunion le 12 mars 2024 à 14h30", "12 mars 2024 à 14h30", "2024-03-12 14:30:00"},
    {"fr_FR", "Facture 1er févr. 2025", "1er févr. 2025", "2025-02-01 00:00:00"},
    {"fr_FR", "Facture 1er févr 2025", "1er févr 2025", "2025-02-01 00:00:00"},
    // A time that is no time leaves the date alone.
    {"en_US", "2024-03-12 25:00", "2024-03-12", "2024-03-12 00:00:00"},
    {"en_US", "2024-03-12 13pm", "2024-03-12", "2024-03-12 00:00:00"},
    {"en_US", "2024-03-12 1.pdf", "2024-03-12", "2024-03-12 00:00:00"},
    // An ISO interval is narrowed to its first date.
    {"en_US", "Trip 2024-03-12/2024-03-14.pdf", "2024-03-12", "2024-03-12 00:00:00"},
    {"en_US", "Trip 2024-03-12--2024-03-20", "2024-03-12", "2024-03-12 00:00:00"},
    // What is not a date.
    {"en_US", "IMG_0041.JPG", "", ""},
    {"en_US", "Report 2024-02-30.pdf", "", ""},
    {"en_US", "Scan 13/12/2024.pdf", "", ""},
    {"de_DE", "Scan 12/13/2024.pdf", "", ""},
    {"en_US", "serial 120320241", "", ""},
    {"en_US", "version 10.0.19041", "", ""},
    {"en_US", "call me tomorrow", "", ""},
    {"en_US", "Marching 12 2024", "", ""},
    {"en_US", "March 2024 budget", "", ""},
    {"fr_FR", "March 2024 budget", "", ""},
    {"en_US", "3:30 pm", "", ""},
    {"en_US", "", "", ""},
};

// Makes each row a test of its own, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Forms, DateDataDetectorTest, ::testing::ValuesIn(cases));

class DateDataDetectorRangeTest : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration, and that order is needed here: the
    // clock's time is computed with the scope, the clock must exist before it is installed, and
    // the detector is fetched once the locale and clock are in place. Destruction runs the other
    // way round.
    ferlotest::ScopedZone scope{zone, "en_US"};
    platform::ManualClock clock{scope.at(2026, 6, 15, 12)};
    platform::ScopedClock installed{clock};
    std::shared_ptr<const Detector> detector = Detector::dateDetector();
};

TEST_F(DateDataDetectorRangeTest, listsEveryDateInOrderAndKeepsToTheRange)
{
    const QString text = QStringLiteral("from 2024-01-02 to 2024-02-03, then 4 May 2024");
    const QList<Detector::Match> all = detector->matchesInString(text, Detector::none, 0, text.size());
    // Fatal on a mismatch, because the lines below index the list.
    ASSERT_EQ(all.size(), 3);
    // "from " takes 5 characters. The date's 10 and the 4 of " to " put the second date at 19.
    EXPECT_EQ(all[0].location, 5);
    EXPECT_EQ(all[1].location, 19);
    EXPECT_EQ(text.mid(all[2].location, all[2].length), QStringLiteral("4 May 2024"));
    EXPECT_EQ(scope.wallClock(all[2].date), QStringLiteral("2024-05-04 00:00:00"));

    // A range that cuts a date in two finds none there, the digits around
    // counting as part of the text.
    EXPECT_FALSE(detector->firstMatchInString(text, Detector::none, 5, 9));
    // Starts one character inside the first date, which must then be skipped whole. The location
    // found still counts from the start of the text and not of the range, so it is 19 and not 13.
    const auto later = detector->firstMatchInString(text, Detector::none, 6, text.size() - 6);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->location, 19);
}

TEST_F(DateDataDetectorRangeTest, anchoredSearchesAcceptOnlyADateAtTheStart)
{
    // The date starts at 2. An anchored search from 0 meets the "x" and must not move on to it,
    // while one from 2 finds all 10 characters.
    const QString text = QStringLiteral("x 2024-01-02");
    EXPECT_FALSE(detector->firstMatchInString(text, Detector::anchored, 0, text.size()));
    const auto match = detector->firstMatchInString(text, Detector::anchored, 2, text.size() - 2);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->length, 10);
}

TEST_F(DateDataDetectorRangeTest, aDateWithoutYearTakesTheCurrentYear)
{
    const QString text = QStringLiteral("due 4 July");
    const auto match = detector->firstMatchInString(text, Detector::none, 0, text.size());
    ASSERT_TRUE(match);
    EXPECT_EQ(scope.wallClock(match->date), QStringLiteral("2026-07-04 00:00:00"));
    // Only the clock moves and the detector stays the same, so the current year has to be read at
    // each search and not when the detector is made.
    clock.setNow(scope.at(2031, 1, 1));
    const auto next = detector->firstMatchInString(text, Detector::none, 0, text.size());
    ASSERT_TRUE(next);
    EXPECT_EQ(scope.wallClock(next->date), QStringLiteral("2031-07-04 00:00:00"));
}

} // namespace
