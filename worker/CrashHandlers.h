#pragma once

// The worker's handling of fatal signals. A caught signal writes the fixed
// line "Caught signal: <number>" to the log with write(2) and ends the
// process with status 1 through _exit(1): nothing that is unsafe inside a
// signal handler (allocation, locks, Qt) runs there, and the kernel drops
// the folder's lock and closes the log with the process. Files are never
// left torn by such an end: every file the worker writes is replaced
// atomically.
//
// SIGPIPE is ignored: a peer that goes away makes the write fail with EPIPE,
// which the caller handles, instead of ending the run.
//
// The handler needs the log descriptor in a place it can read without
// locks; that one word is the only process-wide state here.
class ComVantorel_FerloCrashHandlers {
public:
    ComVantorel_FerloCrashHandlers() = delete;

    // Installs the handler for SIGHUP, SIGINT, SIGALRM, SIGTERM, SIGXCPU,
    // SIGXFSZ, SIGPROF, SIGUSR1 and SIGUSR2, and ignores SIGPIPE. `logDescriptor`
    // is where the line goes (-1: standard error).
    static void installCrashHandlers(int logDescriptor);
    [[noreturn]] static void handleFatalSignal(int signalNumber);
};
