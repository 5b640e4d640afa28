#pragma once

// The program FerloHelper: finds the pane's bundle, sets up the log, publishes
// the scheduler's server (taking it over from an older helper), starts the
// scheduler and runs until asked to quit, the name is taken over, or the
// session ends (SIGTERM, SIGINT, SIGHUP).
//
// With a display (DISPLAY or WAYLAND_DISPLAY set) it runs as a widget
// application with the status icon; without one as a plain event loop, with
// no window and no tray. Notifications, log upkeep and update checks work
// either way (FerloHelperDesktop).
//
// A fatal signal or an exception nobody caught is logged with the call
// stack; the load address of the program is logged at start-up
// (ComVantorel_PemmetCrashHandlers).
//
// Files named on the command line are opened with the helper
// (FerloHelperDelegate::openFile). The uninstall log is checked at start-up
// and whenever logind says the user's session became active again.
//
// The pane's bundle: with PEMMET_DEBUGGER set, "Ferlo.prefPane" beside the
// helper's own bundle; otherwise the folder three levels above the helper's
// bundle (Ferlo.prefPane/Contents/bin/FerloHelper.app), which must end in
// ".prefPane". Without it the helper logs "Could not find bundle at path: ..."
// and exits with status 1.
//
// TEST HOOK (environment; set only by tests of the real program):
//   FERLOHELPER_TEST_PANE_BUNDLE   the pane's bundle, for a helper run from the build tree
class FerloHelperApplication {
public:
    FerloHelperApplication() = delete;
    static int run(int argc, char** argv);
};
