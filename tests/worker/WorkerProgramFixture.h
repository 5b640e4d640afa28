#pragma once

// The real program, started as the scheduler starts it, against the fake
// scheduler on a private bus.

#include "tests/worker/WorkerFixture.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>

#include <functional>

#include <csignal>

namespace ferlotest {

inline QString programPath(const char* relative)
{
    return ferlotest::binaryDir() + QLatin1Char('/') + QLatin1String(relative);
}

inline const QString realWorker = programPath("worker/program/ferloworker");
inline const QString testWorker = programPath("tests/worker/ferloworker_testkit");
inline const QString fakeScheduler = programPath("tests/support/fake_scheduler/fake_scheduler");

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

    // The scheduler writes a line per call: those no test waited for are
    // read off before each run, or after a few hundred runs its pipe is
    // full, it stops answering, and each run ends at once doing nothing.
    void drainScheduler()
    {
        while (scheduler.state() == QProcess::Running && scheduler.waitForReadyRead(0))
            scheduler.readAll();
    }

    Ending runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& extra = QProcessEnvironment())
    {
        drainScheduler();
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

    // One run of `program` with its real pauses, sent `signal` as soon as
    // it logs that it sleeps after a pass (the pass's database written):
    // whether it did; a run that ended before pausing was not stopped.
    bool runStoppedInThePause(const QString& program, int signal)
    {
        setPreference(QStringLiteral("Debug"), platform::Value(1));
        const QString log = ComVantorel_FerloCommon::ferloLogFilePath();
        const qint64 logStart = QFileInfo(log).size();
        QProcessEnvironment env = childEnvironment();
        env.remove(QStringLiteral("FERLOWORKER_TEST_VIRTUAL_TIME"));
        const bool stopped = runStoppedWhen(program, signal, env, [&] {
            QFile read(log);
            return read.open(QIODevice::ReadOnly) && read.seek(logStart) && read.readAll().contains("DEBUG: Sleeping");
        });
        setPreference(QStringLiteral("Debug"), platform::Value(0));
        return stopped;
    }

    // One run of `program` in `env`, sent `signal` as soon as `due` answers
    // true (asked about every millisecond): whether it was; a run that
    // ended first was not stopped.
    bool runStoppedWhen(const QString& program, int signal, const QProcessEnvironment& env,
                        const std::function<bool()>& due)
    {
        return runStoppedWhen(program, signal, env, std::function<bool(pid_t)>([&](pid_t) { return due(); }));
    }
    // As above, `due` asked with the running program's process id.
    bool runStoppedWhen(const QString& program, int signal, const QProcessEnvironment& env,
                        const std::function<bool(pid_t)>& due)
    {
        drainScheduler();
        QProcess worker;
        worker.setProcessEnvironment(env);
        worker.setProcessChannelMode(QProcess::ForwardedChannels);
        worker.start(program, {folder->identifier()});
        bool stopped = false;
        QElapsedTimer waited;
        waited.start();
        while (worker.waitForStarted() && worker.state() == QProcess::Running && waited.elapsed() < 120000) {
            if (due(pid_t(worker.processId()))) {
                stopped = ::kill(pid_t(worker.processId()), signal) == 0;
                break;
            }
            worker.waitForFinished(1);
        }
        if (!worker.waitForFinished(stopped ? 20000 : 600000))
            worker.kill();
        worker.waitForFinished();
        return stopped;
    }

    // `count` runs of `program` as the helper starts them (not forced),
    // each to exit status 0.
    void runUnforced(const QString& program, int count)
    {
        for (int run = 0; run < count; ++run)
            ASSERT_EQ(runProgram(program, {folder->identifier()}).code, 0) << "run " << run;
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

} // namespace ferlotest
