#pragma once

#include "platform/core/Error.h"

#include <QStringList>

namespace platform {

// Starts a program that lives on by itself, as a desktop starts an
// application: it is not a child the caller must wait for (no zombie is
// left), its standard input, output and error are /dev/null, and it keeps the
// caller's environment and working directory.
class DetachedProcess {
public:
    // `commandLine` is the program (a path, or a name looked up in PATH) and
    // its arguments. Fails, with *error, when the program could not be started.
    // `pid`, when given, gets the started program's process identifier.
    static bool start(const QStringList& commandLine, Error* error, qint64* pid = nullptr);
};

} // namespace platform
