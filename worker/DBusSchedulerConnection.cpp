/*
 * Carries the worker's questions and metrics to the scheduler over D-Bus. Each call first asks
 * schedulerProxy for the connection and gives up at once when there is none. Dictionaries pass
 * through DBusCodec, and a path set inside one travels as keyed-archive bytes, which are packed
 * before sending and unpacked after receiving. Failures become an empty optional or false and are
 * not thrown to the caller.
 */
#include "worker/DBusSchedulerConnection.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "pemmet/PathSet.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/ipc/DBusCodec.h"
#include "platform/ipc/DBusServer.h"

using Common = ComVantorel_FerloCommon;
using Scheduler = ComVantorel_FerloHelper::Scheduler;
using platform::Value;

ComVantorel_FerloDBusSchedulerConnection::ComVantorel_FerloDBusSchedulerConnection(int timeoutMs)
    : timeoutMs_(timeoutMs)
{
}

// The pointer refers to proxy_ inside this object, so it must not outlive the connection. Once the
// proxy exists, the bus and the name's owner are not checked again here; a scheduler that leaves
// later shows up as a failed call.
const platform::DBusProxy* ComVantorel_FerloDBusSchedulerConnection::schedulerProxy()
{
    if (proxy_)
        return &*proxy_;
    const QDBusConnection bus = Common::busConnection();
    if (!bus.isConnected()) {
        PemmetLog(QStringLiteral("[METRICS] Could not get connection to scheduler to update metrics."));
        return nullptr;
    }
    if (!platform::DBusServer::isNameOwned(bus, Common::schedulerServerName)) {
        PemmetLog(QStringLiteral("[METRICS] Could not obtain scheduler for updating metrics."));
        return nullptr;
    }
    proxy_.emplace(Common::schedulerServerName, Common::helperObjectPath, Common::helperInterfaceName, bus, timeoutMs_);
    return &*proxy_;
}

std::optional<platform::Dictionary>
ComVantorel_FerloDBusSchedulerConnection::lastFileEventForPath(const QString& path, const QString& folderIdentifier)
{
    const platform::DBusProxy* proxy = schedulerProxy();
    if (!proxy)
        return std::nullopt;
    QVariantList reply;
    platform::Error error;
    platform::Dictionary event;
    // The order matters: reply.first() may be read only after the call succeeded and the reply is
    // known not to be empty.
    if (!proxy->call(Scheduler::lastFileEvent, {path, folderIdentifier}, &reply, &error) || reply.isEmpty()
        || !platform::DBusCodec::decodeDictionary(reply.first(), &event, &error)) {
        PemmetLog(QStringLiteral("Caught exception while getting events from scheduler: %1").arg(error.toString()));
        return std::nullopt;
    }
    const Value& archived = event.value(Scheduler::pathKey);
    // The caller finds either a real path set under this key or no key. Bytes that do not
    // unarchive to a path set, or a value that is not data, cost the event its path but do not
    // void the rest of the reply.
    if (archived.isData()) {
        const Value paths = platform::KeyedUnarchiver::unarchivedObject(
            archived.toData(), {ComVantorel_PemmetPathSet::archivedClassName()}, &error);
        if (paths.as<ComVantorel_PemmetPathSet>())
            event.setValue(Scheduler::pathKey, paths);
        else
            event.remove(Scheduler::pathKey);
    } else {
        event.remove(Scheduler::pathKey);
    }
    return event;
}

std::optional<bool> ComVantorel_FerloDBusSchedulerConnection::isRunning()
{
    const platform::DBusProxy* proxy = schedulerProxy();
    if (!proxy)
        return std::nullopt;
    QVariantList reply;
    // A reply of another type counts as no answer, since toBool() would otherwise convert it to a
    // misleading true or false.
    if (!proxy->call(Scheduler::isRunning, {}, &reply) || reply.isEmpty() || reply.first().typeId() != QMetaType::Bool)
        return std::nullopt;
    return reply.first().toBool();
}

bool ComVantorel_FerloDBusSchedulerConnection::updateSchedulingForFolder(const QString& folderIdentifier,
                                                                        const platform::Dictionary& metrics)
{
    const platform::DBusProxy* proxy = schedulerProxy();
    if (!proxy)
        return false;
    // The archived bytes replace the object in a copy, so the caller's metrics keep their live
    // object.
    platform::Dictionary wire = metrics.copy();
    const Value& triggers = metrics.value(Scheduler::triggerPathsKey);
    if (triggers.isObject())
        wire.setValue(Scheduler::triggerPathsKey, platform::KeyedArchiver::archivedData(triggers));
    platform::Error error;
    const QVariant encoded = platform::DBusCodec::encode(wire, &error);
    // Encoding is checked first, so metrics that cannot be encoded are not sent.
    if (!encoded.isValid() || !proxy->call(Scheduler::updateScheduling, {folderIdentifier, encoded}, nullptr, &error)) {
        PemmetLog(QStringLiteral("[METRICS] Caught exception sending metrics to scheduler: %1").arg(error.toString()));
        return false;
    }
    return true;
}
