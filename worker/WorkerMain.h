#pragma once

// The program `ferloworker`: one run of one watched folder.
//
//   ferloworker <folder identifier> [force]
//
// Exit status 1: no (or an unusable) folder identifier ("Invalid
// parameters."), another worker holds the folder's lock, or a fatal signal.
// 2 (ComVantorel_FerloWorkerRun::recordsNotKeptStatus): a run that could
// not keep its records (the journal or the file database could not be
// written), which the scheduler runs again along its error back-off.
// 0 in every other case: a completed or aborted run, and a failed set-up
// (unknown folder, unreadable rules, folder not accessible, among them a
// folder whose volume is away), which ends before the worker checks in, so
// that the scheduler retries it as well.
//
// Start-up order: arguments, log, crash handlers, lower priority (unless
// forced), lock, recovery of file operations that a killed process left
// half done, set-up, run, lock and log closed.
//
// TEST HOOKS (environment; set only by the tests of the real binary):
//   FERLOWORKER_TEST_VIRTUAL_TIME   pauses do not sleep: they move the
//                                   process clock on (ComVantorel_FerloVirtualTime)
//   FERLOWORKER_TEST_CALL_TIMEOUT_MS  the scheduler calls' timeout, in ms
//   FERLOWORKER_TEST_LEFTOVER_SCRIPT_SECONDS  how long a script a killed run
//                                   left running may run before it is ended
//   FERLOWORKER_TEST_SCRIPT_START_STALL_MS  a stall, in ms, between forking a
//                                   script's process and noting it in the
//                                   journal, as on a loaded machine
class ComVantorel_FerloWorkerMain {
public:
    ComVantorel_FerloWorkerMain() = delete;

    // Runs the program with its command line; answers the exit status.
    // Class registrations the program needs are made here; a test program
    // may register more (kinds of actions) before calling it.
    static int run(int argc, char** argv);
};
