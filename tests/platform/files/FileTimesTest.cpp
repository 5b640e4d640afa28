#include "platform/files/FileTimes.h"

#include "FileTestHelpers.h"
#include "tests/support/ScopedMount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

using platform::Date;
using platform::Error;
using platform::FileTimes;

namespace {

constexpr unsigned allTimes = STATX_BASIC_STATS | STATX_BTIME;
constexpr unsigned noBirthTime = STATX_BASIC_STATS;

struct statx_timestamp at(long long seconds, unsigned nanoseconds = 0)
{
    struct statx_timestamp time {};
    time.tv_sec = seconds;
    time.tv_nsec = nanoseconds;
    return time;
}

TEST(FileTimesTest, ACreationDateIsTheBirthTimeElseNoLaterThanTheLastWriteOrChange)
{
    // 2019-06-01, 2024-01-01 and 2026-03-01, in seconds since 1970.
    constexpr long long y2019 = 1559347200;
    constexpr long long y2024 = 1704067200;
    constexpr long long y2026 = 1772323200;
    struct Case {
        const char* name;
        unsigned mask;
        struct statx_timestamp born, modified, changed;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"a birth time, even after the last write (a copy that kept its time)", allTimes, at(y2024, 500000000),
         at(y2019), at(y2026), Date::fromUnixTime(double(y2024) + 0.5)},
        {"a birth time of nanoseconds only is one", allTimes, at(0, 7), at(y2019), at(y2026), Date::fromUnixTime(7e-9)},
        {"no birth time: the last write, before the change", noBirthTime, at(y2024), at(y2019), at(y2026),
         Date::fromUnixTime(double(y2019))},
        {"no birth time: the change, before a write dated ahead", noBirthTime, at(0), at(y2026), at(y2024),
         Date::fromUnixTime(double(y2024))},
        {"a zero birth time is none", allTimes, at(0), at(y2019), at(y2026), Date::fromUnixTime(double(y2019))},
        {"only the change time read", STATX_CTIME, at(y2019), at(y2019), at(y2026), Date::fromUnixTime(double(y2026))},
        {"no time read at all", STATX_TYPE | STATX_INO, at(y2019), at(y2019), at(y2019), std::nullopt},
    };
    for (const Case& c : cases) {
        struct statx info {};
        info.stx_mask = c.mask;
        info.stx_btime = c.born;
        info.stx_mtime = c.modified;
        info.stx_ctime = c.changed;
        EXPECT_EQ(FileTimes::creationDate(info), c.expected) << c.name;
    }
}

TEST(FileTimesTest, AnItemIsReadByItsPathWithoutFollowingALinkAndAFailedReadIsNoDate)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString link = root.filePath(QStringLiteral("dangling"));
    ASSERT_EQ(::symlink("nowhere", filetest::native(link).constData()), 0);
    Error error;
    EXPECT_TRUE(FileTimes::creationDateOfPath(link, &error)) << error.description.toStdString();

    const QString missing = root.filePath(QStringLiteral("missing"));
    EXPECT_EQ(FileTimes::creationDateOfPath(missing, &error), std::nullopt);
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_TRUE(error.description.contains(missing)) << error.description.toStdString();
}

TEST(FileTimesTest, OnAVolumeWithoutBirthTimesAFileReadsAsMadeWhenLastWritten)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString volume = root.filePath(QStringLiteral("volume"));
    const ferlotest::ScopedMount mount =
        ferlotest::ScopedMount::ext4Image(root.filePath(QStringLiteral("volume.img")), volume, 128);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.why().toStdString();
    const QString file = volume + QStringLiteral("/kept.txt");
    filetest::writeFile(file, "kept\n");
    const struct timespec times[2] = {{1559347200, 0}, {1559347200, 0}}; // 2019-06-01
    ASSERT_EQ(::utimensat(AT_FDCWD, filetest::native(file).constData(), times, 0), 0);

    Error error;
    EXPECT_EQ(FileTimes::creationDateOfPath(file, &error), Date::fromUnixTime(1559347200.0))
        << error.description.toStdString();
}

} // namespace
