#pragma once

#include <QDBusConnection>
#include <QString>

// Shows a file in the desktop's file manager: selected in its folder through
// org.freedesktop.FileManager1 when one is there, else by opening the folder
// that holds it. Never opens the file itself.
class ComVantorel_FerloFileRevealer {
public:
    ComVantorel_FerloFileRevealer() = delete;

    // Whether the file manager was asked (false: the folder was opened instead).
    static bool reveal(const QString& path, const QDBusConnection& bus = QDBusConnection::sessionBus());
};
