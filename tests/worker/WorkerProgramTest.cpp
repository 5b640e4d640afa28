// The real program, started as the scheduler starts it, against the fake
// scheduler on a private bus: exit statuses, the lock, what it links, the
// conversation, and runs killed at any moment.

#include "tests/worker/WorkerProgramFixture.h"

#include "tests/support/CoreApplication.h"
#include "tests/support/FakeSweeper.h"
#include "tests/support/RemoteTestServer.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/TestKeyring.h"

#include "model/actions/ArchiveAction.h"
#include "model/actions/CopyAction.h"
#include "model/actions/CreateAliasAction.h"
#include "model/actions/MoveAction.h"
#include "model/actions/ProtocolInfo.h"
#include "model/actions/Registration.h"
#include "model/actions/RenameAction.h"
#include "model/actions/ServerData.h"
#include "model/actions/SyncAction.h"
#include "model/actions/UploadAction.h"
#include "model/files/FileData.h"
#include "model/tokens/FilenameFormatToken.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/security/SecretStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <csignal>

using platform::Dictionary;
using platform::Value;

namespace {

using namespace ferlotest;

// No scheduler is started in this test, so the expected exit codes hold for runs that have nobody
// to talk to. Status 1 is kept for arguments the program refuses.
TEST_F(WorkerProgramTest, BadArgumentsExitOneAndEveryOtherEndZero)
{
    // The identifier becomes a file name in the application support folder (the lock test below
    // builds that path), so a name such as ".." or "a/b" would point somewhere else. Both must be
    // refused as arguments, like a missing one.
    EXPECT_EQ(runProgram(realWorker, {}).code, 1);
    EXPECT_EQ(runProgram(realWorker, {QStringLiteral("..")}).code, 1);
    EXPECT_EQ(runProgram(realWorker, {QStringLiteral("a/b")}).code, 1);
    // A well-formed identifier that belongs to no folder is not an argument error: the run ends
    // with 0. The exit status is checked too, because an exit code means something only after a
    // normal exit.
    const Ending unknown = runProgram(realWorker, {QStringLiteral("no-such-folder"), QStringLiteral("forced")});
    EXPECT_EQ(unknown.status, QProcess::NormalExit);
    EXPECT_EQ(unknown.code, 0);
}

TEST_F(WorkerProgramTest, ASecondWorkerOnTheSameFolderExitsOneWithoutTouchingTheDatabase)
{
    // The rule matches the file so that a worker which got past the lock would leave a trace: a
    // line "A a.txt" in the action log and a database. Without them the two checks at the end
    // would hold for a worker that had nothing to do.
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    makeFile(watched + QStringLiteral("/a.txt"));
    ASSERT_TRUE(QDir().mkpath(ComVantorel_FerloCommon::ferloApplicationSupportPath()));
    // The test process itself plays the first worker. The lock file is named after the folder's
    // identifier and lies in the application support folder, which therefore has to be made first.
    // The descriptor stays open until the end of the test, so the lock is held during the whole
    // run.
    const int lock = ComVantorel_FerloCommon::lockFileAtPath(
        ComVantorel_FerloCommon::ferloApplicationSupportPath() + QLatin1Char('/') + folder->identifier(), false);
    ASSERT_NE(lock, -1);
    EXPECT_EQ(runProgram(testWorker, {folder->identifier()}).code, 1);
    // Exit status 1 alone could come from a late failure. That there is neither a database nor a
    // logged action shows that the worker gave up before it walked the folder.
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
    EXPECT_TRUE(loggedActions().isEmpty());
    ::close(lock);
}

TEST_F(WorkerProgramTest, TheProgramLinksNoGuiLibrary)
{
    QByteArray output;
    // The namespace is spelled out because the fixture has a runProgram of its own, which would
    // otherwise be found first. readelf -d prints only the libraries the program names itself, not
    // those that its libraries pull in, so an indirect dependency does not show here.
    ASSERT_EQ(ferlotest::runProgram(QStringLiteral("readelf"), {QStringLiteral("-d"), realWorker}, &output), 0);
    // Guards the checks below: with empty or unexpected output each EXPECT_FALSE would pass
    // without having looked at anything.
    ASSERT_TRUE(output.contains("Qt6Core")) << output.toStdString();
    EXPECT_FALSE(output.contains("Qt6Gui"));
    EXPECT_FALSE(output.contains("Qt6Widgets"));
    // The transfer, keyring, cipher, browser-history, PDF, audio and
    // suffix-list libraries are opened by their first use, not by every start.
    EXPECT_FALSE(output.contains("libcurl"));
    EXPECT_FALSE(output.contains("libsecret"));
    EXPECT_FALSE(output.contains("libcrypto"));
    EXPECT_FALSE(output.contains("libsqlite3"));
    EXPECT_FALSE(output.contains("poppler"));
    EXPECT_FALSE(output.contains("libtag"));
    EXPECT_FALSE(output.contains("libpsl"));
}

TEST_F(WorkerProgramTest, ARunChecksInActsOnceAndSendsItsMetrics)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    makeFile(watched + QStringLiteral("/b.txt"));
    // Only a.txt has a rule. b.txt is there to show that a file without a match adds no line, so
    // the log holds exactly "A a.txt" after the first run.
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    startScheduler();
    const Ending first = runProgram(testWorker, {folder->identifier()});
    EXPECT_EQ(first.status, QProcess::NormalExit);
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("A a.txt")});
    const QStringList calls = schedulerCalls();
    ASSERT_FALSE(calls.isEmpty());
    // The check-in has to come before any other call. The path is compared in canonical form, so
    // the test also works when its folder is reached through a symbolic link.
    EXPECT_TRUE(calls.first().startsWith(QStringLiteral("lastFileEventForPath ") + QFileInfo(watched).canonicalFilePath()));
    EXPECT_TRUE(calls.contains(QStringLiteral("updateSchedulingForFolder ") + folder->identifier()));

    QFile metricsFile(record + QStringLiteral(".metrics.plist"));
    ASSERT_TRUE(metricsFile.open(QIODevice::ReadOnly));
    // Only the types of the metrics are checked: a value such as the requested scheduling time
    // changes from run to run. A list that is not a dictionary becomes an empty one here, and the
    // type checks below then fail.
    const Dictionary metrics = platform::PropertyList::read(metricsFile.readAll()).toDictionary();
    EXPECT_TRUE(metrics.value(QStringLiteral("directoryDepth")).isInteger());
    EXPECT_TRUE(metrics.value(QStringLiteral("requestedSchedulingTime")).isDate());
    EXPECT_TRUE(metrics.value(QStringLiteral("unavailablePaths")).isArray());
    EXPECT_TRUE(metrics.value(QStringLiteral("triggerPaths")).isString());

    // The second run differs from the first only in the database the first one left, so the
    // unchanged log of one line shows that a.txt was remembered. The third run has the extra
    // argument "force", which makes the same rule act again and brings the log to two lines.
    const Ending second = runProgram(testWorker, {folder->identifier()});
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(loggedActions().size(), 1) << "the unchanged folder runs nothing";
    EXPECT_EQ(runProgram(testWorker, {folder->identifier(), QStringLiteral("force")}).code, 0);
    EXPECT_EQ(loggedActions().size(), 2) << "a forced run acts again";
}

TEST_F(WorkerProgramTest, SigtermInTheMiddleOfARunExitsOneAndLeavesTheDatabaseWhole)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    startScheduler();
    // A complete run first, so that there is a database for the stopped run to spoil. The
    // scheduler is then stopped because the same QProcess member is started again below with other
    // answers.
    EXPECT_EQ(runProgram(testWorker, {folder->identifier()}).code, 0);
    stopScheduler();
    QFile before(databasePath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray stored = before.readAll();

    // The scheduler never answers the check-in: the worker waits there.
    startScheduler({QStringLiteral("--events"), QStringLiteral("silent")});
    // Started directly and not with runProgram, which returns only when the worker has ended: the
    // signals have to be sent while it runs.
    QProcess worker;
    worker.setProcessEnvironment(childEnvironment());
    worker.start(testWorker, {folder->identifier()});
    // The scheduler prints this line when the call reaches it, so the worker is known to be
    // waiting in its check-in. Signals sent without this wait could arrive before the program has
    // set up its handling of them.
    ASSERT_TRUE(waitForSchedulerLine("lastFileEventForPath"));
    // A broken pipe is no reason to end a run: SIGPIPE is ignored.
    ::kill(pid_t(worker.processId()), SIGPIPE);
    ::kill(pid_t(worker.processId()), SIGTERM);
    ASSERT_TRUE(worker.waitForFinished(120000));
    // A SIGTERM that was not handled would end the process with CrashExit. A normal exit with code
    // 1 shows that the worker took the signal and left by itself.
    EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(worker.exitCode(), 1);
    QFile log(ComVantorel_FerloCommon::ferloLogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // 15 is SIGTERM and 13 is SIGPIPE on Linux. The first line must be in the log and the second
    // must not, although both signals were sent.
    EXPECT_TRUE(logged.contains("Caught signal: 15\n"));
    EXPECT_FALSE(logged.contains("Caught signal: 13"));
    QFile after(databasePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Compared byte by byte, not as parsed lists: the stopped run must not have rewritten the
    // database even with equal contents.
    EXPECT_EQ(after.readAll(), stored);
}

// FERLO_KILL_TEST_FILES and FERLO_KILL_TEST_KILLS make it the long version
// (2,000 files, 100 kills) outside the suite; FERLO_KILL_TEST_TIMED kills at
// random moments of the clock instead of between two actions.
TEST_F(WorkerProgramTest, RunsKilledAtRandomMomentsNeverTearTheDatabaseNorRepeatAnAction)
{
    // qEnvironmentVariableIntValue answers 0 for a variable that is unset or is no number, so
    // these cases, and zero or negative counts, fall back to 300 files. The count of kills below
    // works the same way with 15.
    const int files = qEnvironmentVariableIntValue("FERLO_KILL_TEST_FILES") > 0
                          ? qEnvironmentVariableIntValue("FERLO_KILL_TEST_FILES")
                          : 300;
    const int kills = qEnvironmentVariableIntValue("FERLO_KILL_TEST_KILLS") > 0
                          ? qEnvironmentVariableIntValue("FERLO_KILL_TEST_KILLS")
                          : 15;
    // Only whether the variable is set counts, not its value: setting it to 0 also turns timed
    // kills on.
    const bool timedKills = qEnvironmentVariableIsSet("FERLO_KILL_TEST_TIMED");
    int killed = 0;
    // Three digits are the least width, not the greatest: number 7 gives file007.txt and number
    // 1500 of the long version gives file1500.txt, so names stay distinct.
    for (int i = 0; i < files; ++i)
        makeFile(watched + QStringLiteral("/file%1.txt").arg(i, 3, 10, QLatin1Char('0')));
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("All"));
    rule->setCriteria(platform::Array{Value(ruletest::leaf("extension", ruletest::equalTo(), Value(QStringLiteral("txt"))))});
    rule->setActions(platform::Array{Value(CountingAction::make(QStringLiteral("All"), actionLog))});
    saveRules({rule});

    startScheduler();
    // The seed is fixed so that a failing series of kill points can be run again. With timed kills
    // only the waiting times repeat; where the worker is at that moment still depends on the
    // machine.
    QRandomGenerator random(20261212);
    for (int round = 0; round < kills; ++round) {
        // Timed kills go on once every file is done: runs that only walk and
        // write the database are killed then.
        const int done = int(loggedActions().size());
        if (done >= files && !timedKills)
            break;
        // Spreads the remaining kills over the remaining files. In the first round, with 300 files
        // and 15 kills, the bound is 600 / 15 = 40, so the kill comes at action 1 to 40, about 20
        // on average, which is 300 / 15. kills - round is at least 1 inside the loop, and max
        // keeps the bound at 1 once no file is left, as can happen with timed kills.
        const int killAt = 1 + int(random.bounded(quint32(std::max(1, 2 * (files - done) / (kills - round)))));
        // Counts the rounds in which a kill was planned. A round whose worker finished before its
        // kill point is counted as well, so the recorded property is an upper limit of the real
        // kills.
        ++killed;
        if (timedKills) {
            // The long version also kills at moments of the clock, inside database writes too.
            QProcess worker;
            worker.setProcessEnvironment(childEnvironment());
            worker.start(testWorker, {folder->identifier()});
            // Gives the worker 0 to 1499 milliseconds before it is killed. QProcess::kill sends
            // SIGKILL on Unix, which the program cannot catch, so it gets no chance to tidy up.
            if (!worker.waitForFinished(int(random.bounded(quint32(1500)))))
                worker.kill();
            // Waits until the killed process is really gone. Otherwise the database could still
            // change while it is read below, and the next round's worker could find the folder's
            // lock still held.
            worker.waitForFinished();
        } else {
            QProcessEnvironment extra;
            // The variable goes to this one run only: runProgram lays `extra` over the usual child
            // environment. The counting action in the worker reads it and kills its own process at
            // that count.
            extra.insert(QStringLiteral("FERLO_TEST_KILL_AT_ACTION"), QString::number(killAt));
            // Killed, or done before its kill point came.
            const Ending ending = runProgram(testWorker, {folder->identifier()}, extra);
            EXPECT_TRUE(ending.status == QProcess::CrashExit || ending.code == 0) << "round " << round;
        }
        // A worker killed early may not have written a database yet, so a missing file is
        // accepted. One that exists must be readable after each kill, not just at the end, because
        // a later run could replace a torn one and hide it.
        if (QFileInfo::exists(databasePath())) {
            QFile file(databasePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            platform::Error error;
            const Value root = platform::PropertyList::read(file.readAll(), &error);
            ASSERT_TRUE(root.isDictionary()) << "round " << round << ": " << error.toString().toStdString();
        }
        // The parse above judges only the database now in place. A file with this kind of name in
        // the application support folder would show that a damaged one had been there before.
        ASSERT_TRUE(QDir(ComVantorel_FerloCommon::ferloApplicationSupportPath())
                        .entryList({QStringLiteral("*.damaged-*")}, QDir::Files)
                        .isEmpty());
    }
    // One run without a kill point finishes what the killed ones left over, so the counts below
    // are those of a completed job, whatever the rounds reached.
    ASSERT_EQ(runProgram(testWorker, {folder->identifier()}).code, 0);
    RecordProperty("kills", killed);
    const QStringList actions = loggedActions();
    EXPECT_EQ(actions.size(), files);
    // The two counts catch different errors. With 300 files, 300 lines of which 299 differ would
    // mean one file done twice and another missed, which the number of lines alone would not show.
    EXPECT_EQ(QSet<QString>(actions.begin(), actions.end()).size(), files) << "no file was acted on twice";
}

namespace {

// The entries of a folder, hidden ones too.
QStringList entriesOf(const QString& path)
{
    // QDir lists broken symbolic links only with the System flag, and a link left pointing nowhere
    // must not go unseen. Sorting by name lets callers compare the result directly with a list
    // built in counting order.
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A rule for the files of one extension: a counted first step (where the
// kill comes) and then the real action.
ComVantorel_FerloRulePtr realKindRule(const QString& extension, const QString& log,
                                      const ComVantorel_FerloActionPtr& action)
{
    // The extension serves three purposes: name of the rule, value of its criterion and label in
    // the action log. For "cp" the log gets lines such as "cp cp-000.cp", distinct for each file
    // over all kinds.
    auto rule = ComVantorel_FerloRule::initWithName(extension);
    rule->setCriteria(platform::Array{Value(ruletest::leaf("extension", ruletest::equalTo(), Value(extension)))});
    // The order matters. The counting action is the kill point, so a kill strikes before the real
    // action of that file and after the real action of the file before it. The log line is missing
    // for the file the kill came in, and the next run takes it up again.
    rule->setActions(platform::Array{Value(CountingAction::make(extension, log)), Value(action)});
    return rule;
}

} // namespace

// Runs killed between the rules of real action kinds, most of which leave
// the item's data object on what they made outside the folder (a copy, a
// link, an archive), never repeat one: every item is acted on exactly once
// and nothing is left half made. FERLO_KILL_TEST_FILES scales it up.
TEST_F(WorkerProgramTest, RunsKilledBetweenRealActionsRepeatNoneAndLeaveNothingBehind)
{
    ferloRegisterActionClasses();
    // The total from the variable is shared by the five kinds below: 100 files become 20 of each
    // kind. Without it there are 6 of each, 30 in all.
    const int perKind = qEnvironmentVariableIntValue("FERLO_KILL_TEST_FILES") > 0
                            ? qEnvironmentVariableIntValue("FERLO_KILL_TEST_FILES") / 5
                            : 6;
    const QString copies = work + QStringLiteral("/Copies");
    const QString links = work + QStringLiteral("/Links");
    const QString mirror = work + QStringLiteral("/Mirror");
    const QString scriptLog = work + QStringLiteral("/script.log");
    for (const QString& folderPath : {copies, links, mirror})
        ASSERT_TRUE(QDir().mkpath(folderPath));
    const QStringList kinds = {QStringLiteral("cp"), QStringLiteral("al"), QStringLiteral("ar"), QStringLiteral("sh"),
                               QStringLiteral("sy")};
    for (const QString& kind : kinds)
        for (int i = 0; i < perKind; ++i)
            makeFile(watched + QStringLiteral("/%1-%2.%1").arg(kind).arg(i, 3, 10, QLatin1Char('0')), kind.toUtf8());

    auto copy = std::make_shared<ComVantorel_FerloCopyAction>();
    copy->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(copies)));
    auto alias = std::make_shared<ComVantorel_FerloCreateAliasAction>();
    alias->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(links)));
    // The script leaves one line per run, since running it changes nothing else that could be
    // counted. The log lies outside the watched folder, so writing it gives the worker no new
    // item.
    const ComVantorel_FerloActionPtr script =
        shellScriptAction(QStringLiteral("basename \"$1\" >> '%1'\n").arg(scriptLog));
    auto sync = std::make_shared<ComVantorel_FerloSyncAction>();
    sync->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(mirror)));
    // The actions are tied to the kinds by position in `kinds`; reordering that list without these
    // rules would give files the wrong action. The archive action has no parameter, and its
    // results are looked for in the watched folder below.
    saveRules({realKindRule(kinds[0], actionLog, copy), realKindRule(kinds[1], actionLog, alias),
               realKindRule(kinds[2], actionLog, std::make_shared<ComVantorel_FerloArchiveAction>()),
               realKindRule(kinds[3], actionLog, script), realKindRule(kinds[4], actionLog, sync)});

    const int files = perKind * int(kinds.size());
    startScheduler();
    QRandomGenerator random(20261213);
    for (int round = 0; round < 40 && loggedActions().size() < files; ++round) {
        const int left = files - int(loggedActions().size());
        QProcessEnvironment extra;
        // The kill comes at the second action at the earliest, so each killed run completes at
        // least one file and the loop moves forward. With 30 files left, left / 3 is 10 and the
        // kill comes at action 2 to 11. With one or two left the quotient is 0, max makes it 1,
        // and the kill point is 2.
        extra.insert(QStringLiteral("FERLO_TEST_KILL_AT_ACTION"),
                     QString::number(2 + int(random.bounded(quint32(std::max(1, left / 3))))));
        const Ending ending = runProgram(testWorker, {folder->identifier()}, extra);
        ASSERT_TRUE(ending.status == QProcess::CrashExit || ending.code == 0) << "round " << round;
    }
    ASSERT_EQ(runProgram(testWorker, {folder->identifier()}).code, 0);

    const QStringList actions = loggedActions();
    EXPECT_EQ(actions.size(), files);
    EXPECT_EQ(QSet<QString>(actions.begin(), actions.end()).size(), files) << "no file was acted on twice";
    // Four lists for five kinds, so the indexes do not follow `kinds`: 2 is the script and 3 the
    // sync. Archives are checked by number further down instead of by name.
    QStringList expected[4];
    for (int i = 0; i < perKind; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        expected[0] << QStringLiteral("cp-%1.cp").arg(number);
        expected[1] << QStringLiteral("al-%1.al").arg(number);
        expected[2] << QStringLiteral("sh-%1.sh").arg(number);
        expected[3] << QStringLiteral("sy-%1.sy").arg(number);
    }
    EXPECT_EQ(entriesOf(copies), expected[0]);
    EXPECT_EQ(entriesOf(links), expected[1]);
    QFile ran(scriptLog);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    // The log keeps the order in which the scripts ran, so this also checks that files were taken
    // in name order across the killed runs. A script run twice would show as an extra line.
    EXPECT_EQ(QString::fromUtf8(ran.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected[2]);
    EXPECT_EQ(entriesOf(mirror), expected[3]) << "one mirror of each, no working folder left";
    // Archives are made beside their originals, so they are picked out of the watched folder's
    // listing. A repeated action would leave a second archive for the same file and raise the
    // number above perKind.
    const QStringList archives = entriesOf(watched).filter(QStringLiteral(".zip"));
    EXPECT_EQ(archives.size(), perKind) << archives.join(QLatin1Char(' ')).toStdString();
}

// Workers killed right after a copy, before the rule's run is journaled as
// done (the counting action after the copy kills its process): the next run
// goes on with the copy, or takes the copy it finds at the noted place for
// the one it would make, and so never leaves "x.cp" and "x 2.cp" side by side.
class CopyKilledBeforeItsJournalLineTest : public WorkerProgramTest {
protected:
    // Needs `copies` to exist already; the two tests differ only in the file system it lies on.
    // The failing ASSERTs end this helper, and both callers have nothing left to do after it.
    void killAfterCopiesInto(const QString& copies)
    {
        ferloRegisterActionClasses();
        auto copy = std::make_shared<ComVantorel_FerloCopyAction>();
        copy->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(copies)));
        auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Copy"));
        rule->setCriteria(platform::Array{Value(ruletest::leaf("extension", ruletest::equalTo(), Value(QStringLiteral("cp"))))});
        // The reverse of realKindRule: the copy comes first and the counting action second, so a
        // kill strikes when the copy exists but the rule has not finished and no log line has been
        // written.
        rule->setActions(platform::Array{Value(copy), Value(CountingAction::make(QStringLiteral("cp"), actionLog))});
        saveRules({rule});
        startScheduler();
        const auto killAtCount = [](int count) {
            QProcessEnvironment extra;
            extra.insert(QStringLiteral("FERLO_TEST_KILL_AT_ACTION"), QString::number(count));
            return extra;
        };

        // Each run completes one file and is killed after the next one's copy.
        const int files = 5;
        QStringList expected;
        for (int i = 0; i < files; ++i) {
            expected << QStringLiteral("f-%1.cp").arg(i, 3, 10, QLatin1Char('0'));
            makeFile(watched + QLatin1Char('/') + expected.last(), expected.last().toUtf8());
        }
        // With a kill at count 2, the first run copies f-000 and logs it, copies f-001 and dies.
        // The next run finishes f-001 as its first count, copies f-002 and dies. After four runs
        // there are five copies and four log lines, which ends the loop. The limit of ten rounds
        // stops it when no progress is made.
        for (int round = 0; round < 2 * files && loggedActions().size() < files - 1; ++round)
            ASSERT_EQ(runProgram(testWorker, {folder->identifier()}, killAtCount(2)).status, QProcess::CrashExit);
        ASSERT_EQ(entriesOf(copies), expected) << "the last run was killed after the last copy";
        ASSERT_EQ(loggedActions().size(), files - 1);
        // The first pass finishes the file the last kill interrupted, which brings the log from
        // four lines to five. The second pass must change nothing.
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(runProgram(testWorker, {folder->identifier()}).code, 0);
            EXPECT_EQ(entriesOf(copies), expected) << "run " << run;
            const QStringList actions = loggedActions();
            EXPECT_EQ(actions.size(), files) << "run " << run;
            EXPECT_EQ(QSet<QString>(actions.begin(), actions.end()).size(), files) << "run " << run;
        }
        for (const QString& name : std::as_const(expected)) {
            EXPECT_EQ(readAll(copies + QLatin1Char('/') + name), name.toUtf8());
            // The noted place of the copy is needed only while the rule is unfinished. If it
            // stayed in the record, a later run could still take an old copy for the one it is to
            // make.
            EXPECT_FALSE(storedRecord(name).contains(ComVantorel_FerloFileDB::Keys::copyDestinations)) << "done with";
        }

        // The copy, where the rule goes on, changed after the kill: the
        // action the kill came in counts as done on it (it cannot be told
        // from one that changed it), and nothing is copied again.
        makeFile(watched + QStringLiteral("/changed.cp"), "original");
        // The five earlier files are done, so the first counted action belongs to changed.cp: the
        // copy is made and the process dies right after it.
        ASSERT_EQ(runProgram(testWorker, {folder->identifier()}, killAtCount(1)).status, QProcess::CrashExit);
        ASSERT_EQ(readAll(copies + QStringLiteral("/changed.cp")), QByteArray("original"));
        ASSERT_TRUE(writeFile(copies + QStringLiteral("/changed.cp"), "edited since"));
        ASSERT_EQ(runProgram(testWorker, {folder->identifier()}).code, 0);
        ASSERT_EQ(runProgram(testWorker, {folder->identifier()}).code, 0);
        EXPECT_EQ(readAll(copies + QStringLiteral("/changed.cp")), QByteArray("edited since"));
        EXPECT_EQ(entriesOf(copies).size(), files + 1);
        // Still five, not six: the counting action is never logged for changed.cp, because the
        // interrupted action counts as done on the edited copy. The folder has one entry more than
        // before, so no "changed 2.cp" was made.
        EXPECT_EQ(loggedActions().size(), files);
        EXPECT_FALSE(storedRecord(QStringLiteral("changed.cp")).contains(ComVantorel_FerloFileDB::Keys::copyDestinations));
    }
};

TEST_F(CopyKilledBeforeItsJournalLineTest, OnTheSameFileSystem)
{
    const QString copies = work + QStringLiteral("/Copies");
    ASSERT_TRUE(QDir().mkpath(copies));
    killAfterCopiesInto(copies);
}

TEST_F(CopyKilledBeforeItsJournalLineTest, AcrossFileSystems)
{
    const QString copies = work + QStringLiteral("/Copies");
    // A tmpfs on the destination makes it another device than the watched folder, so the copy
    // cannot rely on both being on one file system. The mount object has to outlive the helper
    // call, as its name ties the mount to its scope.
    const ferlotest::ScopedMount mount = ferlotest::ScopedMount::tmpfs(copies);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.why().toStdString();
    killAfterCopiesInto(copies);
}

// Runs killed between uploads to a WebDAV server on 127.0.0.1 upload each
// file once: a repeated upload would add "up-000 2.up" beside the first. The
// server's password is in a keyring on the workers' bus.
TEST_F(WorkerProgramTest, RunsKilledBetweenUploadsUploadEachFileOnce)
{
    ferloRegisterActionClasses();
    // The keyring starts on the bus the worker uses, as this process's session bus.
    const QByteArray sessionBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Puts the test process's own bus address back however the test is left: GTEST_SKIP and a
    // failing ASSERT return from the function early, and later tests in this process would
    // otherwise use a bus that is gone.
    const auto restore = qScopeGuard([&sessionBus] { qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus); });
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    const QString keyringProblem = ferlotest::TestKeyring::shared().skipReason();
    if (!keyringProblem.isEmpty())
        GTEST_SKIP() << keyringProblem.toStdString();
    ferlotest::RemoteTestServer server(ferlotest::RemoteTestServer::Kind::webdav);
    if (!server.skipReason().isEmpty())
        GTEST_SKIP() << server.skipReason().toStdString();
    // Checked after the skip on purpose: a machine that cannot run the server skips the test,
    // while a server that could run but failed to start is a test failure.
    ASSERT_TRUE(server.failure().isEmpty()) << server.failure().toStdString();
    const auto protocol = ComVantorel_FerloProtocolInfo::protocolInfoForProtocol(server.url().scheme());
    platform::Error error;
    // The entry is stored under host, user, protocol type and port. Port and protocol are taken
    // from the same server URL that the rule's destination is made from, so that the worker's
    // lookup and this entry speak of the same server.
    ASSERT_TRUE(platform::SecretStore::setInternetPassword(
        {QStringLiteral("127.0.0.1"), server.user(), QString(), protocol->secProtocolType(), quint32(server.url().port())},
        server.password(), &error))
        << error.toString().toStdString();
    ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("/in")));

    const int files = 8;
    QStringList expected;
    for (int i = 0; i < files; ++i) {
        expected << QStringLiteral("up-%1.up").arg(i, 3, 10, QLatin1Char('0'));
        makeFile(watched + QLatin1Char('/') + expected.last(), expected.last().toUtf8());
    }
    auto upload = std::make_shared<ComVantorel_FerloUploadAction>();
    upload->setParameter(ComVantorel_FerloServerData::serverDataWithURL(server.url().resolved(QUrl(QStringLiteral("in/")))));
    // Replacing would hide the error this test looks for: a second upload would overwrite the
    // first, and the listing at the end would look right.
    upload->options().setValue(ComVantorel_FerloAction::replaceExistingKey, qint64(0)); // keep both
    saveRules({realKindRule(QStringLiteral("up"), actionLog, upload)});

    startScheduler();
    // The kill point grows by two each round, so a run never stops at the first action. The first
    // run logs one file and dies at count 2, the second logs three and dies at count 4. Four files
    // are left then, fewer than the next kill point 6, so the third run ends normally with all
    // eight logged.
    for (int killAt = 2; loggedActions().size() < files && killAt < 2 * files; killAt += 2) {
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("FERLO_TEST_KILL_AT_ACTION"), QString::number(killAt));
        const Ending ending = runProgram(testWorker, {folder->identifier()}, extra);
        ASSERT_TRUE(ending.status == QProcess::CrashExit || ending.code == 0);
    }
    ASSERT_EQ(runProgram(testWorker, {folder->identifier()}).code, 0);
    EXPECT_EQ(loggedActions().size(), files);
    EXPECT_EQ(entriesOf(server.root() + QStringLiteral("/in")), expected);
}

// A worker killed while rsync works leaves rsync's hidden working folder in
// the user's backup folder; the next start clears it, even when nothing
// syncs there again.
TEST_F(WorkerProgramTest, AWorkerKilledDuringASyncLeavesNoWorkingFolderBehind)
{
    ferloRegisterActionClasses();
    const QString mirror = work + QStringLiteral("/Mirror");
    const QString fakeBin = work + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(mirror));
    // An rsync that ends the worker which started it, at the moment rsync would work.
    ASSERT_TRUE(QDir().mkpath(fakeBin));
    makeFile(fakeBin + QStringLiteral("/rsync"), "#!/bin/sh\nkill -KILL $PPID\nsleep 2\n");
    // setPermissions replaces the whole set of rights. The owner needs the right to read as well
    // as to execute, since the shell opens the script as a file.
    ASSERT_TRUE(QFile::setPermissions(fakeBin + QStringLiteral("/rsync"), QFile::ReadOwner | QFile::ExeOwner));
    makeFile(watched + QStringLiteral("/a.sy"), "a");
    auto sync = std::make_shared<ComVantorel_FerloSyncAction>();
    sync->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(mirror)));
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Mirror"));
    rule->setCriteria(platform::Array{Value(ruletest::leaf("extension", ruletest::equalTo(), Value(QStringLiteral("sy"))))});
    rule->setActions(platform::Array{Value(sync)});
    saveRules({rule});

    startScheduler();
    QProcessEnvironment fakePath;
    // The folder with the replacement comes first in PATH so that it is found before a real rsync.
    // The old value is kept behind it because the script needs sleep, and the worker may need
    // other programs. Only the next run gets this PATH.
    fakePath.insert(QStringLiteral("PATH"), fakeBin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    ASSERT_EQ(runProgram(testWorker, {folder->identifier()}, fakePath).status, QProcess::CrashExit);
    // Proves that there is something to clear. Had the worker died before making the hidden
    // folder, the empty listing at the end would pass without testing anything. entriesOf lists
    // hidden entries, so both checks can see it.
    ASSERT_EQ(entriesOf(mirror).filter(QStringLiteral(".ferlo-sync-")).size(), 1) << "the kill came during the sync";

    // The item went meanwhile: nothing syncs into the folder again.
    ASSERT_TRUE(QFile::remove(watched + QStringLiteral("/a.sy")));
    ASSERT_EQ(runProgram(testWorker, {folder->identifier()}).code, 0);
    EXPECT_EQ(entriesOf(mirror), QStringList());
}

// The real program with real actions: a numbering rename and a move that
// would take anything else. The rename's lock file and counter stay in the
// watched folder and never become work; a second run finds nothing to do.
TEST_F(WorkerProgramTest, ARealMoveRuleMovesTheFileAndASecondRunDoesNothing)
{
    ferloRegisterActionClasses();
    makeFile(watched + QStringLiteral("/a.txt"), "a");
    makeFile(watched + QStringLiteral("/b.pdf"), "b");
    const QString done = work + QStringLiteral("/Done");
    ASSERT_TRUE(QDir().mkpath(done));

    auto number = ComVantorel_FerloRule::initWithName(QStringLiteral("Number"));
    number->setCriteria(platform::Array{Value(ruletest::leaf("displayName", ruletest::equalTo(), Value(QStringLiteral("b.pdf"))))});
    auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
    // The text parts and the counter token are joined in order, so the first rename gives "Scan
    // 1.pdf". The next rule leaves out exactly that name.
    rename->setParameter(platform::Array{QStringLiteral("Scan "),
                                         Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("counter"))),
                                         QStringLiteral(".pdf")});
    number->setActions(platform::Array{Value(rename)});

    auto fileAway = ComVantorel_FerloRule::initWithName(QStringLiteral("File away"));
    const ComVantorel_FerloOperator notEqual(ComVantorel_FerloOperator::notEqualTo, ComVantorel_FerloOperator::direct);
    // This rule takes whatever is not called "Scan 1.pdf", so it is a trap as well as a rule: were
    // .ferlolock treated as an item, it would end up in Done. b.pdf escapes only because the
    // numbering rule, which stands first, has renamed it by then.
    fileAway->setCriteria(platform::Array{Value(ruletest::leaf("displayName", notEqual, Value(QStringLiteral("Scan 1.pdf"))))});
    auto move = std::make_shared<ComVantorel_FerloMoveAction>();
    move->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(done)));
    fileAway->setActions(platform::Array{Value(move)});
    saveRules({number, fileAway});

    const auto contents = [](const QString& path) {
        return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    };
    startScheduler();
    ASSERT_EQ(runProgram(realWorker, {folder->identifier()}).code, 0);
    EXPECT_EQ(contents(done), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(contents(watched), (QStringList{QStringLiteral(".ferlolock"), QStringLiteral("Scan 1.pdf")}));
    // The counter is an extended attribute of the watched folder itself and not a file in it. It
    // must be 1 after the one rename and still 1 after the second run; a 2 would mean that a
    // number was used up without a file to show for it.
    const QByteArray counter = ComVantorel_FerloFileData::directoryCounterAttribute();
    EXPECT_EQ(platform::ExtendedAttributes::value(watched, counter, nullptr).value_or(QByteArray()), QByteArray("1"));

    ASSERT_EQ(runProgram(realWorker, {folder->identifier()}).code, 0);
    EXPECT_EQ(contents(done), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(contents(watched), (QStringList{QStringLiteral(".ferlolock"), QStringLiteral("Scan 1.pdf")}));
    EXPECT_EQ(platform::ExtendedAttributes::value(watched, counter, nullptr).value_or(QByteArray()), QByteArray("1"));
}

// The program as the helper starts it, unforced, run after run, over rules
// that each change their file in its own way: a script rewriting it with GNU
// sed's backup, a script saving it as editors do (a new file renamed over
// it), a move out of the folder and a rename in place. Each acts once per
// file, every run ends, the backup keeps the original text, and a file that
// comes later to the moved file's name is filed too.
TEST_F(WorkerProgramTest, RealRulesThatChangeTheirFilesActOncePerFileOverThreeUnforcedRuns)
{
    ferloRegisterActionClasses();
    makeFile(watched + QStringLiteral("/a.txt"), "line\n");
    makeFile(watched + QStringLiteral("/b.md"), "draft\n");
    makeFile(watched + QStringLiteral("/app.log"), "first\n");
    makeFile(watched + QStringLiteral("/c.jpg"), "jpeg\n");
    const QString done = work + QStringLiteral("/Done");
    ASSERT_TRUE(QDir().mkpath(done));
    // Kept outside the watched folder, so that the scripts' own notes do not become an item the
    // worker has to deal with.
    const QString runs = base + QStringLiteral("/runs");
    // Each script notes its file and gives up after eight runs, so that a loop ends.
    const QString noted = QStringLiteral("basename \"$1\" >> '%1'\n[ \"$(wc -l < '%1')\" -gt 8 ] && exit 0\n").arg(runs);
    const auto script = [&](const QString& body) { return Value(shellScriptAction(noted + body)); };
    auto move = std::make_shared<ComVantorel_FerloMoveAction>();
    move->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(done)));
    auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
    // The new name still ends in .jpg, so the rule goes on matching its own result. Only the
    // worker's memory of having acted keeps photo-1.jpg from becoming photo-2.jpg in the next run.
    rename->setParameter(platform::Array{QStringLiteral("photo-"),
                                         Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("counter"))),
                                         QStringLiteral(".jpg")});
    // sed turns "line" into "line x" and leaves the original as a.txt.bak, whose extension has no
    // rule. A second pass would give "line x x" and overwrite the backup with changed text. The
    // script for md replaces b.md by another file of the same name, so the item's identity on disk
    // changes while its name does not.
    saveRules({extensionRule(QStringLiteral("txt"), {script(QStringLiteral("sed -i.bak 's/$/ x/' \"$1\"\n"))}),
               extensionRule(QStringLiteral("md"),
                             {script(QStringLiteral("printf 'saved\\n' > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n"))}),
               extensionRule(QStringLiteral("log"), {Value(move)}),
               extensionRule(QStringLiteral("jpg"), {Value(rename)})});
    // Unlike the listing in the test before, this one leaves out hidden entries, so the lock file
    // that the numbering rename leaves does not have to be expected.
    const auto contents = [](const QString& path) {
        return QDir(path).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    };

    startScheduler();
    ASSERT_EQ(runProgram(realWorker, {folder->identifier()}).code, 0);
    // Comes after the first app.log was moved away, under the same name in the same place. The
    // worker must not take it for the file it has already dealt with.
    makeFile(watched + QStringLiteral("/app.log"), "second\n", 0);
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(runProgram(realWorker, {folder->identifier()}).code, 0);

    // Three runs, two lines: each script ran once, a.txt before b.md. This also shows that the
    // limit of eight was never needed.
    EXPECT_EQ(readAll(runs), QByteArray("a.txt\nb.md\n"));
    EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt")), QByteArray("line x\n"));
    EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt.bak")), QByteArray("line\n"));
    EXPECT_EQ(readAll(watched + QStringLiteral("/b.md")), QByteArray("saved\n"));
    EXPECT_EQ(contents(watched), (QStringList{QStringLiteral("a.txt"), QStringLiteral("a.txt.bak"),
                                              QStringLiteral("b.md"), QStringLiteral("photo-1.jpg")}));
    // The first file keeps its name in Done and the second becomes "app 2.log", so neither
    // overwrites the other. The listing puts the numbered one first because a space sorts before a
    // dot.
    EXPECT_EQ(contents(done), (QStringList{QStringLiteral("app 2.log"), QStringLiteral("app.log")}));
    EXPECT_EQ(readAll(done + QStringLiteral("/app 2.log")), QByteArray("second\n"));
}

} // namespace

namespace {

// Runs the test worker in a mount namespace of its own after `mounts` (shell
// commands with "$1" the watched folder), so that nothing is left mounted.
// Skips the test where namespaces or mounts are not allowed.
class MountedVolumeTest : public WorkerProgramTest {
protected:
    // Returns the worker's exit code, or one of three marks: -2 when a mount namespace cannot be
    // made, 77 when the mount commands failed, and -1 when the run took over two minutes or
    // crashed. Callers skip on -2 and 77 and fail on the rest unless it is 0.
    int runWithMounts(const QString& mounts)
    {
        // Tries the namespace with a command that does nothing, so that a refusal by the system is
        // told apart from a failure of the worker. A missing unshare program also ends here.
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")});
        if (!probe.waitForFinished(120000) || probe.exitCode() != 0)
            return -2;
        QProcess worker;
        worker.setProcessEnvironment(childEnvironment());
        worker.setProcessChannelMode(QProcess::ForwardedChannels);
        // Private propagation keeps the mounts inside the new namespace. After the script text,
        // "sh" fills $0, so the watched folder is $1, the worker $2 and the identifier $3. exec
        // puts the worker in the shell's place, and its exit code comes back unchanged. 77 lies
        // apart from the 0 and 1 the worker answers with.
        worker.start(QStringLiteral("unshare"),
                     {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                      QStringLiteral("-c"), mounts + QStringLiteral(" || exit 77; exec \"$2\" \"$3\""), QStringLiteral("sh"),
                      watched, testWorker, folder->identifier()});
        if (!worker.waitForFinished(120000)) {
            worker.kill();
            worker.waitForFinished();
            return -1;
        }
        return worker.exitStatus() == QProcess::NormalExit ? worker.exitCode() : -1;
    }
};

TEST_F(MountedVolumeTest, ABindMountOfTheWatchedFolderInsideItIsNotWalkedAgain)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/loop")));
    // The recurse option makes the worker enter the folder "loop", where a.txt shows a second time
    // through the mount. Without it the worker might stay outside, and the test would prove
    // nothing.
    saveRules({countingRule(QStringLiteral("loop"), QStringLiteral("Enter"), Dictionary{{QStringLiteral("recurse"), true}}),
               countingRule(QStringLiteral("a.txt"), QStringLiteral("Count"))});
    startScheduler();
    const int code = runWithMounts(QStringLiteral("mount --bind \"$1\" \"$1/loop\""));
    if (code == -2 || code == 77)
        GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(code, 0);
    // "Count a.txt" stands here once. A plain bind mount does not carry itself along, so the inner
    // loop folder is empty, but a worker that walked the mount would still meet a.txt a second
    // time.
    EXPECT_EQ(loggedActions(), (QStringList{QStringLiteral("Count a.txt"), QStringLiteral("Enter loop")}));
}

TEST_F(MountedVolumeTest, AnotherFileSystemMountedInsideIsWalkedWithItsOwnEnumerator)
{
    ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/volume")));
    saveRules({countingRule(QStringLiteral("volume"), QStringLiteral("Enter"), Dictionary{{QStringLiteral("recurse"), true}}),
               countingRule(QStringLiteral("b.txt"), QStringLiteral("Count"))});
    startScheduler();
    // b.txt is written after the mount and so exists only on the tmpfs, inside the worker's
    // namespace. A walk that looked at the directory beneath the mount would find it empty. If
    // either command fails, the whole chain ends in exit code 77.
    const int code = runWithMounts(QStringLiteral("mount -t tmpfs ferlotest \"$1/volume\" && echo x > \"$1/volume/b.txt\""));
    if (code == -2 || code == 77)
        GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(code, 0);
    // The order is part of the check: the folder is matched first, and its contents are walked
    // after that.
    EXPECT_EQ(loggedActions(), (QStringList{QStringLiteral("Enter volume"), QStringLiteral("Count b.txt")}));
}

} // namespace

namespace {

TEST_F(WorkerProgramTest, EventsReachTheNotifierOneWay)
{
    const QString downloads = info->userDownloadsDirectory();
    watch(downloads);
    // Aged by 3 * 86400 = 259200 seconds, which is three days, to be well past the maximum age of
    // 1.0 set below.
    makeFile(downloads + QStringLiteral("/old.zip.download"), "x", 3 * 86400);
    auto set = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
    set->setOption(true, ComVantorel_FerloRuleSet::purgePartialDownloadsOption);
    set->setOption(1.0, ComVantorel_FerloRuleSet::partialDownloadMaxAgeOption);
    platform::Error error;
    ASSERT_TRUE(set->flushWithError(&error)) << error.toString().toStdString();
    ComVantorel_FerloRuleSet::deleteAllRules();

    startScheduler({QStringLiteral("--notifier"), QStringLiteral("yes")});
    ASSERT_EQ(runProgram(realWorker, {folder->identifier()}).code, 0);
    // Nobody answers a one-way message, so the worker can end before the scheduler has dealt with
    // it. Reading the record without this wait could come too early and find no call.
    ASSERT_TRUE(waitForSchedulerLine("postNotification"));
    const QStringList posted = schedulerCalls().filter(QStringLiteral("postNotification"));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first(), QStringLiteral("postNotification File Event|File moved|Incomplete download old.zip.download "
                                             "has been sitting around too long. Moving to Trash.|")
                                  + downloads + QStringLiteral("/old.zip.download"));
    EXPECT_FALSE(QFileInfo::exists(downloads + QStringLiteral("/old.zip.download")));
}

} // namespace

namespace {

// An application of the fixture user's desktop with support files in every
// kind of place, trashed and put back while the real worker keeps the Trash.
class TrashAppSweepProgramTest : public WorkerProgramTest {
protected:
    void SetUp() override
    {
        ferlotest::ensureCoreApplication("test_worker");
        WorkerProgramTest::SetUp();
        // No application of the machine running the tests is seen.
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), base + QStringLiteral("/system-data"));
        // childEnvironment copies `environment` into each worker's own, so the replaced search
        // paths hold for the started program and not only for this process.
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), base + QStringLiteral("/system-config"));
        install();
    }
};

TEST_F(TrashAppSweepProgramTest, TrashingAnApplicationSendsExactlyItsSupportFilesAndPuttingItBackOffersThemBack)
{
    const QString config = base + QStringLiteral("/config");
    const QString cache = base + QStringLiteral("/cache");
    const QString application = dataHome + QStringLiteral("/applications/org.acme.Writer.desktop");
    ASSERT_TRUE(writeFile(application, "[Desktop Entry]\nType=Application\nName=Writer\nExec=acme-writer %F\n"));
    // The application is known by two names, the desktop file's org.acme.Writer and the
    // acme-writer of its Exec line, and the places use either. The list sent to the sweeper is
    // compared with this one as a whole, so the order counts too.
    const QStringList supportFiles = {
        cache + QStringLiteral("/acme-writer"),
        config + QStringLiteral("/autostart/org.acme.Writer.desktop"),
        config + QStringLiteral("/org.acme.Writer"),
        config + QStringLiteral("/systemd/user/acme-writer.service"),
        dataHome + QStringLiteral("/org.acme.Writer"),
    };
    // Entries 0, 2 and 4 are folders and get a file inside; entries 1 and 3 are files themselves.
    // The sweep has to name the folder, not the file within it.
    ASSERT_TRUE(writeFile(supportFiles[0] + QStringLiteral("/cache.db"), "x"));
    ASSERT_TRUE(writeFile(supportFiles[1], "[Desktop Entry]\nType=Application\nName=Writer\nExec=acme-writer --tray\n"));
    ASSERT_TRUE(writeFile(supportFiles[2] + QStringLiteral("/settings.conf"), "x"));
    ASSERT_TRUE(writeFile(supportFiles[3], "[Service]\nExecStart=acme-writer\n"));
    ASSERT_TRUE(writeFile(supportFiles[4] + QStringLiteral("/library"), "x"));
    // Another program's things stay out of it.
    ASSERT_TRUE(writeFile(config + QStringLiteral("/org.other.Editor/settings.conf"), "x"));
    setPreference(QStringLiteral("TrashUninstallApps"), true);

    // Placed on the private bus that the workers are given, and published before the first run, so
    // that the worker finds somebody to call.
    ferlotest::FakeSweeper sweeper(bus.connect());
    ASSERT_TRUE(sweeper.publish()) << sweeper.errorString().toStdString();
    platform::Error error;
    // The path inside the Trash is kept because it is needed twice: to compare with the file named
    // in the uninstall call, and to restore the application later.
    const QString trashed = info->trash().moveToTrash(application, &error);
    ASSERT_FALSE(trashed.isEmpty()) << error.toString().toStdString();

    startScheduler();
    // The word "trash" stands where other runs have a folder's identifier and makes the worker
    // look after the Trash.
    ASSERT_EQ(runProgram(realWorker, {QStringLiteral("trash")}).code, 0);
    ASSERT_TRUE(sweeper.waitForCalls(1));
    ASSERT_EQ(sweeper.uninstallCalls.size(), 1);
    const auto uninstall = ComVantorel_FerloSweeper::decodeUninstall(sweeper.uninstallCalls.at(0), &error);
    ASSERT_TRUE(uninstall) << error.toString().toStdString();
    QStringList sent;
    for (const FerloAppSweepEntryPtr& entry : uninstall->entries)
        sent << entry->path();
    // Equality with the full list also shows that nothing else was sent, such as the settings of
    // org.other.Editor.
    EXPECT_EQ(sent, supportFiles);
    EXPECT_EQ(uninstall->file, trashed);
    EXPECT_EQ(uninstall->displayName, QStringLiteral("Writer"));
    // The folder takes its name from the desktop file, org.acme.Writer, and not from the display
    // name "Writer" checked above.
    const QString folder = info->homeTrashDirectory() + QStringLiteral("/org.acme.Writer Support Files");
    EXPECT_EQ(uninstall->directory, folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The folder is a trashed item like any other: it can be restored.
    EXPECT_EQ(info->trash().originalPath(folder, &error), home + QStringLiteral("/org.acme.Writer Support Files"))
        << error.toString().toStdString();

    // Restoring has to give back the exact original path, since the reinstall call is expected to
    // name that path as the application.
    ASSERT_EQ(info->trash().restore(trashed, &error), application) << error.toString().toStdString();
    ASSERT_EQ(runProgram(realWorker, {QStringLiteral("trash")}).code, 0);
    ASSERT_TRUE(sweeper.waitForCalls(2));
    ASSERT_EQ(sweeper.reinstallCalls.size(), 1);
    const auto reinstall = ComVantorel_FerloSweeper::decodeReinstall(sweeper.reinstallCalls.at(0), &error);
    ASSERT_TRUE(reinstall) << error.toString().toStdString();
    EXPECT_EQ(reinstall->directory, folder);
    EXPECT_EQ(reinstall->application, application);

    // Offered once: nothing is left in the Trash's records that would offer it again.
    const auto database = ComVantorel_FerloFileDB::initWithPath(
        info->homeTrashDirectory(), ComVantorel_FerloCommon::ferloApplicationSupportPath() + QStringLiteral("/trash-")
                                        + ComVantorel_FerloRuleEngine::trashFolderIDForPath(info->homeTrashDirectory())
                                        + QStringLiteral(".ferlodb"));
    ASSERT_TRUE(database);
    // The records are kept by file name under "Contents". The application's own record has to go
    // once it is back in its place.
    const Dictionary contents = database->root().value(QStringLiteral("Contents")).toDictionary();
    EXPECT_FALSE(contents.contains(QStringLiteral("org.acme.Writer.desktop")));
    const Dictionary folderRecord = contents.value(QStringLiteral("org.acme.Writer Support Files")).toDictionary();
    // The support folder keeps its record, with the date of the prompt, because it still lies in
    // the Trash. Only the link to the application is removed, and with it the reason to offer the
    // files again.
    EXPECT_TRUE(folderRecord.contains(QStringLiteral("Uninstall Prompted Date")));
    EXPECT_FALSE(folderRecord.contains(QStringLiteral("Associated Uninstalled App")));
}

} // namespace
