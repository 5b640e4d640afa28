#include "platform/ipc/DBusNotificationRelay.h"

namespace platform {

DBusNotificationRelay::DBusNotificationRelay(QDBusConnection bus, const QString& path, const QString& interface,
                                             const QString& name, QObject* parent)
    : QObject(parent)
{
    listening_ = bus.connect(QString(), path, interface, name, this, SLOT(relay(QString, QVariantMap)));
}

void DBusNotificationRelay::relay(const QString& object, const QVariantMap& userInfo)
{
    emit received(object, userInfo);
}

} // namespace platform
