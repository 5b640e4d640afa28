#include "platform/files/FileInspection.h"
#include "platform/files/LockFile.h"
#include "platform/files/OpenFileScanner.h"

#include "FileTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <linux/fs.h>
#include <sys/ioctl.h>

using platform::Error;
using platform::FileInspection;
using platform::LockFile;
using platform::OpenFileScanner;

namespace {

class FileInspectionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QByteArray native(const char* name) const { return dir.nativePath(name); }

    filetest::TemporaryFolder dir;
};

TEST_F(FileInspectionTest, EmptyFoldersIgnoreOnlyOurLockFiles)
{
    for (const char* name : {"empty", "locked", "hidden", "full"})
        ASSERT_EQ(::mkdir(native(name).constData(), 0755), 0);
    Error error;
    LockFile lock = LockFile::lockPath(path("locked"), LockFile::Wait::No, &error);
    ASSERT_TRUE(lock.isLocked());
    filetest::writeFile(native("hidden/.dotfile"), "");
    filetest::writeFile(native("full/") + filetest::latin1Name(), "");
    ASSERT_EQ(::symlink("empty", native("link-to-empty").constData()), 0);

    EXPECT_EQ(FileInspection::isDirectoryEmpty(path("empty"), &error), true);
    EXPECT_EQ(FileInspection::isDirectoryEmpty(path("locked"), &error), true);
    EXPECT_EQ(FileInspection::isDirectoryEmpty(path("hidden"), &error), false);
    EXPECT_EQ(FileInspection::isDirectoryEmpty(path("full"), &error), false);
    for (const char* notFolder : {"link-to-empty", "hidden/.dotfile", "missing"}) {
        Error notFolderError;
        EXPECT_FALSE(FileInspection::isDirectoryEmpty(path(notFolder), &notFolderError)) << notFolder;
        EXPECT_TRUE(notFolderError.isSet());
    }
}

TEST_F(FileInspectionTest, SameFileMeansSameDeviceAndInode)
{
    filetest::writeFile(native("file"), "x");
    filetest::writeFile(native("twin"), "x");
    ASSERT_EQ(::link(native("file").constData(), native("hard").constData()), 0);
    ASSERT_EQ(::symlink("file", native("soft").constData()), 0);
    ASSERT_EQ(::mkdir(native("folder").constData(), 0755), 0);
    Error error;
    EXPECT_EQ(FileInspection::isSameFile(path("file"), path("hard"), &error), true);
    EXPECT_EQ(FileInspection::isSameFile(path("file"), path("soft"), &error), true);
    EXPECT_EQ(FileInspection::isSameFile(path("folder"), path("folder/."), &error), true);
    EXPECT_EQ(FileInspection::isSameFile(path("file"), path("twin"), &error), false);
    EXPECT_FALSE(FileInspection::isSameFile(path("file"), path("missing"), &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST_F(FileInspectionTest, LockedMeansImmutableFlagsOrAHeldLockFile)
{
    filetest::writeFile(native("file"), "x");
    Error error;
    EXPECT_EQ(FileInspection::isLocked(path("file"), &error), false);
    {
        LockFile lock = LockFile::lockPath(path("file"), LockFile::Wait::No, &error);
        EXPECT_EQ(FileInspection::isLocked(path("file"), &error), true);
        EXPECT_EQ(FileInspection::hasImmutableFlags(path("file"), &error), false);
    }
    EXPECT_EQ(FileInspection::isLocked(path("file"), &error), false);

    // Setting the flags needs CAP_LINUX_IMMUTABLE and a file system that keeps them.
    const int fd = ::open(native("file").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
    for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
        int set = flags | flag;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &set) != 0) {
            ::close(fd);
            GTEST_SKIP() << "cannot set immutable flags here (needs root): " << std::strerror(errno);
        }
        EXPECT_EQ(FileInspection::hasImmutableFlags(path("file"), &error), true) << flag;
        EXPECT_EQ(FileInspection::isLocked(path("file"), &error), true);
        ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    }
    ::close(fd);
    EXPECT_EQ(FileInspection::hasImmutableFlags(path("file"), &error), false);
    ASSERT_EQ(::symlink("file", native("link").constData()), 0);
    EXPECT_EQ(FileInspection::hasImmutableFlags(path("link"), &error), false);
}

TEST_F(FileInspectionTest, BusyWhileAnotherProcessHoldsTheFileOpen)
{
    filetest::writeFile(native("download.part"), "partial");
    filetest::writeFile(native("idle"), "idle");
    Error error;
    EXPECT_EQ(OpenFileScanner::isBusy(path("download.part"), &error), false);

    const int ownFd = ::open(native("idle").constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(OpenFileScanner::isBusy(path("idle"), &error), false) << "our own descriptors do not count";
    ::close(ownFd);

    QProcess holder;
    holder.start(ferlotest::binaryDir() + QStringLiteral("/tests/platform/files/lock_helper/ferlo_lock_helper"),
                 {QStringLiteral("open"), path("download.part")});
    ASSERT_TRUE(holder.waitForStarted(120000));
    while (!holder.canReadLine() && holder.waitForReadyRead(120000)) {
    }
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("open"));
    EXPECT_EQ(OpenFileScanner::isBusy(path("download.part"), &error), true);
    EXPECT_EQ(OpenFileScanner::isBusy(path("idle"), &error), false);

    holder.write("\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(120000));
    EXPECT_EQ(OpenFileScanner::isBusy(path("download.part"), &error), false);
    EXPECT_FALSE(OpenFileScanner::isBusy(path("missing"), &error));
    EXPECT_EQ(error.code, ENOENT);
}

} // namespace
