// The real program stopped while a rule's script is under way, as "Stop
// Ferlo" and a logout stop it (SIGTERM), or killed (SIGKILL), then started
// as the scheduler starts it: nothing it started runs on without it, and no
// script runs twice because a stop came before it was noted in the journal.

#include "tests/worker/OwnOutputFixture.h"

#include "platform/system/ProcessTable.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>

using platform::Value;

namespace {

using namespace ferlotest;

class StopTableTest;

struct StopRow {
    const char* name;
    int signal;
    void (StopTableTest::*play)(int signal);
};

void PrintTo(const StopRow& row, std::ostream* os) { *os << row.name; }

class StopTableTest : public OwnOutputFixture, public ::testing::WithParamInterface<StopRow> {
public:
    void SetUp() override
    {
        OwnOutputFixture::SetUp();
        pids = base + QStringLiteral("/pids");
        out = work + QStringLiteral("/Out");
        ASSERT_TRUE(QDir().mkpath(out));
    }

    // A script that notes its process (the leader of its group) first, then
    // sleeps `seconds` and appends "b" to its file.
    Value slowAppend(int seconds) const
    {
        return Value(shellScriptAction(
            QStringLiteral("echo $$ >> '%1'\nsleep %2\necho b >> \"$1\"\n").arg(pids).arg(seconds)));
    }

    // The groups of the scripts that began to run, in the order they began.
    QList<pid_t> scriptGroups() const
    {
        QList<pid_t> groups;
        for (const QByteArray& line : readAll(pids).split('\n')) {
            if (!line.trimmed().isEmpty())
                groups << pid_t(line.trimmed().toLongLong());
        }
        return groups;
    }

    // Waits until nothing of `group` runs code (a script that outlived the
    // program ends by itself); whether it ended.
    static bool waitUntilGone(pid_t group)
    {
        QElapsedTimer waited;
        waited.start();
        while (!platform::ProcessTable::runningInGroup(group).isEmpty()) {
            if (waited.elapsed() > 30000)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // "Stop Ferlo" half a second into a slow script; the user then renames
    // the file. The script ends with the program: nothing appends to the
    // old name afterwards, and the renamed file is filed once.
    void stoppedDuringASlowScript(int signal)
    {
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({extensionRule(QStringLiteral("txt"), {slowAppend(4), moveTo(out)})});
        startScheduler();
        QElapsedTimer sinceTheScriptBegan;
        const bool stopped = runStoppedWhen(realWorker, signal, childEnvironment(), [&] {
            if (scriptGroups().isEmpty())
                return false;
            if (!sinceTheScriptBegan.isValid())
                sinceTheScriptBegan.start();
            return sinceTheScriptBegan.elapsed() >= 500;
        });
        ASSERT_TRUE(stopped) << "the run ended before its script was half a second in";
        ASSERT_EQ(scriptGroups().size(), 1);
        const pid_t group = scriptGroups().first();
        // Looked at once the program has exited, before anything else runs.
        const QList<platform::ProcessTable::Facts> left = platform::ProcessTable::runningInGroup(group);
        EXPECT_TRUE(left.isEmpty()) << left.size() << " processes of the script outlived the program";
        EXPECT_TRUE(logText().contains(QStringLiteral("Caught signal: %1\n").arg(signal))) << logText().toStdString();
        ASSERT_TRUE(QFile::rename(watched + QStringLiteral("/a.txt"), watched + QStringLiteral("/c.txt")));
        // A script that outlived the program would act now, on the old name.
        ASSERT_TRUE(waitUntilGone(group)) << "the script never ended";
        run(2);

        EXPECT_EQ(filesBelow(out), QStringList{QStringLiteral("c.txt=line")}) << logText().toStdString();
        EXPECT_EQ(namesBelow(watched), QStringList()) << "nothing stray, nothing left behind";
    }

    // The program stalls between starting the script's process and noting
    // it in the journal (a loaded machine), and is stopped or killed in the
    // stall: across this run and the next, the script runs once.
    void stoppedBeforeTheScriptIsNoted(int signal)
    {
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({extensionRule(QStringLiteral("txt"), {slowAppend(3)})});
        startScheduler();
        QProcessEnvironment stalling = childEnvironment();
        stalling.insert(QStringLiteral("FERLOWORKER_TEST_SCRIPT_START_STALL_MS"), QStringLiteral("3000"));
        // The stall begins once the script's process exists.
        const bool stopped = runStoppedWhen(realWorker, signal, stalling, [](pid_t worker) {
            return !platform::ProcessTable::childrenOf(worker).isEmpty();
        });
        ASSERT_TRUE(stopped) << "the run ended before it started the script";
        run(1);
        // A script the stopped run let loose runs on beside the next run's own.
        for (const pid_t group : scriptGroups())
            ASSERT_TRUE(waitUntilGone(group)) << "a script never ended";

        EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt")), QByteArray("line\nb\n")) << logText().toStdString();
        EXPECT_EQ(scriptGroups().size(), 1) << "the script began more than once";
    }

    void run(int count) { runUnforced(realWorker, count); }

    QString pids;
    QString out;
};

TEST_P(StopTableTest, NothingRunsOnAndNoScriptRunsTwice)
{
    (this->*GetParam().play)(GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopTableTest,
    ::testing::Values(StopRow{"TermDuringASlowScript", SIGTERM, &StopTableTest::stoppedDuringASlowScript},
                      StopRow{"HangupDuringASlowScript", SIGHUP, &StopTableTest::stoppedDuringASlowScript},
                      StopRow{"TermBeforeTheScriptIsNoted", SIGTERM, &StopTableTest::stoppedBeforeTheScriptIsNoted},
                      StopRow{"KillBeforeTheScriptIsNoted", SIGKILL, &StopTableTest::stoppedBeforeTheScriptIsNoted}),
    [](const ::testing::TestParamInfo<StopRow>& info) { return std::string(info.param.name); });

} // namespace
