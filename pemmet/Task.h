#pragma once

#include "platform/core/Error.h"
#include "platform/system/ProcessRunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Launching a program and waiting for its exit, with its output collected.
// Every task has a time limit: a program that outlives it is killed, with
// everything it started, and the task fails.

struct PemmetTaskOptions {
    // The default suits scripts and text extraction; a caller that knows
    // better passes its own. 0 or less waits for ever.
    double timeoutSeconds = 600;
    // Lowest CPU priority (nice 19) and idle I/O priority, for work the
    // user is not waiting for.
    bool lowPriority = false;
};

// Runs `launchPath` with `arguments`; `input`, when given, becomes its
// standard input (else it reads an empty input). Standard output goes to
// `output` and standard error to `errorOutput` when given, else nowhere;
// passing the same array for both collects the two interleaved, as written.
// Answers true when the program ran and exited with status 0; otherwise
// false with `error` saying why (could not start, timed out, killed by a
// signal, or the exit status). `terminationStatus`, when given, receives
// the exit status, or the signal number for a killed program, or -1 when it
// never ran. Outputs hold what was written even when the task fails.
bool pemmetLaunchAndWaitUntilExitWithInput(const QString& launchPath, const QStringList& arguments,
                                           const QByteArray* input, QByteArray* output, QByteArray* errorOutput,
                                           int* terminationStatus = nullptr, platform::Error* error = nullptr,
                                           const PemmetTaskOptions& options = PemmetTaskOptions());

// The same without input or output.
bool pemmetLaunchAndWaitUntilExit(const QString& launchPath, const QStringList& arguments,
                                  int* terminationStatus = nullptr, platform::Error* error = nullptr,
                                  const PemmetTaskOptions& options = PemmetTaskOptions());
