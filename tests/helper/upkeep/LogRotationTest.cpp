/*
 * Checks when the log rotates, what rotation does to the current and previous log files, how
 * logging recovers when the file is renamed, and which command opens the log. The schedule is
 * tested as a calculation on given dates, while the other tests work on real log files belonging
 * to the test's own user. Rotation at a later date is reached by moving a manual clock and calling
 * fireIfDue(), not by waiting.
 */
#include "UpkeepFixture.h"

#include "helper/upkeep/FerloLogRotation.h"
#include "helper/upkeep/FerloLogViewer.h"
#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "platform/core/Clock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace {

using Common = ComVantorel_FerloCommon;

platform::Date utc(const QString& iso)
{
    return platform::Date::fromUnixTime(
        double(QDateTime::fromString(iso, Qt::ISODate).toMSecsSinceEpoch()) / 1000.0);
}

// A file that cannot be opened reads as empty, so a check that a line is absent also holds when
// there is no file.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LogRotationScheduleTest, TheNextRotationIsTheComingSundayAtOneNeverToday)
{
    const QTimeZone zone(QByteArrayLiteral("UTC"));
    struct Case {
        const char* now;
        const char* expected;
    };
    // 2026-12-12 is a Saturday.
    const Case cases[] = {
        {"2026-12-12T23:00:00Z", "2026-12-13T01:00:00Z"}, // Saturday night: two hours
        {"2026-12-13T00:30:00Z", "2026-12-20T01:00:00Z"}, // Sunday before one: a week on
        {"2026-12-13T01:00:00Z", "2026-12-20T01:00:00Z"},
        {"2026-12-13T23:59:00Z", "2026-12-20T01:00:00Z"},
        {"2026-12-14T09:00:00Z", "2026-12-20T01:00:00Z"}, // Monday
        {"2026-12-31T12:00:00Z", "2027-01-03T01:00:00Z"}, // across the year
    };
    for (const Case& testCase : cases) {
        // The zone is passed in, so the machine's own time zone has no effect on the expected
        // dates.
        const platform::Date next = FerloLogRotation::nextRotationDate(utc(QString::fromLatin1(testCase.now)), zone);
        EXPECT_EQ(next, utc(QString::fromLatin1(testCase.expected))) << testCase.now;
        const double ahead = next.timeIntervalSince(utc(QString::fromLatin1(testCase.now)));
        // One to seven calendar days on, at one o'clock.
        EXPECT_GT(ahead, 0.0);
        // The longest wait starts at Sunday midnight and ends at one o'clock a week later, hence
        // the extra hour. The 00:30 row comes to seven days and thirty minutes.
        EXPECT_LE(ahead, 7 * 86400.0 + 3600.0);
    }
}

class LogRotationTest : public UpkeepFixture {
protected:
    void SetUp() override
    {
        // Must come first: it sets up the test's own user, and the log is opened and its paths are
        // read for that user.
        UpkeepFixture::SetUp();
        Common::initializeLogging();
        log = Common::ferloLogFilePath();
        previous = Common::ferloOldLogFilePath();
    }
    void TearDown() override { Common::closeLog(); }

    QString log;
    QString previous;
};

TEST_F(LogRotationTest, AWeekOldLogIsRotatedAtStartAndThenOnTheInjectedClock)
{
    PemmetLog(QStringLiteral("line of the first week"));
    // The previous log's name is already taken, so rotation has to replace that file.
    ASSERT_TRUE(writeFile(previous, "an older week"));
    // The log was made now by the real clock; the test's clock is eight days on.
    platform::ManualClock clock(platform::SystemClock().now().addingTimeInterval(8 * 86400.0));
    // Declared before the rotation, as is the counter its callback captures, so both are still
    // there when the rotation is destroyed.
    platform::ScopedClock scoped(clock);
    int upkeepRuns = 0;
    FerloLogRotation rotation;
    rotation.setTimeZone(QTimeZone(QByteArrayLiteral("UTC")));
    rotation.setAfterRotation([&upkeepRuns] { ++upkeepRuns; });

    // At eight days old the log is overdue, so this call rotates it at once, runs the callback and
    // arms the next date.
    rotation.scheduleLogRotation();
    EXPECT_EQ(upkeepRuns, 1);
    EXPECT_TRUE(contents(previous).contains("line of the first week"));
    EXPECT_FALSE(contents(log).contains("line of the first week"));
    ASSERT_TRUE(rotation.rotationDate());
    EXPECT_EQ(*rotation.rotationDate(), FerloLogRotation::nextRotationDate(clock.now(), QTimeZone("UTC")));

    // New lines go to the new log.
    PemmetLog(QStringLiteral("line of the second week"));
    EXPECT_TRUE(contents(log).contains("line of the second week"));

    // Asked again while armed: nothing changes.
    rotation.scheduleLogRotation();
    EXPECT_EQ(upkeepRuns, 1);

    // A minute before the date nothing happens; at the date the log turns over.
    clock.setNow(rotation.rotationDate()->addingTimeInterval(-60));
    // The date has not been reached, so the call leaves the log alone and the date armed.
    rotation.fireIfDue();
    EXPECT_EQ(upkeepRuns, 1);
    // Copied because firing replaces the stored date with the next one.
    const platform::Date firstDate = *rotation.rotationDate();
    clock.setNow(firstDate.addingTimeInterval(1));
    rotation.fireIfDue();
    EXPECT_EQ(upkeepRuns, 2);
    EXPECT_TRUE(contents(previous).contains("line of the second week"));
    // Only one earlier log is kept: the second rotation overwrites the first week's lines.
    EXPECT_FALSE(contents(previous).contains("line of the first week"));
    ASSERT_TRUE(rotation.rotationDate());
    // The clock is at Sunday 01:00:01, and the day itself is never chosen, so the next date is the
    // following Sunday at one, exactly seven days after the first.
    EXPECT_DOUBLE_EQ(rotation.rotationDate()->timeIntervalSince(firstDate), 7 * 86400.0);
}

TEST_F(LogRotationTest, AFreshLogIsKeptUntilSunday)
{
    PemmetLog(QStringLiteral("fresh"));
    FerloLogRotation rotation;
    rotation.scheduleLogRotation();
    EXPECT_TRUE(contents(log).contains("fresh"));
    // No previous log means that nothing was rotated, yet the next date is still armed.
    EXPECT_FALSE(QFileInfo::exists(previous));
    ASSERT_TRUE(rotation.rotationDate());
}

TEST_F(LogRotationTest, ALogRenamedByAnotherProgramIsOpenedAgainAtItsPath)
{
    FerloLogRotation rotation;
    rotation.scheduleLogRotation();
    PemmetLog(QStringLiteral("before the rename"));
    const QString renamed = log + QStringLiteral(".1");
    // An open file handle follows the file through a rename, so without a re-open later lines
    // would go on landing in the renamed file.
    ASSERT_TRUE(QFile::rename(log, renamed));
    // The change in the log's folder re-opens the log, which makes the file again.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(log); }));
    PemmetLog(QStringLiteral("after the rename"));
    EXPECT_TRUE(contents(log).contains("after the rename"));
    EXPECT_FALSE(contents(renamed).contains("after the rename"));
    EXPECT_TRUE(contents(renamed).contains("before the rename"));
}

TEST_F(LogRotationTest, TheLogOpensWithTheDefaultApplicationForPlainText)
{
    // The application and its default association are written to the test's own data and config
    // folders, so the result does not depend on what the machine has installed.
    const QString applications = dataHome + QStringLiteral("/applications");
    ASSERT_TRUE(writeFile(applications + QStringLiteral("/textviewer.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Text Viewer\nExec=/bin/true --view %f\n"
                          "MimeType=text/plain;\n"));
    ASSERT_TRUE(writeFile(base + QStringLiteral("/config/mimeapps.list"),
                          "[Default Applications]\ntext/plain=textviewer.desktop\n"));
    // The %f in the Exec line becomes the log's path, and the argument before it is kept. Only the
    // command line is compared.
    EXPECT_EQ(FerloLogViewer::commandLineForPath(log),
              (QStringList{QStringLiteral("/bin/true"), QStringLiteral("--view"), log}));
}

} // namespace
