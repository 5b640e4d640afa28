#pragma once

#include <QString>

#include <functional>

// How long a rule's script may run before it is stopped. Every script the
// worker, the helper or the pane waits for is bounded, so that one script that
// never ends cannot stall a folder for good: a shell script's process group is
// killed, a JavaScript script is interrupted, and the caller gets an error
// (which makes the worker retry the file later). Ten minutes leaves room for
// scripts that convert or upload large files.
inline constexpr double ferloDefaultScriptTimeoutSeconds = 600;

// What a caller may choose about one run of a script.
struct ComVantorel_FerloScriptExecutionOptions {
    // Seconds until the script is stopped; 0 or less waits for ever.
    double timeoutSeconds = ferloDefaultScriptTimeoutSeconds;
    // Where a shell script written inside a rule gets its private folder;
    // empty: the system's temporary folder ($TMPDIR, else /tmp).
    QString temporaryDirectory;
    // Called with the process's id once a shell script's process exists,
    // before it runs any of the script (an action's caller notes it, see
    // ComVantorel_FerloActionProcessNotes). Answering false ends the process
    // unrun, and the run fails as one that could not start.
    std::function<bool(qint64 pid)> beforeRun;
};
