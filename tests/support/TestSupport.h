#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace ferlotest {

// How long a test waits for something that takes moments on a quiet
// machine (a thread's answer, a child process, a queued signal): a wait for a
// condition ends as soon as it holds, so only a fault ever waits this long,
// and a machine loaded with twice as many busy processes as cores still
// passes.
constexpr int generousWaitMs = 180000;

// Runs the event loop until `done` holds; false past `boundMs`, so that a
// hang fails the test instead of stalling the run (never sooner than a busy
// machine needs: see generousWaitMs).
bool processEventsUntil(const std::function<bool()>& done, int boundMs = generousWaitMs);

// The build's top folder, where helper programs of the tests are found.
QString binaryDir();

// Runs `program` with `arguments`, waits up to `timeoutMs`, and answers its exit
// code (-1 when it could not start, crashed or timed out); output goes to `output`.
int runProgram(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
               int timeoutMs = 30000);

// A copy of this process's mount table as it stands now, written as
// `folder`/mountinfo; "" when it could not be written. A watcher of the
// copy hears no mount made elsewhere on the machine (the suite's own tests
// mount and unmount beside each other), and a test may edit it.
QString copyOfMountTable(const QString& folder);

// Runs the desktop entry file `entry` as a desktop runs its autostart and
// menu entries (GLib's launcher, `gio launch`), in `environment`; answers
// the launcher's exit code like runProgram. Its output is the test's.
int launchDesktopEntry(const QString& entry, const QProcessEnvironment& environment, int timeoutMs = 60000);

} // namespace ferlotest
