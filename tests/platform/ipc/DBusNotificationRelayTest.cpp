// Distributed notifications heard as typed Qt signals: only the signal of
// the relay's path, interface and name with a string and a dictionary
// arrives, whoever sent it, and a deleted relay hears nothing.
#include "platform/ipc/DBusNotificationRelay.h"

#include "tests/support/CoreApplication.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

using platform::DBusNotificationRelay;

namespace {

const QString path = QStringLiteral("/com/example/Announcer");
const QString interface = QStringLiteral("com.example.Announcements");
const QString name = QStringLiteral("somethingHappened");

// What a listener heard, through members as a receiver declares them.
class Listener : public QObject {
public:
    void heard(const QString& object, const QVariantMap& userInfo)
    {
        entries.append(object + QLatin1Char('=') + userInfo.value(QStringLiteral("what")).toString());
    }
    void heardObject(const QString& object) { objects.append(object); }

    QStringList entries;
    QStringList objects;
};

class DBusNotificationRelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ferlotest::ensureCoreApplication("test_platform_ipc");
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        sender = bus.connect();
        listening = bus.connect();
    }

    void send(const QString& atPath, const QString& inInterface, const QString& named, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(atPath, inInterface, named);
        signal.setArguments(arguments);
        ASSERT_TRUE(sender.send(signal));
    }
    void announce(const QString& object, const QString& what)
    {
        send(path, interface, name, {object, QVariantMap{{QStringLiteral("what"), what}}});
    }

    ferlotest::PrivateBus bus;
    QDBusConnection sender{QString()};
    QDBusConnection listening{QString()};
};

// Signals that differ from the relay's in one respect each go first; the
// matching one last shows that all of them were delivered by then.
TEST_F(DBusNotificationRelayTest, OnlyItsSignalWithAStringAndADictionaryArrives)
{
    Listener listener;
    auto* relay = DBusNotificationRelay::listen(listening, path, interface, name, &listener, &Listener::heard);
    ASSERT_TRUE(relay->isListening());
    EXPECT_EQ(relay->parent(), &listener);

    const QVariantMap info{{QStringLiteral("what"), QStringLiteral("other")}};
    send(QStringLiteral("/com/example/Elsewhere"), interface, name, {QStringLiteral("a"), info});
    send(path, QStringLiteral("com.example.Other"), name, {QStringLiteral("b"), info});
    send(path, interface, QStringLiteral("somethingElse"), {QStringLiteral("c"), info});
    send(path, interface, name, {QStringLiteral("d")});
    send(path, interface, name, {42, info});
    announce(QStringLiteral("com.example.Announcer"), QStringLiteral("last"));

    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !listener.entries.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.entries, QStringList{QStringLiteral("com.example.Announcer=last")});
}

TEST_F(DBusNotificationRelayTest, AMemberThatTakesTheObjectAloneHearsIt)
{
    Listener listener;
    DBusNotificationRelay::listen(listening, path, interface, name, &listener, &Listener::heardObject);
    announce(QStringLiteral("com.example.Announcer"), QStringLiteral("x"));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !listener.objects.isEmpty(); }));
    EXPECT_EQ(listener.objects, QStringList{QStringLiteral("com.example.Announcer")});
}

TEST_F(DBusNotificationRelayTest, ADeletedRelayHearsNothingMore)
{
    Listener gone;
    Listener staying;
    QPointer<DBusNotificationRelay> relay =
        DBusNotificationRelay::listen(listening, path, interface, name, &gone, &Listener::heard);
    DBusNotificationRelay::listen(listening, path, interface, name, &staying, &Listener::heard);
    delete relay.data();

    announce(QStringLiteral("one"), QStringLiteral("after"));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !staying.entries.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.entries.isEmpty());
}

TEST_F(DBusNotificationRelayTest, WithoutABusItSaysItIsNotListening)
{
    const DBusNotificationRelay relay(QDBusConnection(QStringLiteral("no such connection")), path, interface, name);
    EXPECT_FALSE(relay.isListening());
}

} // namespace
