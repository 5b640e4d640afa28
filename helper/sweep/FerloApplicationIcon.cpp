/*
 * Tries three sources for an application's picture in turn and returns at the first that gives
 * one.
 */
#include "helper/sweep/FerloApplicationIcon.h"

#include "model/engine/SoftwareIdentity.h"
#include "model/engine/SoftwareManager.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QPixmap>

QIcon FerloApplicationIcon::forApplication(const QString& path)
{
    const QList<platform::DesktopEntry> entries = ComVantorel_FerloSoftwareIdentity::desktopEntriesOf(path);
    const QString name = entries.isEmpty() ? QString() : entries.first().icon();
    // A name with a slash is a path rather than a theme name, so it goes on to the icon data.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    QPixmap image;
    const QByteArray data = ComVantorel_FerloSoftwareManager::iconDataForSoftware(path);
    if (!data.isEmpty() && image.loadFromData(data))
        return QIcon(image);
    return QFileIconProvider().icon(QFileInfo(path));
}
