#include "platform/ipc/LoginSessionWatcher.h"
#include "tests/support/TestSupport.h"

#include "tests/support/CoreApplication.h"
#include "tests/support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

using platform::LoginSessionWatcher;

namespace {

const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_32");

// logind's session object as far as the watcher reads it: "Active".
class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ active)

public:
    bool active() const { return active_; }
    bool active_ = false;
};

// logind's manager: every process belongs to the one session.
class FakeManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
};

// logind's user/self, for a process outside any session: its "Display"
// session, (so) inside the property's variant.
class FakeUser : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Get") || message.arguments().value(1).toString() != QLatin1String("Display"))
            return false;
        QDBusArgument display;
        display.beginStructure();
        display << QStringLiteral("2") << QDBusObjectPath(sessionPath);
        display.endStructure();
        return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(display)))));
    }
};

class LoginSessionWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ferlotest::ensureCoreApplication("test_platform_ipc");
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        logind = bus.connect();
        client = bus.connect();
        ASSERT_TRUE(logind.registerObject(sessionPath, &session, QDBusConnection::ExportAllContents));
        ASSERT_TRUE(logind.registerObject(LoginSessionWatcher::managerPath, &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(logind.registerService(LoginSessionWatcher::service));
    }

    // Sends logind's PropertiesChanged for the session and lets it arrive.
    void announce(const QString& interface, const QVariantMap& changed, const QStringList& invalidated = {})
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        signal << interface << changed << invalidated;
        ASSERT_TRUE(logind.send(signal));
        settle();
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

    // Runs the event loop until a ping through the bus came back, so that
    // everything sent before it was delivered.
    void settle()
    {
        QDBusMessage ping = QDBusMessage::createMethodCall(LoginSessionWatcher::service, LoginSessionWatcher::managerPath,
                                                           QStringLiteral("org.freedesktop.DBus.Peer"),
                                                           QStringLiteral("Ping"));
        client.call(ping, QDBus::Block, 10000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    static bool waitUntil(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(ferlotest::generousWaitMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return done();
    }

    ferlotest::PrivateBus bus;
    QDBusConnection logind{QString()};
    QDBusConnection client{QString()};
    FakeSession session;
    FakeManager manager;
    FakeUser user;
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
    session.active_ = true;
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
    logind.unregisterObject(LoginSessionWatcher::managerPath);
    ASSERT_TRUE(logind.registerVirtualObject(LoginSessionWatcher::selfUserPath, &user));
    LoginSessionWatcher watcher(client);
    ASSERT_TRUE(waitUntil([&] { return watcher.sessionPath() == sessionPath; }));
    EXPECT_EQ(activationsOverOffAndOn(watcher), 1);
}

TEST_F(LoginSessionWatcherTest, WithoutLogindNothingIsWatched)
{
    ASSERT_TRUE(logind.unregisterService(LoginSessionWatcher::service));
    LoginSessionWatcher watcher(client);
    settle();
    EXPECT_TRUE(watcher.sessionPath().isEmpty());
}

} // namespace

#include "LoginSessionWatcherTest.moc"
