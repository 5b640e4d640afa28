/*
 * Plays the helper's part on the session bus: it records each request for the server panel, then
 * answers, cancels, leaves the bus or stays silent, as its mode says. An answer is a separate call
 * to the pane's callback object, not the return value of the request.
 */
#include "tests/pane/common/pickers/fakes/ServerPanelHelper.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "platform/core/KeyedArchiver.h"

#include <QDBusMessage>

namespace fakes {

using Interface = ComVantorel_FerloHelper::RemoteOpenPanel;

// A null server gives an empty array, the same bytes that a cancelled panel sends.
QByteArray archived(const std::shared_ptr<ComVantorel_FerloServerData>& chosen)
{
    return chosen ? platform::KeyedArchiver::archivedData(platform::Value(chosen)) : QByteArray();
}

void answer(QDBusConnection bus, const QString& pane, const QByteArray& archive)
{
    QDBusMessage call = QDBusMessage::createMethodCall(pane, Interface::callbackPath, Interface::callbackInterface,
                                                       Interface::serverDataSelected);
    call << archive;
    bus.send(call);
}

void ServerPanelHelper::runRemoteOpenPanelWithServer(const QByteArray& serverArchive, const QStringList& urls)
{
    asked.append(serverArchive);
    completions.append(urls);
    // message() is valid only while the slot handles a bus call. Its service() is the caller's
    // unique name, so the answer goes back to whoever asked.
    const QString pane = message().service();
    switch (mode) {
    case Mode::Answer:
        answer(bus, pane, archived(chosen));
        break;
    case Mode::Cancel:
        answer(bus, pane, QByteArray());
        break;
    case Mode::Quit:
        // Queued so that the slot returns before its own connection is dropped.
        QMetaObject::invokeMethod(this, [this] { leave(); }, Qt::QueuedConnection);
        break;
    case Mode::Silent:
        break;
    }
}

void ServerPanelHelper::join(const QString& service)
{
    // The object's address keeps the connection names of helpers living at the same time apart.
    busName = QStringLiteral("fake-helper-%1").arg(quintptr(this));
    bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, busName);
    bus.registerService(service);
    bus.registerObject(ComVantorel_FerloCommon::helperObjectPath, ComVantorel_FerloCommon::helperInterfaceName, this,
                       QDBusConnection::ExportScriptableSlots);
}

void ServerPanelHelper::leave()
{
    bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(busName);
}

} // namespace fakes
