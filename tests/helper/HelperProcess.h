#pragma once

#include "tests/helper/HelperFixture.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"

#include "platform/ipc/DBusServer.h"

#include <QFile>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QProcess>

#include <memory>

// The real helper program, run from a pane bundle made in the test's folder
// whose worker is the worker's test build (the counting action kind), on a
// private bus, with the test user's folders. The worker skips its pauses
// (FERLOWORKER_TEST_VIRTUAL_TIME) unless a test asks for real ones, so a run
// takes as long as its work.
class HelperProcessFixture : public HelperFixture {
protected:
    void SetUp() override
    {
        HelperFixture::SetUp();
        clock.setNow(platform::SystemClock().now());
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        connection = bus.connect();
        paneBundle = base + QStringLiteral("/Ferlo.prefPane");
        ASSERT_TRUE(QDir().mkpath(paneBundle + QStringLiteral("/Contents/bin")));
        ASSERT_TRUE(QFile::copy(ferlotest::binaryDir() + QStringLiteral("/resources/Info.plist"),
                                paneBundle + QStringLiteral("/Contents/Info.plist")));
        ASSERT_TRUE(QFile::link(ferlotest::binaryDir() + QStringLiteral("/tests/worker/ferloworker_testkit"),
                                paneBundle + QStringLiteral("/Contents/bin/ferloworker")));
    }
    void TearDown() override
    {
        for (auto& helper : helpers_)
            stopHelper(*helper);
        HelperFixture::TearDown();
    }

    static QString helperProgram() { return ferlotest::binaryDir() + QStringLiteral("/helper/program/FerloHelper"); }

    QProcessEnvironment helperEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : environment.keys())
            env.insert(key, environment.value(key));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("FERLOHELPER_TEST_PANE_BUNDLE"), paneBundle);
        if (virtualWorkerTime)
            env.insert(QStringLiteral("FERLOWORKER_TEST_VIRTUAL_TIME"), QStringLiteral("1"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Starts a helper and waits until it serves the scheduler's name.
    QProcess& startHelper()
    {
        helpers_.push_back(std::make_unique<QProcess>());
        QProcess& helper = *helpers_.back();
        helper.setProcessEnvironment(helperEnvironment());
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        ferlotest::PrivateBus::killWithParent(helper);
        const QString ownerBefore = nameOwner();
        helper.start(helperProgram(), {});
        EXPECT_TRUE(waitUntil([&] {
            const QString owner = nameOwner();
            return (!owner.isEmpty() && owner != ownerBefore) || helper.state() == QProcess::NotRunning;
        }));
        EXPECT_EQ(helper.state(), QProcess::Running);
        return helper;
    }

    void stopHelper(QProcess& helper)
    {
        if (helper.state() == QProcess::NotRunning)
            return;
        helper.terminate();
        if (!helper.waitForFinished(20000))
            helper.kill();
        helper.waitForFinished(5000);
    }

    QString nameOwner() const
    {
        const QDBusReply<QString> reply = connection.interface()->serviceOwner(ComVantorel_FerloCommon::schedulerServerName);
        return reply.isValid() ? reply.value() : QString();
    }

    QString helperLog() const
    {
        QFile log(ComVantorel_FerloCommon::ferloLogFilePath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Waits until the counting action has run `count` times in all.
    bool waitForActions(int count, int seconds = 120)
    {
        return waitUntil([&] { return loggedActions().size() >= count; }, seconds);
    }

    ferlotest::PrivateBus bus;
    QDBusConnection connection{QString()};
    // Whether the worker skips its pauses; its test of files being written
    // reads the real clock, so a slow writer needs real pauses.
    bool virtualWorkerTime = true;
    QString paneBundle;

private:
    std::vector<std::unique_ptr<QProcess>> helpers_;
};
