/*
 * Turns uninstall and reinstall requests into positional D-Bus argument lists, sends them one way,
 * and turns received lists back into requests. The sending side gets a proxy from proxy() and
 * passes it to a send function, which builds the list and queues it. The receiving side hands its
 * arguments to the matching decode function, which gives either a complete request or none. Both
 * directions share the argument order and the size limits, so a change to one needs the same
 * change in the other.
 */
#include "model/engine/Sweeper.h"

#include "model/files/Common.h"
#include "platform/ipc/DBusCodec.h"
#include "platform/ipc/DBusServer.h"

#include <QMetaType>

const QString ComVantorel_FerloSweeper::serviceName = ComVantorel_FerloCommon::sweeperServerName;
const QString ComVantorel_FerloSweeper::objectPath = ComVantorel_FerloCommon::sweeperObjectPath;
const QString ComVantorel_FerloSweeper::interfaceName = ComVantorel_FerloCommon::sweeperInterfaceName;
// These two names go out in the message and must equal the method names in
// FERLO_SWEEPER_INTROSPECTION and the slots of the server object.
const QString ComVantorel_FerloSweeper::uninstallMethod = QStringLiteral("uninstallSupportFiles");
const QString ComVantorel_FerloSweeper::reinstallMethod = QStringLiteral("reinstallSupportFiles");

const char ComVantorel_FerloSweeper::introspection[] = FERLO_SWEEPER_INTROSPECTION;

namespace {

using Interface = ComVantorel_FerloSweeper;

platform::Error badCall(const QString& method, const QString& why)
{
    // The two-argument form of arg() fills both places in one pass, so a "%1" inside `why` would
    // stay as it is.
    return {QStringLiteral("Ferlo"), 901, QStringLiteral("Refused %1 call: %2").arg(method, why)};
}

bool readText(const QVariant& argument, bool mustBeAbsolute, QString* text)
{
    // The exact type is tested because toString() would also convert numbers and byte arrays.
    // `*text` is written only after the last test, so a refused argument leaves it unchanged.
    if (argument.metaType() != QMetaType::fromType<QString>())
        return false;
    const QString value = argument.toString();
    if (value.size() > Interface::maxTextLength || value.contains(QChar(0)))
        return false;
    // An empty text fails here, since it has no leading slash; where no absolute path is asked
    // for, an empty text is accepted.
    if (mustBeAbsolute && !value.startsWith(QLatin1Char('/')))
        return false;
    *text = value;
    return true;
}

} // namespace

std::optional<platform::DBusProxy> ComVantorel_FerloSweeper::proxy()
{
    const QDBusConnection bus = ComVantorel_FerloCommon::busConnection();
    // Ownership is known only for this moment. The calls ask for no reply, so a helper that quits
    // afterwards goes unnoticed by the sender.
    if (!bus.isConnected() || !platform::DBusServer::isNameOwned(bus, serviceName))
        return std::nullopt;
    return platform::DBusProxy(serviceName, objectPath, interfaceName, bus, sendTimeoutMs);
}

QVariantList ComVantorel_FerloSweeper::uninstallArguments(const UninstallRequest& request)
{
    QVariantList entries;
    entries.reserve(request.entries.size());
    // Every pointer in the list must be set, as each is dereferenced without a test.
    for (const FerloAppSweepEntryPtr& entry : request.entries)
        entries.append(entry->toWire());
    // decodeUninstall() refuses the whole call for an oversized icon, so dropping it here saves
    // the rest of the request. 262144 bytes still go out; 262145 become an empty array.
    const QByteArray icon = request.iconData.size() <= maxIconBytes ? request.iconData : QByteArray();
    return {entries, request.file, request.displayName, icon, request.directory, request.user};
}

QVariantList ComVantorel_FerloSweeper::reinstallArguments(const ReinstallRequest& request)
{
    return {request.directory, request.application};
}

bool ComVantorel_FerloSweeper::sendUninstall(const platform::DBusProxy& proxy,
                                                      const UninstallRequest& request, platform::Error* error)
{
    return proxy.send(uninstallMethod, uninstallArguments(request), error);
}

bool ComVantorel_FerloSweeper::sendReinstall(const platform::DBusProxy& proxy,
                                                      const ReinstallRequest& request, platform::Error* error)
{
    return proxy.send(reinstallMethod, reinstallArguments(request), error);
}

std::optional<Interface::UninstallRequest> ComVantorel_FerloSweeper::decodeUninstall(
    const QVariantList& arguments, platform::Error* error)
{
    // The count comes first because the fixed positions read below would be out of range in a
    // shorter list.
    if (arguments.size() != 6) {
        platform::fail(error, badCall(uninstallMethod, QStringLiteral("expected 6 arguments")));
        return std::nullopt;
    }
    platform::Value entries;
    if (!platform::DBusCodec::decode(arguments.at(0), &entries, error))
        return std::nullopt;
    if (!entries.isArray() || entries.toArray().count() > maxEntries) {
        platform::fail(error, badCall(uninstallMethod, QStringLiteral("entries are not a list of bounded size")));
        return std::nullopt;
    }
    UninstallRequest request;
    for (const platform::Value& wire : entries.toArray()) {
        FerloAppSweepEntryPtr entry;
        // A value that is not a dictionary leaves `entry` null, so the one test below catches it
        // together with a failed fromWire(). A single bad entry refuses the whole request.
        if (wire.isDictionary())
            entry = ComVantorel_FerloAppSweepEntry::fromWire(wire.toDictionary(), error);
        if (!entry) {
            platform::fail(error, badCall(uninstallMethod, QStringLiteral("an entry does not decode")));
            return std::nullopt;
        }
        request.entries.append(entry);
    }
    const QVariant& icon = arguments.at(3);
    // Only the directory has to be absolute; `file` may be a bare file name. Reading stops at the
    // first refusal, and the half-filled request is then discarded.
    const bool textsRead = readText(arguments.at(1), false, &request.file)
                           && readText(arguments.at(2), false, &request.displayName)
                           && readText(arguments.at(4), true, &request.directory)
                           && readText(arguments.at(5), false, &request.user);
    if (!textsRead || icon.metaType() != QMetaType::fromType<QByteArray>() || icon.toByteArray().size() > maxIconBytes) {
        platform::fail(error, badCall(uninstallMethod, QStringLiteral("malformed argument")));
        return std::nullopt;
    }
    request.iconData = icon.toByteArray();
    return request;
}

std::optional<Interface::ReinstallRequest> ComVantorel_FerloSweeper::decodeReinstall(
    const QVariantList& arguments, platform::Error* error)
{
    ReinstallRequest request;
    if (arguments.size() != 2 || !readText(arguments.at(0), true, &request.directory)
        || !readText(arguments.at(1), true, &request.application)) {
        platform::fail(error, badCall(reinstallMethod, QStringLiteral("malformed argument")));
        return std::nullopt;
    }
    return request;
}
