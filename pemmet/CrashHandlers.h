#pragma once

// What a program of the family leaves in the shared log when it ends by a
// signal or by an exception that nobody caught, so that every such end
// leaves a trace to map back to the source (with the load address that the
// program logs at start-up, PemmetLogLoadAddress):
//
// - The signals that ask a program to end (SIGHUP, SIGINT, SIGALRM,
//   SIGTERM, SIGXCPU, SIGXFSZ, SIGPROF, SIGUSR1, SIGUSR2) write the fixed
//   line "Caught signal: <number>", end the programs the process runs and
//   waits for (the process groups in platform::RunningProcessGroups: the
//   scripts of rules, with whatever they started; SIGTERM, then SIGKILL to
//   a group still there after a second), and end the process with status 1
//   through _exit(1), which closes its lock files and the log. A program
//   that ends on some of them in an orderly way installs its own handler for
//   those afterwards.
// - Faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) write "Caught signal:
//   <number>" and the call stack ("Call stack:", then one tab-indented line
//   per frame: image, offset and address), then hand the signal on to the
//   handling that was there before (by default the process ends by the
//   signal, with a core dump where the system keeps them): the end stays a
//   crash, and the helper retries a crashed worker as before.
// - An exception that nobody caught (std::terminate) logs the program's load
//   address, "Uncaught exception <type>: <what>" and the call stack, then
//   aborts.
// SIGPIPE is ignored: a peer that goes away makes the write fail with EPIPE,
// which the caller handles, instead of ending the program.
//
// Inside a signal handler only write(2), backtrace(3), sigaction(2),
// raise(3) and, to end the groups, kill(2), waitpid(2), poll(2) and
// clock_gettime(2) run: nothing allocates or locks (backtrace is primed
// when the handlers are installed, so it loads nothing later), and the lines
// go to the log's current descriptor (PemmetLogDescriptor), which follows a
// rotation of the log. While the orderly end runs, the other signals that
// ask for one wait. Faults are handled on an alternate stack, so a stack
// overflow is logged too. Files are never left torn by such an end: every
// file the family writes is replaced atomically.
//
// The handlers keep what was installed before them in process-wide storage:
// a signal handler can reach nothing else.
class ComVantorel_PemmetCrashHandlers {
public:
    ComVantorel_PemmetCrashHandlers() = delete;

    // Installs all of the above; call once logging is set up.
    static void installCrashHandlers();
    // The handler of the signals that ask a program to end.
    [[noreturn]] static void handleFatalSignal(int signalNumber);
};
