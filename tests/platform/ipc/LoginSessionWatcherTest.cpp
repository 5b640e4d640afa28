#include "platform/ipc/LoginSessionWatcher.h"
#include "tests/support/TestSupport.h"

#include "tests/support/CoreApplication.h"
#include "tests/support/FakeLogind.h"
#include "tests/support/PrivateBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

using platform::LoginSessionWatcher;

namespace {

using ferlotest::FakeLogind;
const QString sessionPath = FakeLogind::sessionPath;

class LoginSessionWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ferlotest::ensureCoreApplication("test_platform_ipc");
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        client = bus.connect();
        logind.setActive(false);
        ASSERT_TRUE(logind.publish(bus.connect()));
    }

    // Sends logind's PropertiesChanged for the session and lets it arrive.
    void announce(const QString& interface, const QVariantMap& changed, const QStringList& invalidated = {})
    {
        ASSERT_TRUE(logind.announce(interface, changed, invalidated));
        logind.deliverTo(client);
    }

    // Announces the watched session going inactive, then active again, and
    // answers how often the watcher then said that it became active.
    int activationsOverOffAndOn(LoginSessionWatcher& watcher)
    {
        int heard = 0;
        QObject listening; // the connection ends with this call
        QObject::connect(&watcher, &LoginSessionWatcher::sessionBecameActive, &listening, [&] { ++heard; });
        announce(LoginSessionWatcher::sessionInterface, {{QStringLiteral("Active"), false}});
        announce(LoginSessionWatcher::sessionInterface, {{QStringLiteral("Active"), true}});
        return heard;
    }

    static bool waitUntil(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(ferlotest::generousWaitMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return done();
    }

    ferlotest::PrivateBus bus;
    QDBusConnection client{QString()};
    FakeLogind logind;
};

TEST_F(LoginSessionWatcherTest, OnlyASwitchBackToTheSessionIsHeard)
{
    LoginSessionWatcher watcher(client, sessionPath, true);
    int heard = 0;
    QObject::connect(&watcher, &LoginSessionWatcher::sessionBecameActive, [&] { ++heard; });
    const QString sessionInterface = LoginSessionWatcher::sessionInterface;

    announce(sessionInterface, {{QStringLiteral("Active"), true}});
    EXPECT_EQ(heard, 0) << "already active";
    announce(sessionInterface, {{QStringLiteral("Active"), false}});
    announce(QStringLiteral("org.freedesktop.login1.Seat"), {{QStringLiteral("Active"), true}});
    announce(sessionInterface, {{QStringLiteral("IdleHint"), true}});
    EXPECT_EQ(heard, 0) << "another interface or another property";
    announce(sessionInterface, {{QStringLiteral("Active"), true}});
    EXPECT_EQ(heard, 1);

    // logind may only say that the value changed: it is asked for.
    announce(sessionInterface, {{QStringLiteral("Active"), false}});
    logind.setActive(true);
    announce(sessionInterface, {}, {QStringLiteral("Active")});
    EXPECT_TRUE(waitUntil([&] { return heard == 2; }));
}

TEST_F(LoginSessionWatcherTest, TheOwnSessionIsFoundThroughLogind)
{
    LoginSessionWatcher watcher(client);
    ASSERT_TRUE(waitUntil([&] { return watcher.sessionPath() == sessionPath; }));
    EXPECT_EQ(activationsOverOffAndOn(watcher), 1);
}

// Started by the bus, as the helper usually is, the process is in no session.
TEST_F(LoginSessionWatcherTest, OutsideASessionTheUsersGraphicalSessionIsWatched)
{
    logind.setOutsideSession(true);
    LoginSessionWatcher watcher(client);
    ASSERT_TRUE(waitUntil([&] { return watcher.sessionPath() == sessionPath; }));
    EXPECT_EQ(activationsOverOffAndOn(watcher), 1);
}

TEST_F(LoginSessionWatcherTest, WithoutLogindNothingIsWatched)
{
    ASSERT_TRUE(logind.withdraw());
    LoginSessionWatcher watcher(client);
    // Nobody answers: the watcher's question comes back as an error.
    logind.deliverTo(client);
    EXPECT_TRUE(watcher.sessionPath().isEmpty());
}

} // namespace
