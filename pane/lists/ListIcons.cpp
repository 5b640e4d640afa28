/*
 * Picks an icon by falling through theme name, absolute file path, the theme's generic folder and
 * finally the widget style.
 */
#include "pane/lists/ListIcons.h"

#include <QApplication>

QIcon ComVantorel_FerloListIcons::icon(const QString& themeName, QStyle::StandardPixmap fallback)
{
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    if (themeName.startsWith(QLatin1Char('/'))) {
        const QIcon file(themeName);
        // A QIcon made from a missing file is not null, so its list of sizes tells whether an
        // image loaded.
        if (!file.availableSizes().isEmpty())
            return file;
    }
    if (fallback == QStyle::SP_DirIcon && QIcon::hasThemeIcon(QStringLiteral("folder")))
        return QIcon::fromTheme(QStringLiteral("folder"));
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return application->style()->standardIcon(fallback);
    return {};
}
