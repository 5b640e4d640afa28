#pragma once

#include "model/actions/Action.h"

#include <QString>

// A small action kind for tests of the worker, "testcount", registered by
// the tests and by the test build of the program (ferloworker_testkit) until
// the real kinds exist. Each run appends "<parameter> <file name>" as one line
// to the file named by the option "log", as its very last step (a process
// killed after it still shows the line; the kernel keeps what was written).
// Options, which enter the signature like any option:
//   "fail" (true)          the action answers false
//   "failWith" (text)      stores an error with that description as the
//                          file's last error and answers false
//   "unavailable" (path)   the path joins "Unavailable Paths" and it answers false
//   "changed" (true)       sets "File Changed"
//   "recurse" (true)       sets "Recurse" (for folders)
//   "always" (true)        an always-run action, like recurse and continue
//   "continue" (true)      sets "Continue"
//   "renameTo" (name)      renames the item in its folder and tracks the output
//   "moveTo" (folder)      moves the item into that folder
//   "keepBoth" (true)      with renameTo or moveTo: a name taken there gives
//                          "<base> 2.<extension>", "<base> 3..." instead of failing
//   "writeOnce" (path)     after the rest, writes a new file "second" at that
//                          path (the item's old name, say), once per log
//   "awaitOnce" (path)     after the rest, waits until that path exists (put
//                          there by another process), once per log; answers
//                          false when it never comes
//   "linkTo" (name)        makes a hard link of that name in the item's folder
//                          and leaves the file data on it, as a copy would
//   "holdOpen" (path)      leaves a child process that keeps that path open
//                          until killed; its pid is appended to "<log>.holders"
//   "remove" (path)        removes another item, one the walk may have listed
//                          already: it vanishes before its turn comes
//   "throw" (text)         raises a std::runtime_error with that text, as a
//                          fault of a library or of the action itself would
// With the environment variable FERLO_TEST_KILL_AT_ACTION=<k> the process
// kills itself with SIGKILL when its k-th action begins, before doing
// anything: a kill between two completed actions.
class CountingAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("FerloTestCountAction"); }
    static void registerKind();
    static std::shared_ptr<CountingAction> make(const QString& label, const QString& logPath,
                                                const platform::Dictionary& options = platform::Dictionary());

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("testcount"); }
    bool alwaysRun() const override { return options().value(QStringLiteral("always")).toBool(); }
    bool executeWithObject(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                           platform::Dictionary* runDictionary) override;

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<CountingAction>(); }
};
