// The real program, started as the scheduler starts it, against the fake
// scheduler on a private bus: exit statuses, the lock, what it links, the
// conversation, and runs killed at any moment.

#include "tests/worker/WorkerFixture.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QRandomGenerator>

#include <csignal>

using platform::Dictionary;
using platform::Value;

namespace {

QString programPath(const char* relative)
{
    return ferlotest::binaryDir() + QLatin1Char('/') + QLatin1String(relative);
}

const QString realWorker = programPath("worker/program/ferloworker");
const QString testWorker = programPath("tests/worker/ferloworker_testkit");
const QString fakeScheduler = programPath("tests/support/fake_scheduler/fake_scheduler");

class WorkerProgramTest : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        // The program reads the real clock: files are dated against it.
        clock.setNow(platform::SystemClock().now());
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        watched = work + QStringLiteral("/Inbox");
        watch(watched);
        record = base + QStringLiteral("/scheduler.log");
    }
    void TearDown() override
    {
        stopScheduler();
        WorkerFixture::TearDown();
    }

    void stopScheduler()
    {
        if (scheduler.state() == QProcess::NotRunning)
            return;
        scheduler.closeWriteChannel();
        if (!scheduler.waitForFinished(5000))
            scheduler.kill();
        scheduler.waitForFinished(5000);
    }

    QProcessEnvironment childEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : environment.keys())
            env.insert(key, environment.value(key));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("FERLOWORKER_TEST_VIRTUAL_TIME"), QStringLiteral("1"));
        env.insert(QStringLiteral("FERLOWORKER_TEST_CALL_TIMEOUT_MS"), QStringLiteral("20000"));
        return env;
    }

    void startScheduler(const QStringList& answers = {})
    {
        scheduler.setProcessEnvironment(childEnvironment());
        scheduler.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ferlotest::PrivateBus::killWithParent(scheduler);
        scheduler.start(fakeScheduler, QStringList{QStringLiteral("--record"), record} + answers);
        ASSERT_TRUE(waitForSchedulerLine("ready"));
    }

    // Waits until the scheduler printed a line beginning with `prefix`.
    bool waitForSchedulerLine(const char* prefix)
    {
        for (int round = 0; round < 600; ++round) {
            while (scheduler.canReadLine()) {
                if (scheduler.readLine().startsWith(prefix))
                    return true;
            }
            if (!scheduler.waitForReadyRead(100) && scheduler.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

    struct Ending {
        QProcess::ExitStatus status = QProcess::CrashExit;
        int code = -1;
    };

    Ending runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& extra = QProcessEnvironment())
    {
        QProcess worker;
        QProcessEnvironment env = childEnvironment();
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        worker.setProcessEnvironment(env);
        worker.setProcessChannelMode(QProcess::ForwardedChannels);
        worker.start(program, arguments);
        if (!worker.waitForFinished(600000)) {
            worker.kill();
            worker.waitForFinished();
            return {};
        }
        return {worker.exitStatus(), worker.exitCode()};
    }

    QStringList schedulerCalls() const
    {
        QFile file(record);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                              : QStringList();
    }

    QString databasePath() const { return ComVantorel_FerloCommon::dbPathForFolder(*folder); }

    ferlotest::PrivateBus bus;
    QProcess scheduler;
    QString watched;
    QString record;
};

TEST_F(WorkerProgramTest, BadArgumentsExitOneAndEveryOtherEndZero)
{
    EXPECT_EQ(runProgram(realWorker, {}).code, 1);
    EXPECT_EQ(runProgram(realWorker, {QStringLiteral("..")}).code, 1);
    EXPECT_EQ(runProgram(realWorker, {QStringLiteral("a/b")}).code, 1);
    const Ending unknown = runProgram(realWorker, {QStringLiteral("no-such-folder"), QStringLiteral("forced")});
    EXPECT_EQ(unknown.status, QProcess::NormalExit);
    EXPECT_EQ(unknown.code, 0);
}

TEST_F(WorkerProgramTest, ASecondWorkerOnTheSameFolderExitsOneWithoutTouchingTheDatabase)
{
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    makeFile(watched + QStringLiteral("/a.txt"));
    ASSERT_TRUE(QDir().mkpath(ComVantorel_FerloCommon::ferloApplicationSupportPath()));
    const int lock = ComVantorel_FerloCommon::lockFileAtPath(
        ComVantorel_FerloCommon::ferloApplicationSupportPath() + QLatin1Char('/') + folder->identifier(), false);
    ASSERT_NE(lock, -1);
    EXPECT_EQ(runProgram(testWorker, {folder->identifier()}).code, 1);
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
    EXPECT_TRUE(loggedActions().isEmpty());
    ::close(lock);
}

TEST_F(WorkerProgramTest, TheProgramLinksNoGuiLibrary)
{
    QByteArray output;
    ASSERT_EQ(ferlotest::runProgram(QStringLiteral("readelf"), {QStringLiteral("-d"), realWorker}, &output), 0);
    ASSERT_TRUE(output.contains("Qt6Core")) << output.toStdString();
    EXPECT_FALSE(output.contains("Qt6Gui"));
    EXPECT_FALSE(output.contains("Qt6Widgets"));
}

TEST_F(WorkerProgramTest, ARunChecksInActsOnceAndSendsItsMetrics)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    makeFile(watched + QStringLiteral("/b.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    startScheduler();
    const Ending first = runProgram(testWorker, {folder->identifier()});
    EXPECT_EQ(first.status, QProcess::NormalExit);
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("A a.txt")});
    const QStringList calls = schedulerCalls();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_TRUE(calls.first().startsWith(QStringLiteral("lastFileEventForPath ") + QFileInfo(watched).canonicalFilePath()));
    EXPECT_TRUE(calls.contains(QStringLiteral("updateSchedulingForFolder ") + folder->identifier()));

    QFile metricsFile(record + QStringLiteral(".metrics.plist"));
    ASSERT_TRUE(metricsFile.open(QIODevice::ReadOnly));
    const Dictionary metrics = platform::PropertyList::read(metricsFile.readAll()).toDictionary();
    EXPECT_TRUE(metrics.value(QStringLiteral("directoryDepth")).isInteger());
    EXPECT_TRUE(metrics.value(QStringLiteral("requestedSchedulingTime")).isDate());
    EXPECT_TRUE(metrics.value(QStringLiteral("unavailablePaths")).isArray());
    EXPECT_TRUE(metrics.value(QStringLiteral("triggerPaths")).isString());

    const Ending second = runProgram(testWorker, {folder->identifier()});
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(loggedActions().size(), 1) << "the unchanged folder runs nothing";
    EXPECT_EQ(runProgram(testWorker, {folder->identifier(), QStringLiteral("force")}).code, 0);
    EXPECT_EQ(loggedActions().size(), 2) << "a forced run acts again";
}

TEST_F(WorkerProgramTest, SigtermInTheMiddleOfARunExitsOneAndLeavesTheDatabaseWhole)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    startScheduler();
    EXPECT_EQ(runProgram(testWorker, {folder->identifier()}).code, 0);
    stopScheduler();
    QFile before(databasePath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray stored = before.readAll();

    // The scheduler never answers the check-in: the worker waits there.
    startScheduler({QStringLiteral("--events"), QStringLiteral("silent")});
    QProcess worker;
    worker.setProcessEnvironment(childEnvironment());
    worker.start(testWorker, {folder->identifier()});
    ASSERT_TRUE(waitForSchedulerLine("lastFileEventForPath"));
    // A broken pipe is no reason to end a run: SIGPIPE is ignored.
    ::kill(pid_t(worker.processId()), SIGPIPE);
    ::kill(pid_t(worker.processId()), SIGTERM);
    ASSERT_TRUE(worker.waitForFinished(30000));
    EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(worker.exitCode(), 1);
    QFile log(ComVantorel_FerloCommon::ferloLogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("Caught signal: 15\n"));
    EXPECT_FALSE(logged.contains("Caught signal: 13"));
    QFile after(databasePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), stored);
}

// FERLO_KILL_TEST_FILES and FERLO_KILL_TEST_KILLS make it the long version
// (2,000 files, 100 kills) outside the suite; FERLO_KILL_TEST_TIMED kills at
// random moments of the clock instead of between two actions.
TEST_F(WorkerProgramTest, RunsKilledAtRandomMomentsNeverTearTheDatabaseNorRepeatAnAction)
{
    const int files = qEnvironmentVariableIntValue("FERLO_KILL_TEST_FILES") > 0
                          ? qEnvironmentVariableIntValue("FERLO_KILL_TEST_FILES")
                          : 300;
    const int kills = qEnvironmentVariableIntValue("FERLO_KILL_TEST_KILLS") > 0
                          ? qEnvironmentVariableIntValue("FERLO_KILL_TEST_KILLS")
                          : 15;
    const bool timedKills = qEnvironmentVariableIsSet("FERLO_KILL_TEST_TIMED");
    int killed = 0;
    for (int i = 0; i < files; ++i)
        makeFile(watched + QStringLiteral("/file%1.txt").arg(i, 3, 10, QLatin1Char('0')));
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("All"));
    rule->setCriteria(platform::Array{Value(ruletest::leaf("extension", ruletest::equalTo(), Value(QStringLiteral("txt"))))});
    rule->setActions(platform::Array{Value(CountingAction::make(QStringLiteral("All"), actionLog))});
    saveRules({rule});

    startScheduler();
    QRandomGenerator random(20261212);
    for (int round = 0; round < kills; ++round) {
        // Timed kills go on once every file is done: runs that only walk and
        // write the database are killed then.
        const int done = int(loggedActions().size());
        if (done >= files && !timedKills)
            break;
        const int killAt = 1 + int(random.bounded(quint32(std::max(1, 2 * (files - done) / (kills - round)))));
        ++killed;
        if (timedKills) {
            // The long version also kills at moments of the clock, inside database writes too.
            QProcess worker;
            worker.setProcessEnvironment(childEnvironment());
            worker.start(testWorker, {folder->identifier()});
            if (!worker.waitForFinished(int(random.bounded(quint32(1500)))))
                worker.kill();
            worker.waitForFinished();
        } else {
            QProcessEnvironment extra;
            extra.insert(QStringLiteral("FERLO_TEST_KILL_AT_ACTION"), QString::number(killAt));
            // Killed, or done before its kill point came.
            const Ending ending = runProgram(testWorker, {folder->identifier()}, extra);
            EXPECT_TRUE(ending.status == QProcess::CrashExit || ending.code == 0) << "round " << round;
        }
        if (QFileInfo::exists(databasePath())) {
            QFile file(databasePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            platform::Error error;
            const Value root = platform::PropertyList::read(file.readAll(), &error);
            ASSERT_TRUE(root.isDictionary()) << "round " << round << ": " << error.toString().toStdString();
        }
        ASSERT_TRUE(QDir(ComVantorel_FerloCommon::ferloApplicationSupportPath())
                        .entryList({QStringLiteral("*.damaged-*")}, QDir::Files)
                        .isEmpty());
    }
    ASSERT_EQ(runProgram(testWorker, {folder->identifier()}).code, 0);
    RecordProperty("kills", killed);
    const QStringList actions = loggedActions();
    EXPECT_EQ(actions.size(), files);
    EXPECT_EQ(QSet<QString>(actions.begin(), actions.end()).size(), files) << "no file was acted on twice";
}

} // namespace

namespace {

// Runs the test worker in a mount namespace of its own after `mounts` (shell
// commands with "$1" the watched folder), so that nothing is left mounted.
// Skips the test where namespaces or mounts are not allowed.
class MountedVolumeTest : public WorkerProgramTest {
protected:
    int runWithMounts(const QString& mounts)
    {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            return -2;
        QProcess worker;
        worker.setProcessEnvironment(childEnvironment());
        worker.setProcessChannelMode(QProcess::ForwardedChannels);
        worker.start(QStringLiteral("unshare"),
                     {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                      QStringLiteral("-c"), mounts + QStringLiteral(" || exit 77; exec \"$2\" \"$3\""), QStringLiteral("sh"),
                      watched, testWorker, folder->identifier()});
        if (!worker.waitForFinished(120000)) {
            worker.kill();
            worker.waitForFinished();
            return -1;
        }
        return worker.exitStatus() == QProcess::NormalExit ? worker.exitCode() : -1;
    }
};

TEST_F(MountedVolumeTest, ABindMountOfTheWatchedFolderInsideItIsNotWalkedAgain)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/loop")));
    saveRules({countingRule(QStringLiteral("loop"), QStringLiteral("Enter"), Dictionary{{QStringLiteral("recurse"), true}}),
               countingRule(QStringLiteral("a.txt"), QStringLiteral("Count"))});
    startScheduler();
    const int code = runWithMounts(QStringLiteral("mount --bind \"$1\" \"$1/loop\""));
    if (code == -2 || code == 77)
        GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(code, 0);
    EXPECT_EQ(loggedActions(), (QStringList{QStringLiteral("Count a.txt"), QStringLiteral("Enter loop")}));
}

TEST_F(MountedVolumeTest, AnotherFileSystemMountedInsideIsWalkedWithItsOwnEnumerator)
{
    ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/volume")));
    saveRules({countingRule(QStringLiteral("volume"), QStringLiteral("Enter"), Dictionary{{QStringLiteral("recurse"), true}}),
               countingRule(QStringLiteral("b.txt"), QStringLiteral("Count"))});
    startScheduler();
    const int code = runWithMounts(QStringLiteral("mount -t tmpfs ferlotest \"$1/volume\" && echo x > \"$1/volume/b.txt\""));
    if (code == -2 || code == 77)
        GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(code, 0);
    EXPECT_EQ(loggedActions(), (QStringList{QStringLiteral("Enter volume"), QStringLiteral("Count b.txt")}));
}

} // namespace

namespace {

TEST_F(WorkerProgramTest, EventsReachTheNotifierOneWay)
{
    const QString downloads = info->userDownloadsDirectory();
    watch(downloads);
    makeFile(downloads + QStringLiteral("/old.zip.download"), "x", 3 * 86400);
    auto set = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
    set->setOption(true, ComVantorel_FerloRuleSet::purgePartialDownloadsOption);
    set->setOption(1.0, ComVantorel_FerloRuleSet::partialDownloadMaxAgeOption);
    platform::Error error;
    ASSERT_TRUE(set->flushWithError(&error)) << error.toString().toStdString();
    ComVantorel_FerloRuleSet::deleteAllRules();

    startScheduler({QStringLiteral("--notifier"), QStringLiteral("yes")});
    ASSERT_EQ(runProgram(realWorker, {folder->identifier()}).code, 0);
    ASSERT_TRUE(waitForSchedulerLine("postNotification"));
    const QStringList posted = schedulerCalls().filter(QStringLiteral("postNotification"));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first(), QStringLiteral("postNotification File Event|File moved|Incomplete download old.zip.download "
                                             "has been sitting around too long. Moving to Trash.|")
                                  + downloads + QStringLiteral("/old.zip.download"));
    EXPECT_FALSE(QFileInfo::exists(downloads + QStringLiteral("/old.zip.download")));
}

} // namespace
