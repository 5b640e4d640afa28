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
        if (!worker.waitForFinished(120000)) {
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
    ::kill(pid_t(worker.processId()), SIGTERM);
    ASSERT_TRUE(worker.waitForFinished(30000));
    EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(worker.exitCode(), 1);
    QFile after(databasePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), stored);
}

TEST_F(WorkerProgramTest, RunsKilledAtRandomMomentsNeverTearTheDatabaseNorRepeatAnAction)
{
    constexpr int files = 300;
    constexpr int kills = 15;
    for (int i = 0; i < files; ++i)
        makeFile(watched + QStringLiteral("/file%1.txt").arg(i, 3, 10, QLatin1Char('0')));
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("All"));
    rule->setCriteria(platform::Array{Value(ruletest::leaf("extension", ruletest::equalTo(), Value(QStringLiteral("txt"))))});
    rule->setActions(platform::Array{Value(CountingAction::make(QStringLiteral("All"), actionLog))});
    saveRules({rule});

    startScheduler();
    QRandomGenerator random(20261212);
    for (int round = 0; round < kills; ++round) {
        const int done = int(loggedActions().size());
        if (done >= files)
            break;
        const int killAt = 1 + int(random.bounded(quint32(std::max(1, (files - done) / 3))));
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("FERLO_TEST_KILL_AT_ACTION"), QString::number(killAt));
        const Ending ending = runProgram(testWorker, {folder->identifier()}, extra);
        EXPECT_EQ(ending.status, QProcess::CrashExit) << "round " << round;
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
    const QStringList actions = loggedActions();
    EXPECT_EQ(actions.size(), files);
    EXPECT_EQ(QSet<QString>(actions.begin(), actions.end()).size(), files) << "no file was acted on twice";
}

} // namespace
