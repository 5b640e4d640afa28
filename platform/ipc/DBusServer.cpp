#include "platform/ipc/DBusServer.h"

#include "platform/ipc/IpcError.h"
#include "platform/ipc/TypeSignatures.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QMetaObject>
#include <QObject>

namespace platform {

namespace {

const char* const interfaceClassInfo = "D-Bus Interface";

QString classNameOf(const QObject* object) { return QString::fromLatin1(object->metaObject()->className()); }

} // namespace

DBusServer::DBusServer(QDBusConnection connection) : connection_(std::move(connection))
{
    settleTypeSignatures();
}

DBusServer::~DBusServer()
{
    unpublish();
}

bool DBusServer::publish(QObject* object, const QString& path, const QString& serviceName, Error* error,
                         Takeover takeover)
{
    if (isPublished())
        return fail(error, ipcError(IpcError::ExportFailed, QStringLiteral("Cannot publish %1: this server already "
                                                                           "publishes %2.")
                                                                .arg(serviceName, serviceName_)));
    if (!connection_.isConnected() || !connection_.interface())
        return fail(error, ipcError(IpcError::NotConnected,
                                    QStringLiteral("Cannot publish %1: not connected to a bus.").arg(serviceName)));
    if (!object || object->metaObject()->indexOfClassInfo(interfaceClassInfo) < 0)
        return fail(error, ipcError(IpcError::ExportFailed,
                                    QStringLiteral("Cannot publish %1: %2 names no D-Bus interface "
                                                   "(Q_CLASSINFO(\"D-Bus Interface\", ...)).")
                                        .arg(serviceName, object ? classNameOf(object) : QStringLiteral("no object"))));
    const auto options = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals;
    if (!connection_.registerObject(path, object, options))
        return fail(error, ipcError(IpcError::ExportFailed,
                                    QStringLiteral("Cannot publish %1: the object path \"%2\" is invalid or already "
                                                   "in use on this connection.")
                                        .arg(serviceName, path)));
    if (!requestName(serviceName, takeover, error)) {
        connection_.unregisterObject(path);
        return false;
    }
    path_ = path;
    serviceName_ = serviceName;
    return true;
}

void DBusServer::unpublish()
{
    if (!isPublished())
        return;
    connection_.unregisterService(serviceName_);
    connection_.unregisterObject(path_);
    serviceName_.clear();
    path_.clear();
}

bool DBusServer::isNameOwned(const QDBusConnection& connection, const QString& serviceName)
{
    QDBusConnectionInterface* bus = connection.interface();
    if (!bus)
        return false;
    const QDBusReply<bool> reply = bus->isServiceRegistered(serviceName);
    return reply.isValid() && reply.value();
}

bool DBusServer::requestName(const QString& serviceName, Takeover takeover, Error* error)
{
    // The bus answers "already owner" to a second request from the same
    // connection; treating that as success would let one server's
    // destruction release the name under another.
    if (ownerOf(serviceName) == connection_.baseService())
        return fail(error, ipcError(IpcError::NameTaken, QStringLiteral("Cannot register the bus name %1: another "
                                                                         "server on this connection owns it.")
                                                              .arg(serviceName)));
    const bool replace = takeover == Takeover::Replace;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection_.interface()->registerService(
        serviceName, replace ? QDBusConnectionInterface::ReplaceExistingService : QDBusConnectionInterface::DontQueueService,
        replace ? QDBusConnectionInterface::AllowReplacement : QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return fail(error, ipcError(IpcError::ExportFailed, QStringLiteral("Cannot register the bus name %1: %2")
                                                                .arg(serviceName, reply.error().message())));
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return fail(error, ipcError(IpcError::NameTaken,
                                    QStringLiteral("Cannot register the bus name %1: it is already taken by another "
                                                   "program (connection %2).")
                                        .arg(serviceName, ownerOf(serviceName))));
    // Asking again through the connection itself (the bus answers "already
    // owner") lets QtDBus route calls this process makes to its own name. Not
    // for a name that may be taken over: the bus would store the second
    // request's flags, and no later server could take the name.
    if (!replace)
        connection_.registerService(serviceName);
    return true;
}

QString DBusServer::ownerOf(const QString& serviceName) const
{
    const QDBusReply<QString> reply = connection_.interface()->serviceOwner(serviceName);
    return reply.isValid() ? reply.value() : QString();
}

} // namespace platform
