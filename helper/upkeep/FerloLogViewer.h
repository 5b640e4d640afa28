#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QStringList>

// "View Log": opens the log with the user's text viewer, the default
// application of "text/plain" (a log file's own type, text/x-log, often has
// none). The viewer is started on its own, not as a child the helper waits for.
class FerloLogViewer {
public:
    FerloLogViewer() = delete;

    // The argument vector that opens `path` in the text viewer; empty, with
    // *error, when no application opens plain text.
    static QStringList commandLineForPath(const QString& path, platform::Error* error = nullptr);
    // Opens the helper's log; false, logged, when it cannot.
    static bool viewLogs();
};
