#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// A login item as freedesktop desktops keep it: an autostart entry
// (<config home>/autostart/<id>.desktop) whose Exec line the session runs
// when the user logs in. The Exec line is written by
// DesktopExecLine::written, so that a program path with blanks, quotes, "$",
// "%" or non-ASCII letters still names the program once a launcher splits it.
class AutostartEntry {
public:
    struct Description {
        QString name;
        QString comment;
        QStringList commandLine; // the program (an absolute path) and its arguments
    };

    // The entry file as it is written.
    static QByteArray text(const Description& description);
    // Where the entry of that desktop file id lies below a config home.
    static QString entryPath(const QString& configHome, const QString& desktopId);

    // Writes the entry atomically (a link standing there is replaced, never
    // followed); an entry that already holds this text is left untouched.
    static bool write(const QString& path, const Description& description, Error* error);
    // The command line the entry at `path` runs at login; empty when there is
    // no entry, it is switched off (Hidden=true) or its Exec line is malformed.
    static QStringList commandLine(const QString& path);
    // Removes the entry at `path` when it runs `program`; an entry of
    // another program (another copy of the bundle) is left alone. False,
    // with *error, only when the entry could not be removed.
    static bool removeIfRunning(const QString& path, const QString& program, Error* error);
};

} // namespace platform
