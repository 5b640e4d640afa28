#include "FakeNotificationServer.h"

#include <QDBusMessage>

FakeNotificationServer::FakeNotificationServer(QDBusConnection bus) : bus_(std::move(bus))
{
    serving_ = bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                   QDBusConnection::ExportAllSlots) &&
               bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint FakeNotificationServer::Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                                    const QStringList& actions, const QVariantMap& hints, int timeout)
{
    shown.append(Shown{next_, summary, body, actions, hints, timeout});
    return next_++;
}

void FakeNotificationServer::CloseNotification(uint identifier)
{
    closedByCaller.append(identifier);
}

void FakeNotificationServer::emitClosed(uint identifier, uint reason)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("NotificationClosed"));
    signal << identifier << reason;
    bus_.send(signal);
}

void FakeNotificationServer::emitClicked(uint identifier)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    signal << identifier << QStringLiteral("default");
    bus_.send(signal);
}

FakeFileManager::FakeFileManager(QDBusConnection bus)
{
    bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots);
    bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&)
{
    shownItems += uris;
}
