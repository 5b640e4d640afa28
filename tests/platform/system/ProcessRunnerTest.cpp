#include "platform/system/ProcessRunner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::ProcessRunner;

namespace {

ProcessRunner::Request shellRequest(const QString& script)
{
    ProcessRunner::Request request;
    request.program = QStringLiteral("sh");
    request.arguments = {QStringLiteral("-c"), script};
    request.timeoutSeconds = 30;
    return request;
}

// Waits (boundedly) for the end of a process that is not our child: a pidfd
// becomes readable when the process exits.
bool hasEnded(pid_t pid)
{
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, 10000) == 1;
    ::close(fd);
    return ended;
}

} // namespace

TEST(ProcessRunner, ReportsExitCodesAndSignals)
{
    struct Case { const char* script; bool exited; int code; int signal; };
    const Case cases[] = {
        {"exit 0", true, 0, 0},
        {"exit 7", true, 7, 0},
        {"exit 255", true, 255, 0},
        {"kill -TERM $$", false, -1, SIGTERM},
        {"kill -SEGV $$", false, -1, SIGSEGV},
    };
    for (const Case& c : cases) {
        const ProcessRunner::Result r = ProcessRunner::run(shellRequest(QString::fromUtf8(c.script)));
        ASSERT_TRUE(r.started) << c.script;
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exited, c.exited) << c.script;
        EXPECT_EQ(r.exitCode, c.code) << c.script;
        EXPECT_EQ(r.signal, c.signal) << c.script;
        EXPECT_EQ(r.succeeded(), c.exited && c.code == 0) << c.script;
    }
}

TEST(ProcessRunner, FeedsInputAndCollectsLargeOutputOnBothStreams)
{
    // More than a pipe holds on every stream at once, so a runner that reads
    // one stream at a time, or writes all input first, would deadlock.
    QByteArray input;
    for (int i = 0; i < 50000; ++i)
        input += "line " + QByteArray::number(i) + '\n';
    ProcessRunner::Request request = shellRequest(QStringLiteral("tee /dev/stderr"));
    request.standardInput = input;
    request.errorOutput = ProcessRunner::ErrorOutput::Collect;
    const ProcessRunner::Result r = ProcessRunner::run(request);
    ASSERT_TRUE(r.succeeded()) << r.error.toString().toStdString();
    EXPECT_EQ(r.standardOutput, input);
    EXPECT_EQ(r.standardError, input);
    EXPECT_FALSE(r.outputTruncated);
}

TEST(ProcessRunner, ErrorStreamIsDiscardedCollectedOrMerged)
{
    const QString script = QStringLiteral("echo a; echo b >&2; echo c");
    struct Case { ProcessRunner::ErrorOutput mode; const char* out; const char* err; };
    const Case cases[] = {
        {ProcessRunner::ErrorOutput::Discard, "a\nc\n", ""},
        {ProcessRunner::ErrorOutput::Collect, "a\nc\n", "b\n"},
        {ProcessRunner::ErrorOutput::Merge, "a\nb\nc\n", ""},
    };
    for (const Case& c : cases) {
        ProcessRunner::Request request = shellRequest(script);
        request.errorOutput = c.mode;
        const ProcessRunner::Result r = ProcessRunner::run(request);
        EXPECT_EQ(r.standardOutput, QByteArray(c.out));
        EXPECT_EQ(r.standardError, QByteArray(c.err));
    }
    ProcessRunner::Request quiet = shellRequest(script);
    quiet.collectOutput = false;
    EXPECT_TRUE(ProcessRunner::run(quiet).standardOutput.isEmpty());
}

TEST(ProcessRunner, InputClosedEarlyDoesNotHurtTheCaller)
{
    ProcessRunner::Request request = shellRequest(QStringLiteral("head -c 3"));
    request.standardInput = QByteArray(4 * 1024 * 1024, 'x');
    const ProcessRunner::Result r = ProcessRunner::run(request);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.standardOutput, QByteArray("xxx"));
    // Without input the child reads end of file at once.
    const ProcessRunner::Result empty = ProcessRunner::run(shellRequest(QStringLiteral("wc -c")));
    EXPECT_EQ(empty.standardOutput.trimmed(), QByteArray("0"));
}

TEST(ProcessRunner, TimeoutKillsTheWholeGroupAndKeepsEarlierOutput)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("grandchild"));
    ProcessRunner::Request request = shellRequest(
        QStringLiteral("sleep 60 & echo $! > '%1'; echo started; wait").arg(pidFile));
    request.timeoutSeconds = 0.5;
    const ProcessRunner::Result r = ProcessRunner::run(request);
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.succeeded());
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(r.standardOutput, QByteArray("started\n"));

    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t grandchild = static_cast<pid_t>(f.readAll().trimmed().toInt());
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(hasEnded(grandchild));
}

TEST(ProcessRunner, BackgroundChildrenDoNotDelayTheResult)
{
    // The program exits at once, leaving a process that holds its output open.
    ProcessRunner::Request request = shellRequest(QStringLiteral("echo done; sleep 30 &"));
    const ProcessRunner::Result r = ProcessRunner::run(request);
    EXPECT_TRUE(r.succeeded());
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.standardOutput, QByteArray("done\n"));
}

TEST(ProcessRunner, OutputBeyondTheLimitIsDropped)
{
    ProcessRunner::Request request = shellRequest(QStringLiteral("head -c 1000000 /dev/zero"));
    request.maxOutputBytes = 1000;
    const ProcessRunner::Result r = ProcessRunner::run(request);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.standardOutput.size(), 1000);
    EXPECT_TRUE(r.outputTruncated);
}

TEST(ProcessRunner, PrioritiesApplyToTheChildOnly)
{
    ProcessRunner::Request request = shellRequest(QStringLiteral("nice; ionice -p $$"));
    request.niceIncrement = 5;
    request.ioPriority = ProcessRunner::IoPriority::BestEffortLow;
    const ProcessRunner::Result r = ProcessRunner::run(request);
    ASSERT_TRUE(r.succeeded());
    const int parentNice = ::nice(0);
    EXPECT_EQ(r.standardOutput, QByteArray::number(parentNice + 5) + "\nbest-effort: prio 7\n");
}

TEST(ProcessRunner, DescriptorsDoNotLeakIntoTheChild)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("open-without-cloexec"));
    const int leaky = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0600); // no O_CLOEXEC
    ASSERT_GE(leaky, 0);
    const ProcessRunner::Result r = ProcessRunner::run(shellRequest(QStringLiteral("ls /proc/self/fd")));
    ::close(leaky);
    ASSERT_TRUE(r.succeeded());
    // 0, 1, 2 and the descriptor ls opens to read the directory.
    const QList<QByteArray> fds = r.standardOutput.trimmed().split('\n');
    EXPECT_LE(fds.size(), 4) << r.standardOutput.toStdString();
    EXPECT_FALSE(fds.contains(QByteArray::number(leaky))) << r.standardOutput.toStdString();
}

TEST(ProcessRunner, ProgramsThatCannotStartAreReported)
{
    QTemporaryDir dir;
    const QString notExecutable = dir.filePath(QStringLiteral("plain.txt"));
    QFile f(notExecutable);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case { QString program; int code; };
    const Case cases[] = {
        {QStringLiteral("/nonexistent/tool"), ENOENT},
        {QStringLiteral("no-such-program-anywhere"), ENOENT},
        {notExecutable, EACCES},
        {dir.path(), EACCES},
    };
    for (const Case& c : cases) {
        ProcessRunner::Request request;
        request.program = c.program;
        const ProcessRunner::Result r = ProcessRunner::run(request);
        EXPECT_FALSE(r.started) << c.program.toStdString();
        EXPECT_EQ(r.error.code, c.code) << r.error.toString().toStdString();
        EXPECT_FALSE(r.succeeded());
    }
}

TEST(ProcessRunner, StatusTakenByAnotherReaperEndsTheWait)
{
    // A process that ignores SIGCHLD has its children reaped by the kernel;
    // the runner must notice rather than wait for a status that never comes.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
    const ProcessRunner::Result r = ProcessRunner::run(shellRequest(QStringLiteral("echo hi")));
    ::sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.error.code, ECHILD) << r.error.toString().toStdString();
    EXPECT_EQ(r.standardOutput, QByteArray("hi\n"));
}

TEST(ProcessRunner, TheProgramRunsOnlyOnceBeforeExecLetsItAndNeverWhenItSaysNo)
{
    QTemporaryDir dir;
    const QString ran = dir.filePath(QStringLiteral("ran"));
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "let run" : "called off");
        QFile::remove(ran);
        ProcessRunner::Request request = shellRequest(QStringLiteral("echo $$ > '%1'").arg(ran));
        pid_t child = 0;
        bool ranBefore = true;
        request.beforeExec = [&](pid_t pid) {
            child = pid;
            // Long enough for an unheld program to have written its file.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ranBefore = QFile::exists(ran);
            return allowed;
        };
        const ProcessRunner::Result r = ProcessRunner::run(request);
        ASSERT_GT(child, 0);
        EXPECT_FALSE(ranBefore) << "the program ran before the caller let it";
        if (allowed) {
            EXPECT_TRUE(r.succeeded()) << r.error.toString().toStdString();
            QFile file(ran);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll().trimmed(), QByteArray::number(child)) << "the process the caller was told of";
        } else {
            EXPECT_FALSE(r.started);
            EXPECT_EQ(r.error.code, ECANCELED) << r.error.toString().toStdString();
            EXPECT_FALSE(QFile::exists(ran)) << "a program called off ran";
            errno = 0;
            EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1) << "the child was not reaped";
            EXPECT_EQ(errno, ECHILD);
        }
    }
}

TEST(ProcessRunner, AChildWhoseParentDiesBeforeLettingItRunNeverRuns)
{
    QTemporaryDir dir;
    const QString ran = dir.filePath(QStringLiteral("ran"));
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t parent = ::fork();
    if (parent == 0) {
        // The parent dies (as by SIGKILL) while its child waits to run.
        ProcessRunner::Request request = shellRequest(QStringLiteral("echo ran > '%1'").arg(ran));
        request.beforeExec = [&](pid_t pid) -> bool {
            (void)!::write(fds[1], &pid, sizeof pid);
            ::_exit(0);
        };
        ProcessRunner::run(request);
        ::_exit(1);
    }
    ::close(fds[1]);
    pid_t child = 0;
    const ssize_t n = ::read(fds[0], &child, sizeof child);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(parent, &status, 0), parent);
    ASSERT_EQ(n, static_cast<ssize_t>(sizeof child));
    EXPECT_TRUE(hasEnded(child)) << "the orphaned child still waits";
    EXPECT_FALSE(QFile::exists(ran)) << "the orphaned child ran its program";
}
