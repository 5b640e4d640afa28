#include "platform/files/ScratchFolder.h"

#include "FileTestHelpers.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

// The id of a process that has ended (and been reaped).
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(ScratchFolderTest, FoldersOfEndedProcessesAreClearedAndLiveOnesKept)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString abandoned = root.filePath(QStringLiteral(".ferlo-unpack-%1-a1b2c3").arg(endedProcess()));
    const QString live = root.filePath(QStringLiteral(".ferlo-unpack-%1-d4e5f6").arg(::getpid()));
    const QString other = root.filePath(QStringLiteral(".ferlo-sync-%1-g7h8i9").arg(endedProcess()));
    for (const QString& folder : {abandoned, live, other})
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
    filetest::writeFile(abandoned + QStringLiteral("/inner/partial"), "half");

    platform::Error error;
    const QString made = platform::ScratchFolder::create(root.path(), QStringLiteral("ferlo-unpack"), &error);
    ASSERT_FALSE(made.isEmpty()) << error.description.toStdString();
    EXPECT_TRUE(QFileInfo(made).fileName().startsWith(QStringLiteral(".ferlo-unpack-%1-").arg(::getpid())));
    EXPECT_TRUE(QDir(made).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(other));

    EXPECT_TRUE(platform::ScratchFolder::create(root.filePath(QStringLiteral("missing")), QStringLiteral("x"), &error).isEmpty());
    EXPECT_TRUE(error.isSet());
}

// A recorded working folder that its process could not remove (killed) is
// removed by the next recovery, wherever it is; one removed in time leaves
// no record.
TEST(ScratchFolderTest, ARecordedFolderOfAKilledProcessGoesWithTheNextRecovery)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(root.filePath(QStringLiteral("state"))));
    const QString destination = root.filePath(QStringLiteral("Backup"));
    ASSERT_TRUE(QDir().mkpath(destination));

    platform::Error error;
    platform::FileOperationJournal::Intent intent;
    const QString made = platform::ScratchFolder::create(destination, QStringLiteral("ferlo-sync"), &intent, &error);
    ASSERT_FALSE(made.isEmpty()) << error.description.toStdString();
    EXPECT_TRUE(QFileInfo(made).fileName().startsWith(QStringLiteral(".ferlo-sync-%1-").arg(::getpid())));
    filetest::writeFile(made + QStringLiteral("/partial"), "half");
    EXPECT_TRUE(platform::ScratchFolder::remove(made, &intent, &error));
    EXPECT_TRUE(QDir(destination).isEmpty());
    EXPECT_TRUE(QDir(platform::FileOperationJournal::defaultFolder()).isEmpty());

    const pid_t child = ::fork();
    if (child == 0) {
        platform::FileOperationJournal::Intent killed;
        const QString left = platform::ScratchFolder::create(destination, QStringLiteral("ferlo-sync"), &killed, nullptr);
        filetest::writeFile(left + QStringLiteral("/partial"), "half");
        ::_exit(left.isEmpty() ? 1 : 0); // no clean-up, as a kill
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(platform::FileOperationJournal().recoverAbandonedOperations(&error), 1);
    EXPECT_TRUE(QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    if (savedState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", savedState);
}

} // namespace
