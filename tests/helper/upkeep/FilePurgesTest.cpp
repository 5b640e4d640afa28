/*
 * Checks the two file purges by creating files with chosen names and ages, running a purge for a
 * fixed time, and comparing both the returned count and what is left on disk. Each table row
 * states whether its file should go, so a new naming rule needs a row and, if it is purged, a
 * higher expected count.
 */
#include "UpkeepFixture.h"

#include "helper/upkeep/FerloFilePurges.h"
#include "model/files/Common.h"
#include "pemmet/SystemInfo.h"
#include "platform/core/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utime.h>

namespace {

using Common = ComVantorel_FerloCommon;

class FilePurgesTest : public UpkeepFixture {
protected:
    // A file whose modification time is `age` seconds before `now`.
    void makeFile(const QString& path, double age)
    {
        ASSERT_TRUE(writeFile(path, "x"));
        struct utimbuf times {};
        // Set after the write, since writing stamps the file with the current time. The cast drops
        // the fraction of a second.
        times.actime = times.modtime = time_t(now.toUnixTime() - age);
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }

    // Read once per test and used both for the ages and as the purge's time, so the time a test
    // takes cannot shift a file across a limit.
    const platform::Date now = platform::SystemClock().now();
};

TEST_F(FilePurgesTest, OnlyTrashDatabasesUntouchedForAYearGoToTheTrash)
{
    const QString support = Common::ferloApplicationSupportPath();
    // With 31-day months, 13 months are 403 days and 11 are 341, which puts them on either side of
    // a year.
    const double month = 31 * 86400.0;
    struct Case {
        const char* name;
        double age;
        bool purged;
    };
    const Case cases[] = {
        {"trash-4F2A.ferlodb", 13 * month, true},
        {"TRASH-upper.ferlodb", 13 * month, true},
        {"trash-recent.ferlodb", 11 * month, false},
        {"folder-4F2A.ferlodb", 13 * month, false},   // a folder's database stays
        {"trash-notes.ferlodb.bak", 13 * month, false},
        {"trash-other.txt", 13 * month, false},
    };
    for (const Case& testCase : cases)
        makeFile(support + QLatin1Char('/') + QString::fromLatin1(testCase.name), testCase.age);
    ASSERT_TRUE(QDir().mkpath(support + QStringLiteral("/trash-folder.ferlodb")));

    // Two of the six files match: the prefix counts in either case, but the name must also end in
    // the database suffix.
    EXPECT_EQ(FerloFilePurges::purgeOldDBFiles(now), 2);
    for (const Case& testCase : cases)
        EXPECT_EQ(QFileInfo::exists(support + QLatin1Char('/') + QString::fromLatin1(testCase.name)), !testCase.purged)
            << testCase.name;
    EXPECT_TRUE(QFileInfo::exists(support + QStringLiteral("/trash-folder.ferlodb")));
    // Recycled, not deleted: the Trash holds the two.
    EXPECT_EQ(QDir(dataHome + QStringLiteral("/Trash/files")).entryList(QDir::Files).size(), 2);
}

TEST_F(FilePurgesTest, LeftoverPreferenceCopiesOlderThanFourWeeksAreDeleted)
{
    const QString preferences = info->userPreferencesDirectory();
    // Four weeks are 28 days, so the rows of 29 and 27 days lie just either side of the limit.
    const double day = 86400.0;
    struct Case {
        const char* name;
        double age;
        bool deleted;
    };
    const Case cases[] = {
        {"com.vantorel.Ferlo.plist.a8Xk2", 29 * day, true},
        {"com.vantorel.FerloHelper.plist.q1", 40 * day, true},
        {"COM.VANTOREL.FERLO.PLIST.tmp", 29 * day, true},
        {"com.vantorel.Ferlo.plist.recent", 27 * day, false},
        {"com.vantorel.Ferlo.plist.lockfile", 90 * day, false},
        {"com.vantorel.Ferlo.plist", 90 * day, false},
        {"com.vantorel.FerloSweeper.plist.x", 90 * day, false},
    };
    for (const Case& testCase : cases)
        makeFile(preferences + QLatin1Char('/') + QString::fromLatin1(testCase.name), testCase.age);

    // Age alone is not enough: the live plist, the lockfile and the file of a differently named
    // program stay even at 90 days.
    EXPECT_EQ(FerloFilePurges::purgeBogusPreferencesFiles(now), 3);
    for (const Case& testCase : cases)
        EXPECT_EQ(QFileInfo::exists(preferences + QLatin1Char('/') + QString::fromLatin1(testCase.name)),
                  !testCase.deleted)
            << testCase.name;
}

TEST_F(FilePurgesTest, AMissingFolderIsLoggedAndPurgesNothing)
{
    // The fixture's folder is taken away first; the purge must then return zero.
    QDir(Common::ferloApplicationSupportPath()).removeRecursively();
    EXPECT_EQ(FerloFilePurges::purgeOldDBFiles(now), 0);
}

} // namespace
