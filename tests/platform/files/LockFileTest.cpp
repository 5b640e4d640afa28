/*
 * Checks how lock files are named and that a lock excludes other processes as well as other
 * descriptors of the same process. The exclusion tests start a helper program that takes, tries or
 * waits for a lock, and read the outcome from its exit code or the line it prints. A holder has to
 * announce itself before the test goes on, so that the lock is known to be taken when the test
 * tries it.
 */
#include "platform/files/LockFile.h"

#include "FileTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using platform::Error;
using platform::LockFile;

namespace {

QString helperPath()
{
    return ferlotest::binaryDir() + QStringLiteral("/tests/platform/files/lock_helper/ferlo_lock_helper");
}

// A helper process that holds a lock or an open file until told to let go.
class Holder {
public:
    // Blocks until the helper has printed its first line. A helper that fails to start, ends early
    // or stays silent does not stop the constructor; isReady() then answers false, so tests check
    // it first.
    Holder(const QString& mode, const QString& path, const QByteArray& announcement)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(helperPath(), {mode, path});
        started_ = process_.waitForStarted(120000);
        // Data may arrive without a full line, so this waits again until there is one; a timeout
        // or the helper's end makes waitForReadyRead() false and ends the loop.
        while (started_ && !process_.canReadLine() && process_.waitForReadyRead(120000)) {
        }
        ready_ = process_.readLine().trimmed() == announcement;
    }
    ~Holder() { letGo(); }

    bool isReady() const { return started_ && ready_; }
    // May be called more than once: after the helper has ended it just answers the exit code
    // again, which lets the destructor call it after a test already did.
    int letGo()
    {
        if (process_.state() == QProcess::NotRunning)
            return process_.exitCode();
        process_.write("\n");
        process_.closeWriteChannel();
        process_.waitForFinished(120000);
        return process_.exitCode();
    }

private:
    QProcess process_;
    bool started_ = false;
    bool ready_ = false;
};

class LockFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    filetest::TemporaryFolder dir;
};

// The kind of item decides the place: a folder, also one reached through a link, gets the file
// inside, anything else a hidden file beside it. "0F3A-42" is never created, so a missing item is
// named like a file.
TEST_F(LockFileTest, LockFilesAreNamedAfterTheLockedItem)
{
    ASSERT_EQ(::mkdir(filetest::native(path("folder")).constData(), 0755), 0);
    filetest::writeFile(path("report.txt"), "x");
    ASSERT_EQ(::symlink("folder", filetest::native(path("to-folder")).constData()), 0);
    struct Case {
        const char* item;
        const char* lockFile;
    };
    const Case cases[] = {
        {"folder", "folder/.ferlolock"},
        {"folder/", "folder/.ferlolock"},
        {"to-folder", "to-folder/.ferlolock"},
        {"report.txt", ".report.txt.ferlolock"},
        {"0F3A-42", ".0F3A-42.ferlolock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(LockFile::lockFilePathFor(path(c.item)), path(c.lockFile));
        EXPECT_TRUE(LockFile::isLockFilePath(LockFile::lockFilePathFor(path(c.item))));
    }
}

// A name needs the leading dot and the suffix, and if anything stands between them it must not be
// empty: "..ferlolock" would be the lock file of an item without a name.
TEST(LockFileNameTest, RecognisesOnlyLockFileNames)
{
    struct Case {
        const char* name;
        bool isLockFile;
    };
    const Case cases[] = {
        {".ferlolock", true},        {".report.txt.ferlolock", true}, {".a.ferlolock", true},
        {"report.ferlolock", false}, {"..ferlolock", false},          {".ferlolock.txt", false},
        {"ferlolock", false},        {".report.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LockFile::isLockFileName(c.name), c.isLockFile) << c.name;
}

// report.txt itself is never created; the lock needs just the path derived from its name.
TEST_F(LockFileTest, LockHeldByAnotherProcessExcludesUntilReleased)
{
    const QString lockPath = LockFile::lockFilePathFor(path("report.txt"));
    auto holder = std::make_unique<Holder>(QStringLiteral("lock"), lockPath, "locked");
    ASSERT_TRUE(holder->isReady());

    Error error;
    EXPECT_FALSE(LockFile::acquire(lockPath, LockFile::Wait::No, &error).isLocked());
    EXPECT_EQ(error.code, EWOULDBLOCK);
    EXPECT_TRUE(error.description.contains(QStringLiteral("locked by another process")));
    EXPECT_EQ(LockFile::isHeld(lockPath, &error), true);

    // A second process that waits gets the lock once the first lets go.
    QProcess waiter;
    // Started while the holder still has the lock. It is expected to end by itself with exit code
    // 0 after printing "locked", so the lock is free again for the checks that follow.
    waiter.start(helperPath(), {QStringLiteral("wait"), lockPath});
    ASSERT_TRUE(waiter.waitForStarted(120000));
    EXPECT_EQ(holder->letGo(), 0);
    ASSERT_TRUE(waiter.waitForFinished(120000));
    EXPECT_EQ(waiter.exitCode(), 0);
    EXPECT_EQ(waiter.readAllStandardOutput().trimmed(), QByteArray("locked"));

    EXPECT_EQ(LockFile::isHeld(lockPath, &error), false);
    EXPECT_TRUE(LockFile::acquire(lockPath, LockFile::Wait::No, &error).isLocked());
}

TEST_F(LockFileTest, OurLockExcludesOtherProcessesAndOtherDescriptors)
{
    const QString lockPath = LockFile::lockFilePathFor(path("folder-id"));
    Error error;
    {
        // lockPath() takes the item's path and acquire() the lock file's; both must end at the
        // same file for the refusals below to happen. The lock is dropped at the end of this
        // block.
        LockFile lock = LockFile::lockPath(path("folder-id"), LockFile::Wait::No, &error);
        ASSERT_TRUE(lock.isLocked()) << qPrintable(error.toString());
        // The helper's "try" answers through its exit code: 1 while the lock is taken, 0 when it
        // could get it.
        EXPECT_EQ(ferlotest::runProgram(helperPath(), {QStringLiteral("try"), lockPath}), 1);
        EXPECT_FALSE(LockFile::acquire(lockPath, LockFile::Wait::No, &error).isLocked())
            << "locks belong to open files, so one process excludes itself too";
    }
    EXPECT_EQ(ferlotest::runProgram(helperPath(), {QStringLiteral("try"), lockPath}), 0);

    LockFile lock = LockFile::acquire(lockPath, LockFile::Wait::No, &error);
    // release() hands the descriptor to the caller, who must close it. The object no longer counts
    // as locked, but the lock lives on until that close.
    const int fd = lock.release();
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(LockFile::isHeld(lockPath, &error), true) << "the released descriptor keeps the lock";
    ::close(fd);
    EXPECT_EQ(LockFile::isHeld(lockPath, &error), false);
    EXPECT_TRUE(filetest::exists(lockPath)) << "lock files are never deleted";
    EXPECT_EQ(filetest::lstatOf(lockPath).st_mode & 0700, 0700u);
}

TEST_F(LockFileTest, RefusesLinksAndSpecialFilesAtTheLockPath)
{
    const QString target = path("elsewhere");
    const QString linkPath = path(".linked.ferlolock");
    ASSERT_EQ(::symlink(filetest::native(target).constData(), filetest::native(linkPath).constData()), 0);
    Error error;
    // Wait::Yes is the stricter choice here: the refusal must come back as an error at once, not
    // turn into waiting. ELOOP is what open() reports for a link it was told not to follow.
    EXPECT_FALSE(LockFile::acquire(linkPath, LockFile::Wait::Yes, &error).isLocked());
    EXPECT_EQ(error.code, ELOOP);
    EXPECT_FALSE(filetest::exists(target)) << "a link must not make us create its target";

    const QString fifo = path(".fifo.ferlolock");
    // Opening a FIFO can block until another process opens the other end, and nobody does so here.
    ASSERT_EQ(::mkfifo(filetest::native(fifo).constData(), 0600), 0);
    Error fifoError;
    EXPECT_FALSE(LockFile::acquire(fifo, LockFile::Wait::Yes, &fifoError).isLocked()) << "and must not hang";
    EXPECT_TRUE(fifoError.isSet());
    // A lock file that does not exist counts as not held, which is an answer and not a failure.
    EXPECT_EQ(LockFile::isHeld(path(".absent.ferlolock"), &error), false);
}

} // namespace
