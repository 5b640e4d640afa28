// A program's end by a signal or an uncaught exception, in a child process
// that logs to a real file: what the log then holds, and how the child ended.

#include "pemmet/CrashHandlers.h"
#include "pemmet/Logging.h"

#include "platform/system/ProcessTable.h"
#include "platform/system/RunningProcessGroups.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[gnu::noinline]] void throwUnexpected()
{
    throw std::runtime_error("the rules file vanished");
}

// An exception that leaves a function which promised none ends the program
// as one that nothing catches does.
void runWithoutCatching() noexcept
{
    throwUnexpected();
}

class CrashHandlersTest : public ::testing::Test {
protected:
    // Runs `end` in a child that logs to `log` (opened after the handlers
    // were installed, as after a rotation); answers the child's wait status.
    int endChild(const QString& log, const std::function<void()>& end)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            ComVantorel_PemmetCrashHandlers::installCrashHandlers();
            const int fd = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            PemmetInitializeLogging(fd);
            end();
            ::_exit(99);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return status;
    }

    static QString readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
};

TEST_F(CrashHandlersTest, EveryFatalEndLeavesItsTraceInTheLog)
{
    struct Case {
        const char* what;
        std::function<void()> end;
        QStringList logged;
        // How the child must have ended; none: as the earlier handling of
        // the fault decides (a sanitizer's own handler exits).
        std::function<bool(int)> ended;
    };
    const Case cases[] = {
        {"a signal asking to end", [] { ::raise(SIGUSR1); }, {QStringLiteral("Caught signal: 10\n")},
         [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 1; }},
        {"a fault", [] { ::raise(SIGSEGV); },
         {QStringLiteral("Caught signal: 11\n"), QStringLiteral("Call stack:\n\t")}, {}},
        {"an abort", [] { std::abort(); }, {QStringLiteral("Caught signal: 6\n"), QStringLiteral("Call stack:\n\t")},
         [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT; }},
        {"an exception nobody catches", [] { runWithoutCatching(); },
         {QStringLiteral("Load address of main: 0x"),
          QStringLiteral("Uncaught exception std::runtime_error: the rules file vanished\n"), QStringLiteral("Call stack: ")},
         [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT; }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString log = dir.filePath(QStringLiteral("%1.log").arg(++index));
        const int status = endChild(log, c.end);
        if (c.ended) {
            EXPECT_TRUE(c.ended(status)) << "wait status " << status;
        }
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 99) << "the child lived on";
        const QString logged = readAll(log);
        for (const QString& line : c.logged)
            EXPECT_TRUE(logged.contains(line)) << line.toStdString() << " missing from:\n" << logged.toStdString();
    }
    // The uncaught exception's abort is its end, not a second crash to log.
    EXPECT_FALSE(readAll(dir.filePath(QStringLiteral("4.log"))).contains(QStringLiteral("Caught signal")));
}

TEST_F(CrashHandlersTest, ABrokenPipeIsNoReasonToEnd)
{
    const QString log = dir.filePath(QStringLiteral("pipe.log"));
    const int status = endChild(log, [] { ::raise(SIGPIPE); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 99) << "wait status " << status;
    EXPECT_EQ(readAll(log), QString());
}

// A program asked to end ends the programs it runs first: each group it
// enlisted gets SIGTERM, and SIGKILL when it ignores that.
TEST_F(CrashHandlersTest, AnOrderlyEndEndsTheGroupsItRuns)
{
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"a script with a child", "sleep 60 & echo > \"$0\"; wait"},
        {"a script that ignores SIGTERM", "trap '' TERM; sleep 60 & echo > \"$0\"; wait"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++index;
        const QString log = dir.filePath(QStringLiteral("groups%1.log").arg(index));
        const QByteArray ready = QFile::encodeName(dir.filePath(QStringLiteral("ready%1").arg(index)));
        const QString groupFile = dir.filePath(QStringLiteral("group%1").arg(index));
        const int status = endChild(log, [&] {
            const pid_t group = ::fork();
            if (group == 0) {
                ::setpgid(0, 0);
                ::execl("/bin/sh", "sh", "-c", c.script, ready.constData(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::setpgid(group, group);
            platform::RunningProcessGroups::enlist(group);
            QFile file(groupFile);
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(group)) <= 0)
                ::_exit(98);
            file.close();
            for (int round = 0; round < 1000 && !QFile::exists(QFile::decodeName(ready)); ++round)
                ::usleep(10000);
            ::raise(SIGTERM);
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
        EXPECT_TRUE(readAll(log).contains(QStringLiteral("Caught signal: 15\n"))) << readAll(log).toStdString();
        const pid_t group = pid_t(readAll(groupFile).toLongLong());
        ASSERT_GT(group, 0);
        const QList<platform::ProcessTable::Facts> left = platform::ProcessTable::runningInGroup(group);
        EXPECT_TRUE(left.isEmpty()) << left.size() << " processes of the group outlived the program";
        if (!left.isEmpty())
            ::kill(-group, SIGKILL);
    }
}

} // namespace
