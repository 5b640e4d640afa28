/*
 * Answers D-Bus calls from two flags and sends signals, all on the one connection that publish()
 * stores. QtDBus hands calls at or below the manager's path to handleMessage(), which picks
 * answerManager() or answerProperty() by interface. A false from these means the call was not
 * handled, and QtDBus then replies with an error itself. publish() must come before any sending,
 * since connection_ is not connected until then.
 */
#include "tests/support/FakeLogind.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace ferlotest {

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString userSelfPath = QStringLiteral("/org/freedesktop/login1/user/self");
const QString userInterface = QStringLiteral("org.freedesktop.login1.User");

} // namespace

bool FakeLogind::publish(QDBusConnection connection)
{
    connection_ = std::move(connection);
    // SubPath lets this one object answer for the session and user paths too. The name comes last,
    // so a client that sees it appear finds the objects already there.
    return connection_.registerVirtualObject(managerPath, this, QDBusConnection::SubPath)
           && connection_.registerService(service);
}

bool FakeLogind::withdraw()
{
    // Only the name goes; the object stays registered on the connection.
    return connection_.unregisterService(service);
}

bool FakeLogind::prepareForSleep(bool sleeping)
{
    return connection_.send(prepareForSleepSignal(sleeping));
}

QDBusMessage FakeLogind::prepareForSleepSignal(bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(managerPath, managerInterface, QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    return signal;
}

bool FakeLogind::announce(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    QDBusMessage signal = QDBusMessage::createSignal(sessionPath, propertiesInterface, QStringLiteral("PropertiesChanged"));
    signal << interface << changed << invalidated;
    return connection_.send(signal);
}

bool FakeLogind::announceActive(bool active)
{
    // Set before the signal goes out, so a listener that reads the property back on hearing it
    // gets the new value.
    setActive(active);
    return announce(sessionInterface, {{QStringLiteral("Active"), active}});
}

void FakeLogind::deliverTo(QDBusConnection listener)
{
    // The D-Bus library answers Ping itself, without handleMessage(), so blocking this thread does
    // not hold up the reply.
    listener.call(QDBusMessage::createMethodCall(service, managerPath, QStringLiteral("org.freedesktop.DBus.Peer"),
                                                 QStringLiteral("Ping")),
                  QDBus::Block, 10000);
    // Handling one event can queue another, which a later pass then delivers.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

QString FakeLogind::introspect(const QString&) const
{
    return {};
}

bool FakeLogind::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    if (message.interface() == managerInterface)
        return answerManager(message, connection);
    if (message.interface() == propertiesInterface && message.member() == QLatin1String("Get"))
        return answerProperty(message, connection);
    return false;
}

bool FakeLogind::answerManager(const QDBusMessage& message, const QDBusConnection& connection) const
{
    if (message.path() != managerPath || message.member() != QLatin1String("GetSessionByPID"))
        return false;
    // A refused lookup still counts as handled: the error reply is sent here, so QtDBus must not
    // add its own.
    if (outsideSession_)
        return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                                                        QStringLiteral("The process is in no session.")));
    return connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath))));
}

bool FakeLogind::answerProperty(const QDBusMessage& message, const QDBusConnection& connection) const
{
    // value() yields an invalid variant for a missing argument, which becomes an empty string and
    // matches no property below.
    const QString interface = message.arguments().value(0).toString();
    const QString property = message.arguments().value(1).toString();
    // Get is declared to return a variant, so the bool is wrapped; bare, it would go out with the
    // wrong signature.
    if (message.path() == sessionPath && interface == sessionInterface && property == QLatin1String("Active"))
        return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(active_))));
    // The user's graphical session, (so) inside the property's variant.
    if (message.path() == userSelfPath && interface == userInterface && property == QLatin1String("Display")) {
        // Built by hand, so no metatype has to be registered for the pair. The path is the one
        // GetSessionByPID returns, so both ways lead to the same session.
        QDBusArgument display;
        display.beginStructure();
        display << QStringLiteral("7") << QDBusObjectPath(sessionPath);
        display.endStructure();
        return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(display)))));
    }
    return false;
}

} // namespace ferlotest
