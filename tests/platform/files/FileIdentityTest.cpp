// An item's identity read each way the system reads it (by path, following
// a link or not, and from the walk's statx) is one identity, and holds the
// birth time wherever the volume keeps one: so a new file given the inode
// of a deleted one is another item, however either was read.

#include "platform/files/FileIdentity.h"

#include "platform/files/NativePath.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

using platform::FileIdentity;

std::optional<struct statx> walkRead(const QString& path)
{
    struct statx info {};
    if (::statx(AT_FDCWD, platform::NativePath::encode(path).constData(), AT_SYMLINK_NOFOLLOW,
                STATX_BASIC_STATS | STATX_BTIME, &info)
        != 0)
        return std::nullopt;
    return info;
}

bool makeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

TEST(FileIdentityTest, EveryReadOfAnItemIsOneIdentityWithItsBirthTimeWhereTheVolumeKeepsOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(makeFile(file));
    ASSERT_EQ(::symlink("a.txt", QFile::encodeName(link).constData()), 0);
    const std::optional<struct statx> walked = walkRead(file);
    ASSERT_TRUE(walked);
    const std::optional<FileIdentity> byWalk = FileIdentity::ofItem(*walked);
    const std::optional<FileIdentity> byPath = FileIdentity::ofPath(file, FileIdentity::Links::noFollow);
    const std::optional<FileIdentity> throughLink = FileIdentity::ofPath(link, FileIdentity::Links::follow);
    const std::optional<FileIdentity> ofLink = FileIdentity::ofPath(link, FileIdentity::Links::noFollow);
    ASSERT_TRUE(byWalk && byPath && throughLink && ofLink);
    EXPECT_TRUE(*byPath == *byWalk);
    EXPECT_TRUE(*throughLink == *byWalk);
    EXPECT_FALSE(*ofLink == *byWalk) << "a link is an item of its own";
    const bool keepsBirthTimes = walked->stx_mask & STATX_BTIME;
    EXPECT_EQ(byPath->birth.has_value(), keepsBirthTimes);
    EXPECT_EQ(throughLink->birth.has_value(), keepsBirthTimes);
}

TEST(FileIdentityTest, ANewFileGivenADeletedFilesInodeIsAnotherItemHoweverEitherWasRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first"));
    ASSERT_TRUE(makeFile(first));
    const std::optional<struct statx> walked = walkRead(first);
    ASSERT_TRUE(walked);
    if (!(walked->stx_mask & STATX_BTIME))
        GTEST_SKIP() << "the volume of the temporary folder keeps no birth times";
    const std::optional<FileIdentity> deleted = FileIdentity::ofPath(first, FileIdentity::Links::noFollow);
    ASSERT_TRUE(deleted);
    // The birth time has a tick of its own: a file made within it would
    // pass for the deleted one on any reading.
    ::usleep(20000);
    ASSERT_TRUE(QFile::remove(first));
    std::optional<FileIdentity> reused;
    for (int attempt = 0; attempt < 20 && !reused; ++attempt) {
        const QString next = dir.filePath(QStringLiteral("next%1").arg(attempt));
        ASSERT_TRUE(makeFile(next));
        const std::optional<FileIdentity> made = FileIdentity::ofPath(next, FileIdentity::Links::noFollow);
        ASSERT_TRUE(made);
        if (made->inode == deleted->inode)
            reused = made;
    }
    if (!reused)
        GTEST_SKIP() << "the file system gave no new file the deleted file's inode";
    const std::optional<FileIdentity> deletedByWalk = FileIdentity::ofItem(*walked);
    EXPECT_FALSE(*reused == *deleted);
    EXPECT_TRUE(*deleted == *deletedByWalk) << "the walk's read of the deleted file is the same item";
}

} // namespace
