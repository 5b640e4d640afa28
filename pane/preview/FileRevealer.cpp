/*
 * Asks the file manager over D-Bus, or else opens the folder; true means that the message was
 * sent, not that a window appeared.
 */
#include "pane/preview/FileRevealer.h"

#include "platform/ipc/FileManagerWindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool ComVantorel_FerloFileRevealer::reveal(const QString& path, const QDBusConnection& bus)
{
    if (bus.isConnected() && platform::FileManagerWindow::isAvailable(bus)
        && bus.send(platform::FileManagerWindow::showItemsCall({path})))
        return true;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    return false;
}
