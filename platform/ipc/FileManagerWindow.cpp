#include "platform/ipc/FileManagerWindow.h"

#include <QDBusConnectionInterface>
#include <QUrl>

namespace platform {

QVariantList FileManagerWindow::showItemsArguments(const QStringList& paths)
{
    QStringList uris;
    uris.reserve(paths.size());
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    return {uris, QString()};
}

QDBusMessage FileManagerWindow::showItemsCall(const QStringList& paths)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, showItemsMethod);
    call.setArguments(showItemsArguments(paths));
    return call;
}

bool FileManagerWindow::isAvailable(const QDBusConnection& bus)
{
    const QDBusConnectionInterface* names = bus.interface();
    return names
        && (names->isServiceRegistered(service).value() || names->activatableServiceNames().value().contains(service));
}

} // namespace platform
