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

// `path` as a field of a mount table spells it (a space as "\040", and so on).
QByteArray mountField(const QString& path);
// The test's own mount table, written as `folder`/mountinfo from this
// process's table as it stands now; "" when it could not be written. It
// holds only the mounts a test's things live on: `folder` itself, as a
// volume of its own (the mount that holds it, presented as a bind mount of
// the folder: same device and file system, the folder its root and mount
// point), and those mounted below it (the test's own volumes; call it again
// after mounting one). No other volume is in it, not even the one that
// holds the folder, so that nothing a test drives walks, empties or counts a
// Trash it did not make (a tmpfs /tmp keeps the user's at its root); nor
// are the volumes other tests of the suite mount beside it, so a watcher of
// the table hears none of theirs. A test may edit it. Our programs started
// with the table in ComVantorel_PemmetSystemInfo::mountTableVariable() take
// it for their own.
QString ownMountTable(const QString& folder);
// Adds to the test's own table `table` another folder of the test's on
// another volume (say one in /dev/shm), presented the same way.
bool addOwnFolder(const QString& table, const QString& folder);
// Writes the test's own mount table in `folder` (ownMountTable) and names
// it in `environment`, for the system information made from it and the
// programs started in it; false when it could not be written.
bool useOwnMountTable(QProcessEnvironment& environment, const QString& folder);
// The mount points of the table at `table` that lie in the folder holding
// it: the volumes a test mounted, or added to its table, in its own folder.
QStringList ownVolumes(const QString& table);

// Runs the desktop entry file `entry` as a desktop runs its autostart and
// menu entries (GLib's launcher, `gio launch`), in `environment`; answers
// the launcher's exit code like runProgram. Its output is the test's.
int launchDesktopEntry(const QString& entry, const QProcessEnvironment& environment, int timeoutMs = 60000);

} // namespace ferlotest
