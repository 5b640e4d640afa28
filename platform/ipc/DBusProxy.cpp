#include "platform/ipc/DBusProxy.h"

#include "platform/ipc/IpcError.h"
#include "platform/ipc/TypeSignatures.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QElapsedTimer>

namespace platform {

DBusProxy::DBusProxy(QString service, QString path, QString interface, QDBusConnection connection, int timeoutMs)
    : service_(std::move(service)),
      path_(std::move(path)),
      interface_(std::move(interface)),
      connection_(std::move(connection)),
      timeoutMs_(timeoutMs)
{
    settleTypeSignatures();
}

bool DBusProxy::call(const QString& method, const QVariantList& arguments, QVariantList* reply, Error* error) const
{
    if (!connection_.isConnected())
        return fail(error, notConnected(method));
    QElapsedTimer waited;
    waited.start();
    const QDBusMessage answer = connection_.call(message(method, arguments), QDBus::Block, timeoutMs_);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return fail(error, errorFor(method, answer, waited.elapsed()));
    if (reply)
        *reply = answer.arguments();
    return true;
}

bool DBusProxy::send(const QString& method, const QVariantList& arguments, Error* error) const
{
    if (!connection_.isConnected())
        return fail(error, notConnected(method));
    QDBusMessage oneWay = message(method, arguments);
    oneWay.setAutoStartService(false);
    // QtDBus marks a method call sent this way as wanting no reply.
    if (!connection_.send(oneWay))
        return fail(error, ipcError(IpcError::BadValue, QStringLiteral("Cannot send %1 to %2: %3")
                                                            .arg(method, service_, connection_.lastError().message())));
    return true;
}

QDBusMessage DBusProxy::message(const QString& method, const QVariantList& arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service_, path_, interface_, method);
    message.setArguments(arguments);
    return message;
}

Error DBusProxy::errorFor(const QString& method, const QDBusMessage& reply, qint64 waitedMs) const
{
    const QDBusError error(reply);
    switch (error.type()) {
    case QDBusError::NoReply:
        // The bus says the same when the server left without answering;
        // that comes sooner and is told apart as a remote error.
        if (waitedMs < timeoutMs_ * 9 / 10)
            break;
        [[fallthrough]];
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return ipcError(IpcError::Timeout, QStringLiteral("%1 on %2 did not answer within %3 ms.")
                                               .arg(method, service_).arg(timeoutMs_));
    case QDBusError::Disconnected: return notConnected(method);
    default: break;
    }
    if (error.type() == QDBusError::ServiceUnknown
        || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return ipcError(IpcError::NoSuchService,
                        QStringLiteral("Cannot call %1: no program owns the bus name %2.").arg(method, service_));
    return ipcError(IpcError::RemoteError, QStringLiteral("%1 on %2 failed: %3 (%4)")
                                               .arg(method, service_, error.message(), error.name()));
}

Error DBusProxy::notConnected(const QString& method) const
{
    return ipcError(IpcError::NotConnected,
                    QStringLiteral("Cannot call %1 on %2: not connected to the bus.").arg(method, service_));
}

} // namespace platform
