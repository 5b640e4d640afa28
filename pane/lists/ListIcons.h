#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

// Icons of the lists: the desktop's icon theme first, then the widget
// style's own pictures, so that a system without an icon theme still shows
// folders, warnings and markers.
class ComVantorel_FerloListIcons {
public:
    ComVantorel_FerloListIcons() = delete;

    // The theme's icon, else the style's `fallback` (a null icon without an application).
    static QIcon icon(const QString& themeName, QStyle::StandardPixmap fallback);
    static QIcon folderIcon(const QString& themeName) { return icon(themeName, QStyle::SP_DirIcon); }
    static QIcon warningIcon() { return icon(QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning); }
    static QIcon syncIcon() { return icon(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload); }
};
