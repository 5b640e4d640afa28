// The real program killed by a rule's own script, between two actions or in
// the middle of one, then started as the scheduler starts it, run after run:
// the table of the kill cases, each written once.
// A script kills the program with `kill -9 $PPID` (it runs as a child of the
// program, in a group of its own, so it lives on): a kill at an action
// boundary, at the instant a rewrite ends, or one that leaves the script
// running into the next run. Whatever the user does in between (holding the
// file open, renaming it, switching the rule off), each action runs once per
// file, the original text stays in its backup and one copy is made.

#include "tests/worker/KillTableFixture.h"

#include "model/actions/ContinueAction.h"
#include "model/files/Common.h"
#include "platform/files/TreeCopier.h"
#include "platform/system/ProcessTable.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <tuple>
#include <vector>

using platform::Array;
using platform::Value;

namespace {

using namespace ferlotest;

class CutRuleKillTableTest;

struct KillRow {
    const char* name;
    void (CutRuleKillTableTest::*play)();
};

void PrintTo(const KillRow& row, std::ostream* os) { *os << row.name; }

class CutRuleKillTableTest : public KillTableFixture, public ::testing::WithParamInterface<KillRow> {
public:
    // The first run, killed while its copy into `target` is being written
    // (under its hidden partial name).
    void runKilledWhileCopyingTo(const QString& target)
    {
        const bool killed = runStoppedWhen(realWorker, SIGKILL, childEnvironment(), [&] {
            const QStringList names = QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System);
            return std::any_of(names.cbegin(), names.cend(), [](const QString& name) {
                return platform::TreeCopier::isPartialCopyName(QFile::encodeName(name));
            });
        });
        ASSERT_TRUE(killed) << "the run ended before its copy began";
        ASSERT_EQ(QDir(target).entryList(QDir::Files), QStringList()) << "the copy was whole already";
    }
    // A file large enough that copying it takes a while.
    static void makeLargeFile(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(file.write(block), block.size());
    }

    // The file the rule was cut on is open in another program at the next
    // runs, in the folder (renamed) or where a move left it outside: it is
    // left alone until it is closed, then the rule goes on once.
    void busyInTheNextRun()
    {
        const QString out = work + QStringLiteral("/Out");
        ASSERT_TRUE(QDir().mkpath(out));
        // Each on a rule of its own, which the other's file does not match.
        const std::vector<std::tuple<QString, Value, QString>> places = {
            {QStringLiteral("a.pdf"), prefixRename(QStringLiteral("x-")), watched + QStringLiteral("/x-a.pdf")},
            {QStringLiteral("b.odt"), moveTo(out), out + QStringLiteral("/b.odt")}};
        for (const auto& [name, first, at] : places) {
            SCOPED_TRACE(at.toStdString());
            makeFile(watched + QLatin1Char('/') + name, "pdf\n");
            saveRules({extensionRule(QFileInfo(name).suffix(),
                                     {first, scriptAction(killOncePerName()), appendAction(QStringLiteral("s"))})});
            startScheduler();
            ASSERT_NO_FATAL_FAILURE(runKilled());
            ASSERT_TRUE(QFileInfo::exists(at));
            QProcess holder;
            holder.start(QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; echo held; exec sleep 60"), at});
            ASSERT_TRUE(holder.waitForReadyRead(10000));
            run(2);
            EXPECT_EQ(readAll(at), QByteArray("pdf\n")) << "busy: left alone";
            holder.kill();
            holder.waitForFinished();
            run(3);
            stopScheduler();
            EXPECT_EQ(readAll(at), QByteArray("pdf\ns\n")) << logText().toStdString();
        }
        QStringList lines = appendedLines();
        lines.sort();
        EXPECT_EQ(lines, (QStringList{QStringLiteral("s b.odt"), QStringLiteral("s x-a.pdf")}));
    }

    // The rule goes on outside the folder after the kill, and its last
    // action moves the file back in (into a subfolder the walk enters),
    // where the rule matches it again: it is the rule's own file, done, as
    // after an uncut run.
    void goingOnOutsideMovesTheFileBackIn()
    {
        const QString out = work + QStringLiteral("/Out");
        const QString sorted = watched + QStringLiteral("/Sorted");
        ASSERT_TRUE(QDir().mkpath(out) && QDir().mkpath(sorted));
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({entering(QStringLiteral("Sorted")),
                   extensionRule(QStringLiteral("txt"), {prefixRename(QStringLiteral("x-")), moveTo(out),
                                                         scriptAction(killOnce()), moveTo(sorted)})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        run(3);

        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("Sorted/x-a.txt=line")}) << logText().toStdString();
        EXPECT_EQ(filesBelow(out), QStringList());
    }

    void secondKillAfterAResumedRuleCompleted()
    {
        makeFile(watched + QStringLiteral("/a.pdf"), "a\n");
        makeFile(watched + QStringLiteral("/z.pdf"), "z\n");
        saveRules(
            {extensionRule(QStringLiteral("pdf"), {prefixRename(QStringLiteral("x-")), scriptAction(killOncePerName()),
                                                   appendAction(QStringLiteral("s"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        // The first file goes on and completes; the second is cut as the first was.
        ASSERT_NO_FATAL_FAILURE(runKilled());
        run(3);

        EXPECT_EQ(filesBelow(watched), (QStringList{QStringLiteral("x-a.pdf=a\ns"), QStringLiteral("x-z.pdf=z\ns")}));
        QStringList lines = appendedLines();
        lines.sort();
        EXPECT_EQ(lines, (QStringList{QStringLiteral("s x-a.pdf"), QStringLiteral("s x-z.pdf")}));
    }

    void copyAfterARewrite()
    {
        const QString copies = work + QStringLiteral("/Copies");
        ASSERT_TRUE(QDir().mkpath(copies));
        makeFile(watched + QStringLiteral("/a.t"), "line\n");
        saveRules(
            {extensionRule(QStringLiteral("t"), {scriptAction(rewrite()), copyTo(copies), scriptAction(killOnce())})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        run(3);

        EXPECT_EQ(filesBelow(watched), (QStringList{QStringLiteral("a.t.bak=line"), QStringLiteral("a.t=line x")}))
            << "rewritten once, the original kept in the backup";
        EXPECT_EQ(filesBelow(copies), QStringList{QStringLiteral("a.t=line x")}) << "one copy";
    }

    void userRenamesAfterTheKill()
    {
        const QString done = work + QStringLiteral("/Done");
        ASSERT_TRUE(QDir().mkpath(done));
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({extensionRule(QStringLiteral("txt"), {appendAction(QStringLiteral("a")), scriptAction(killOnce()),
                                                         appendAction(QStringLiteral("b")), moveTo(done)})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        ASSERT_TRUE(QFile::rename(watched + QStringLiteral("/a.txt"), watched + QStringLiteral("/keep.txt")));
        run(3);

        EXPECT_EQ(namesBelow(watched), QStringList());
        EXPECT_EQ(filesBelow(done), QStringList{QStringLiteral("keep.txt=line\na\nb")});
        EXPECT_EQ(appendedLines(), (QStringList{QStringLiteral("a a.txt"), QStringLiteral("b keep.txt")}));
        // The action the kill came in cannot be told from one that renamed
        // the file: judged once, when the next run reads the journal, under
        // the name the kill left.
        EXPECT_TRUE(logText().contains(QStringLiteral("a.txt: action 2 of rule txt was under way when a kill came, "
                                                      "and the file has changed since: it is not run again")))
            << logText().toStdString();
    }

    // The move left the file where the walk does not come (a subfolder no
    // rule enters, or out of the folder): the rule goes on with it there all
    // the same, once.
    void movedWhereNoWalkMeetsIt()
    {
        for (const QString& target : {watched + QStringLiteral("/Sorted"), work + QStringLiteral("/Out")}) {
            SCOPED_TRACE(target.toStdString());
            ASSERT_TRUE(QDir().mkpath(target));
            const QString name = QFileInfo(target).fileName() + QStringLiteral(".txt");
            makeFile(watched + QLatin1Char('/') + name, "line\n");
            saveRules({extensionRule(QStringLiteral("txt"),
                                     {moveTo(target), scriptAction(killOncePerName()), appendAction(QStringLiteral("s"))})});
            startScheduler();
            ASSERT_NO_FATAL_FAILURE(runKilled());
            run(3);
            stopScheduler();

            EXPECT_EQ(filesBelow(target), QStringList{name + QStringLiteral("=line\ns")}) << logText().toStdString();
            EXPECT_EQ(appendedLines().filter(name), QStringList{QStringLiteral("s ") + name});
            EXPECT_TRUE(logText().contains(QStringLiteral("%1/%2: rule txt was cut by a kill after 1 of its actions: "
                                                          "going on with action 2 where the actions left the file.")
                                               .arg(target, name)))
                << logText().toStdString();
        }
    }

    // The kill comes after the rewrite is done, before its script ends: a
    // second rewrite would put the rewritten text into the backup.
    void killedAtTheInstantASedEnds()
    {
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({extensionRule(QStringLiteral("txt"),
                                 {scriptAction(rewrite() + killOnce()), appendAction(QStringLiteral("s"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        ASSERT_EQ(readAll(watched + QStringLiteral("/a.txt.bak")), QByteArray("line\n"));
        run(3);

        EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt")), QByteArray("line x\ns\n")) << logText().toStdString();
        EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt.bak")), QByteArray("line\n")) << "the original kept";
        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("s a.txt")});
    }

    // The script outlives the program it killed and rewrites the file while
    // the next run is under way: the rewrite is its, and is not made again.
    void scriptLeftRunning()
    {
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        const QString ended = base + QStringLiteral("/ended");
        saveRules(
            {extensionRule(QStringLiteral("txt"), {scriptAction(killOnce() + QStringLiteral("sleep 2\n") + rewrite()
                                                                + QStringLiteral("echo ended >> '%1'\n").arg(ended)),
                                                   appendAction(QStringLiteral("s"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        // While the script the kill left behind runs, its file is busy.
        run(1);
        if (readAll(ended).isEmpty())
            EXPECT_TRUE(appendedLines().isEmpty()) << "the rule went on before the script ended";
        // It ends on its own; the folder is looked at again once it has.
        QElapsedTimer waited;
        waited.start();
        while (readAll(ended).isEmpty() && waited.elapsed() < 30000)
            QThread::msleep(50);
        ASSERT_FALSE(readAll(ended).isEmpty()) << "the script left running never ended";
        run(2);

        EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt")), QByteArray("line x\ns\n")) << logText().toStdString();
        EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt.bak")), QByteArray("line\n")) << "the original kept";
        EXPECT_EQ(readAll(ended), QByteArray("ended\n")) << "the rewrite made once";
        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("s a.txt")});
    }

    // The rule goes on with its copy outside the folder after the kill, and
    // its last action fails there (its script cannot file it yet, as a move
    // to a disk that is away): the progress is kept and tried again, in this
    // run and the next, until the action is done.
    void goingOnOutsideFailsThenIsRetried()
    {
        const QString out = work + QStringLiteral("/Out");
        const QString dest = work + QStringLiteral("/Dest");
        const QString ready = base + QStringLiteral("/ready");
        ASSERT_TRUE(QDir().mkpath(out) && QDir().mkpath(dest));
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({extensionRule(
            QStringLiteral("txt"),
            {copyTo(out), scriptAction(killOnce()),
             scriptAction(QStringLiteral("[ -e '%1' ] || exit 1\nmv \"$1\" '%2/'\n").arg(ready, dest))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        ASSERT_EQ(filesBelow(out), QStringList{QStringLiteral("a.txt=line")});
        run(1);
        EXPECT_EQ(filesBelow(out), QStringList{QStringLiteral("a.txt=line")}) << "filed nowhere";
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        EXPECT_EQ(filesBelow(dest), QStringList{QStringLiteral("a.txt=line")}) << logText().toStdString();
        EXPECT_EQ(filesBelow(out), QStringList());
        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("a.txt=line")});
        EXPECT_TRUE(logText().contains(QStringLiteral("%1/a.txt: rule txt goes on from action 3 at its next try.")
                                           .arg(out)))
            << logText().toStdString();
    }

    // As above, the kill before the rewrite: the rule goes on where the walk
    // does not go (outside the folder, a subfolder no rule enters), its
    // rewrite (sed -i.bak) leaves another file at the same path, and the
    // action after it fails. The retry goes on with the rewritten file, also
    // when that run was stopped in the pause after its pass.
    void rewrittenOutsideThenFailsIsRetried() { rewrittenWhereTheWalkDoesNotGoThenFails(work, false); }
    void rewrittenInAClosedSubfolderThenFailsIsRetried() { rewrittenWhereTheWalkDoesNotGoThenFails(watched, true); }
    void rewrittenWhereTheWalkDoesNotGoThenFails(const QString& below, bool stopped)
    {
        const QString out = below + QStringLiteral("/Out");
        const QString ready = base + QStringLiteral("/ready");
        ASSERT_TRUE(QDir().mkpath(out));
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({extensionRule(QStringLiteral("txt"),
                                 {moveTo(out), scriptAction(killOnce()), scriptAction(rewrite()),
                                  scriptAction(failUntil(ready)), appendAction(QStringLiteral("s"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        if (stopped)
            ASSERT_TRUE(runStoppedInThePause(realWorker, SIGTERM));
        else
            run(1);
        ASSERT_EQ(filesBelow(out), (QStringList{QStringLiteral("a.txt.bak=line"), QStringLiteral("a.txt=line x")}))
            << logText().toStdString();
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        EXPECT_EQ(filesBelow(out), (QStringList{QStringLiteral("a.txt.bak=line"), QStringLiteral("a.txt=line x\ns")}))
            << logText().toStdString();
        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("s a.txt")});
    }

    // The script the kill left running never ends: it keeps its file busy
    // only as long as any script may run (a bound set short here), then it
    // is ended and its action, judged on its untouched file, runs again.
    void leftoverScriptEndedAtTheBound()
    {
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        const QString leftover = base + QStringLiteral("/leftover");
        constexpr int boundSeconds = 8;
        environment.insert(QStringLiteral("FERLOWORKER_TEST_LEFTOVER_SCRIPT_SECONDS"), QString::number(boundSeconds));
        saveRules({extensionRule(
            QStringLiteral("txt"),
            // The program notes the script's process before the script runs,
            // so a kill from the script always finds it noted.
            {scriptAction(QStringLiteral(
                              "[ -e '%1' ] || { : > '%1'; echo $$ > '%2'; kill -9 $PPID; exec sleep 3000; }\n")
                              .arg(marker, leftover)),
             appendAction(QStringLiteral("s"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        const platform::ProcessTable::Facts script =
            platform::ProcessTable::facts(pid_t(readAll(leftover).trimmed().toLongLong())).value_or(
                platform::ProcessTable::Facts{});
        ASSERT_TRUE(platform::ProcessTable::isRunning(script)) << "the script did not outlive the program";
        QElapsedTimer sinceTheKill;
        sinceTheKill.start();
        run(1);
        // Told only while the bound is surely not reached (a loaded machine
        // can take that long to start the next run).
        if (sinceTheKill.elapsed() < (boundSeconds - 2) * 1000)
            EXPECT_TRUE(appendedLines().isEmpty()) << "the rule went on while its script ran";
        QThread::msleep(std::max<qint64>(0, boundSeconds * 1000 + 500 - sinceTheKill.elapsed()));
        run(2);
        const bool stillRunning = platform::ProcessTable::isRunning(script);
        platform::ProcessTable::end(script);

        EXPECT_FALSE(stillRunning) << "the script was not ended";
        EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt")), QByteArray("line\ns\n")) << logText().toStdString();
        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("s a.txt")});
        EXPECT_TRUE(logText().contains(QStringLiteral("A script a killed run left running (process %1) has run for")
                                           .arg(script.pid)))
            << logText().toStdString();
    }

    // The rule's name is not its extension, so the line shows which it
    // names. Another rule stays on: a folder without any rule switched on
    // is not walked at all.
    void droppedRuleNamedInTheLog()
    {
        makeFile(watched + QStringLiteral("/a.pdf"), "pdf\n");
        const Array actions{prefixRename(QStringLiteral("x-")), scriptAction(killOnce()),
                            appendAction(QStringLiteral("s"))};
        const auto notes
            = namedRule(QStringLiteral("Notes"), QStringLiteral("txt"), {appendAction(QStringLiteral("n"))});
        saveRules({namedRule(QStringLiteral("Scans"), QStringLiteral("pdf"), actions), notes});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        auto off = namedRule(QStringLiteral("Scans"), QStringLiteral("pdf"), actions);
        off->setActive(false);
        saveRules({off, notes});
        run(3);

        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("x-a.pdf=pdf")}) << "nothing after the kill is run";
        EXPECT_EQ(appendedLines(), QStringList());
        EXPECT_EQ(logText().count(QStringLiteral("x-a.pdf: rule Scans was cut by a kill after 1 of its actions and is "
                                                 "switched off: the actions after action 1 are not run.")),
                  1)
            << logText().toStdString();
    }

    // The rule's first action makes it match no more (a rename out of its
    // condition): killed in the pause after it, the rule goes on with the
    // file that stands as the rename left it, as an uncut run would, though
    // it no longer matches.
    void goesOnWithoutANewMatch()
    {
        const QString archive = work + QStringLiteral("/Archive");
        ASSERT_TRUE(QDir().mkpath(archive));
        makeFile(watched + QStringLiteral("/scan1.pdf"), "scan\n");
        saveRules({nameBeginsWith(QStringLiteral("scan"),
                                  {prefixRename(QStringLiteral("done-")), scriptAction(killOnce()), moveTo(archive)})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        ASSERT_EQ(namesBelow(watched), QStringList{QStringLiteral("done-scan1.pdf")});
        run(2);

        EXPECT_EQ(namesBelow(watched), QStringList()) << logText().toStdString();
        EXPECT_EQ(filesBelow(archive), QStringList{QStringLiteral("done-scan1.pdf=scan")});
    }

    // A kill after the rule completed on one file, before the pass wrote the
    // database (the rule is cut on the next file); the user then saves over
    // the completed file as an editor saves: the record follows it, as
    // without a kill, and the rule does not run on it again.
    void completedThenSavedOver()
    {
        makeFile(watched + QStringLiteral("/a.txt"), "a\n");
        makeFile(watched + QStringLiteral("/b.txt"), "b\n");
        const QString seen = base + QStringLiteral("/seen");
        // Kills at the second file the rule meets, whichever the walk takes first.
        const QString killAtSecond = QStringLiteral("[ -e '%1' ] && [ ! -e '%2' ] && { : > '%2'; kill -9 $PPID; }\n"
                                                    ": > '%1'\n")
                                         .arg(seen, marker);
        saveRules({extensionRule(QStringLiteral("txt"), {appendAction(QStringLiteral("s")), scriptAction(killAtSecond),
                                                         appendAction(QStringLiteral("t"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        const QStringList before = appendedLines();
        ASSERT_EQ(before.size(), 3) << before.join(QLatin1Char(',')).toStdString();
        // The file the rule completed on: the one appended "t".
        const QString completed = before.at(1).mid(2);
        ASSERT_EQ(before.at(1), QStringLiteral("t ") + completed);
        ASSERT_NO_FATAL_FAILURE(saveOver(watched + QLatin1Char('/') + completed, "saved\n"));
        run(2);

        EXPECT_EQ(readAll(watched + QLatin1Char('/') + completed), QByteArray("saved\n")) << logText().toStdString();
        QStringList lines = appendedLines();
        lines.sort();
        EXPECT_EQ(lines, (QStringList{QStringLiteral("s a.txt"), QStringLiteral("s b.txt"), QStringLiteral("t a.txt"),
                                      QStringLiteral("t b.txt")}));
    }

    // No kill: the rule fails after its rename (its script cannot go on
    // yet). Each retry goes on from the action that failed, in this run and
    // the next: the file is renamed once.
    void failedRuleRetriesFromTheFailingAction()
    {
        const QString ready = base + QStringLiteral("/ready");
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({extensionRule(QStringLiteral("txt"),
                                 {prefixRename(QStringLiteral("x-")),
                                  scriptAction(QStringLiteral("[ -e '%1' ] || exit 1\n").arg(ready)),
                                  appendAction(QStringLiteral("s"))})});
        startScheduler();
        run(1);
        EXPECT_EQ(namesBelow(watched), QStringList{QStringLiteral("x-a.txt")}) << logText().toStdString();
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("x-a.txt=line\ns")}) << logText().toStdString();
        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("s x-a.txt")});
    }

    // No kill: the rule a Continue leads to fails at its first action. Its
    // retries, in this run and the next, run it from that action; the rule
    // before the Continue is done and does not run again.
    void failedRuleAfterAContinueIsRetried()
    {
        const QString ready = base + QStringLiteral("/ready");
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({namedRule(QStringLiteral("first"), QStringLiteral("txt"),
                             {appendAction(QStringLiteral("s")),
                              platform::Value(std::make_shared<ComVantorel_FerloContinueAction>())}),
                   namedRule(QStringLiteral("second"), QStringLiteral("txt"),
                             {scriptAction(failUntil(ready)), appendAction(QStringLiteral("t"))})});
        startScheduler();
        run(1);
        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("a.txt=line\ns")}) << logText().toStdString();
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("a.txt=line\ns\nt")}) << logText().toStdString();
        EXPECT_EQ(appendedLines(), (QStringList{QStringLiteral("s a.txt"), QStringLiteral("t a.txt")}));
    }

    // No kill: the rule before the Continue renames the file, and the rule
    // it leads to fails after an action: its retry goes on with the file at
    // its new name from the action that failed.
    void failedAfterAContinueOnARenamedFile()
    {
        const QString ready = base + QStringLiteral("/ready");
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({namedRule(QStringLiteral("first"), QStringLiteral("txt"),
                             {prefixRename(QStringLiteral("x-")),
                              platform::Value(std::make_shared<ComVantorel_FerloContinueAction>())}),
                   namedRule(QStringLiteral("second"), QStringLiteral("txt"),
                             {appendAction(QStringLiteral("s")), scriptAction(failUntil(ready)),
                              appendAction(QStringLiteral("t"))})});
        startScheduler();
        run(1);
        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("x-a.txt=line\ns")}) << logText().toStdString();
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("x-a.txt=line\ns\nt")}) << logText().toStdString();
        EXPECT_EQ(appendedLines(), (QStringList{QStringLiteral("s x-a.txt"), QStringLiteral("t x-a.txt")}));
    }

    // No kill: the rule copies the file out of the folder, after moving it
    // into a subfolder the walk enters or not, and fails after the copy. It
    // goes on with the copy; the file in the folder is done for it, where
    // the walk meets it (at its name, or in the subfolder).
    void failedAfterACopyOut(bool movedFirst)
    {
        const QString ready = base + QStringLiteral("/ready");
        const QString out = work + QStringLiteral("/Out");
        ASSERT_TRUE(QDir().mkpath(out) && QDir().mkpath(watched + QStringLiteral("/In")));
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        platform::Array actions{appendAction(QStringLiteral("s"))};
        if (movedFirst)
            actions.append(moveTo(watched + QStringLiteral("/In")));
        for (const platform::Value& action :
             {copyTo(out), scriptAction(failUntil(ready)), appendAction(QStringLiteral("t"))})
            actions.append(action);
        saveRules({entering(QStringLiteral("In")), namedRule(QStringLiteral("filer"), QStringLiteral("txt"), actions)});
        startScheduler();
        run(1);
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        const QString at = movedFirst ? QStringLiteral("In/a.txt") : QStringLiteral("a.txt");
        EXPECT_EQ(filesBelow(watched), QStringList{at + QStringLiteral("=line\ns")}) << logText().toStdString();
        EXPECT_EQ(filesBelow(out), QStringList{QStringLiteral("a.txt=line\ns\nt")}) << logText().toStdString();
        EXPECT_EQ(appendedLines(), (QStringList{QStringLiteral("s a.txt"), QStringLiteral("t a.txt")}));
    }
    void failedAfterACopyOut() { failedAfterACopyOut(false); }
    void failedAfterAMoveInAndACopyOut() { failedAfterACopyOut(true); }

    // The rule moves its file out of the folder, then its script puts a new
    // file at the name the move left and a kill comes while it runs: the
    // new file is acted on as new, as without the kill.
    void newFileAtTheNameAMoveLeftWhileItsScriptRan()
    {
        const QString out = work + QStringLiteral("/Out");
        ASSERT_TRUE(QDir().mkpath(out));
        makeFile(watched + QStringLiteral("/a.txt"), "old\n");
        // The moved file is put aside, so the new one does not meet it in Out.
        const QString refill = QStringLiteral("[ -e '%1/refilled' ] || { : > '%1/refilled'; mv \"$1\" '%3/old-a.txt'; "
                                              "echo new > '%2/a.txt'; }\n")
                                   .arg(base, watched, out);
        saveRules({extensionRule(QStringLiteral("txt"), {moveTo(out), scriptAction(refill + killOnce())})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        ASSERT_EQ(filesBelow(watched), QStringList{QStringLiteral("a.txt=new")});
        run(2);

        EXPECT_EQ(filesBelow(watched), QStringList()) << logText().toStdString();
        EXPECT_EQ(filesBelow(out), (QStringList{QStringLiteral("a.txt=new"), QStringLiteral("old-a.txt=old")}))
            << logText().toStdString();
    }

    // The rule a Continue leads to moves the file into a subfolder the walk
    // enters and fails there: where the walk meets it, the rule before the
    // Continue, done on it, is not run again, and the failed rule goes on
    // from the action that failed.
    void failedInAnEnteredSubfolderAfterAContinue()
    {
        const QString ready = base + QStringLiteral("/ready");
        ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/In")));
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({entering(QStringLiteral("In")),
                   namedRule(QStringLiteral("first"), QStringLiteral("txt"),
                             {prefixRename(QStringLiteral("x-")),
                              platform::Value(std::make_shared<ComVantorel_FerloContinueAction>())}),
                   namedRule(QStringLiteral("second"), QStringLiteral("txt"),
                             {moveTo(watched + QStringLiteral("/In")), scriptAction(failUntil(ready)),
                              appendAction(QStringLiteral("s"))})});
        startScheduler();
        run(1);
        EXPECT_EQ(namesBelow(watched), QStringList{QStringLiteral("In/x-a.txt")}) << logText().toStdString();
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("In/x-a.txt=line\ns")}) << logText().toStdString();
        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("s x-a.txt")});
    }

    // A rule fails on a.txt, at its name or after moving it into a
    // subfolder the walk enters; a later file's script then kills the run
    // before it writes the database. The failure is in the record all the
    // same: the next run retries the rule as a failed one, not as one a
    // kill cut, and once the script may succeed each action has run once.
    void failureThroughALaterKill(bool intoSubfolder)
    {
        const QString ready = base + QStringLiteral("/ready");
        const QString in = watched + QStringLiteral("/In");
        ASSERT_TRUE(QDir().mkpath(in));
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        makeFile(watched + QStringLiteral("/z.log"), "log\n");
        const platform::Value first = intoSubfolder ? moveTo(in) : appendAction(QStringLiteral("s"));
        saveRules({entering(QStringLiteral("In")),
                   namedRule(QStringLiteral("filer"), QStringLiteral("txt"),
                             {first, scriptAction(failUntil(ready)), appendAction(QStringLiteral("t"))}),
                   namedRule(QStringLiteral("killer"), QStringLiteral("log"), {scriptAction(killOnce())})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        const QString killedRun = logText();
        ASSERT_TRUE(killedRun.contains(QStringLiteral("goes on from action 2 at its next try")))
            << "the rule was to fail before the kill: " << killedRun.toStdString();
        run(1);
        const QString retry = logText().mid(killedRun.size());
        EXPECT_TRUE(retry.contains(QStringLiteral("rule filer failed after 1 of its actions: trying again from "
                                                  "action 2")))
            << retry.toStdString();
        EXPECT_FALSE(retry.contains(QStringLiteral("cut by a kill"))) << retry.toStdString();
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        const QString at = intoSubfolder ? QStringLiteral("In/a.txt") : QStringLiteral("a.txt");
        EXPECT_EQ(filesBelow(watched), (QStringList{at + (intoSubfolder ? QStringLiteral("=line\nt")
                                                                          : QStringLiteral("=line\ns\nt")),
                                                    QStringLiteral("z.log=log")}))
            << logText().toStdString();
        EXPECT_EQ(appendedLines(), intoSubfolder ? QStringList{QStringLiteral("t a.txt")}
                                                 : (QStringList{QStringLiteral("s a.txt"), QStringLiteral("t a.txt")}));
    }
    // The rule renames its file so that it no longer matches, and its
    // script changes the file before it fails; a later rule kills the run
    // before it writes the database. The retry goes on with the file as the
    // failed script left it, as it does without the kill.
    void failedScriptChangedItsRenamedFileThenALaterKill()
    {
        const QString ready = base + QStringLiteral("/ready");
        makeFile(watched + QStringLiteral("/scan1.pdf"), "scan\n");
        makeFile(watched + QStringLiteral("/z.log"), "log\n");
        const QString changeThenFail = QStringLiteral("echo s >> \"$1\"\n") + failUntil(ready);
        saveRules({namedRule(QStringLiteral("killer"), QStringLiteral("log"), {scriptAction(killOnce())}),
                   nameBeginsWith(QStringLiteral("scan"), {prefixRename(QStringLiteral("done-")),
                                                           scriptAction(changeThenFail),
                                                           appendAction(QStringLiteral("t"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        ASSERT_TRUE(logText().contains(QStringLiteral("goes on from action 2 at its next try"))) << logText().toStdString();
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        EXPECT_EQ(filesBelow(watched), (QStringList{QStringLiteral("done-scan1.pdf=scan\ns\ns\nt"),
                                                    QStringLiteral("z.log=log")}))
            << logText().toStdString();
        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("t done-scan1.pdf")});
    }

    void failureKeptThroughALaterKill() { failureThroughALaterKill(false); }
    void failureInASubfolderKeptThroughALaterKill() { failureThroughALaterKill(true); }

    // As above, on a rule whose condition the backup meets too (sed -i.bak
    // on "report*"): the backup the killed script kept is its output, not
    // a new file the rule acts on.
    void backupOfAKilledScriptIsItsOutput()
    {
        makeFile(watched + QStringLiteral("/report.txt"), "line\n");
        saveRules({nameBeginsWith(QStringLiteral("report"),
                                  {scriptAction(rewrite() + killOnce()), appendAction(QStringLiteral("s"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        run(2);

        EXPECT_EQ(filesBelow(watched),
                  (QStringList{QStringLiteral("report.txt.bak=line"), QStringLiteral("report.txt=line x\ns")}))
            << logText().toStdString();
        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("s report.txt")});
    }

    // The rule moved the file to another watched folder and was cut there;
    // before it goes on, that folder's own rule (its own worker) files the
    // file away: the actions not run are named in the log, not dropped in
    // silence.
    void filedAwayBeforeTheRuleGoesOn()
    {
        const QString outbox = work + QStringLiteral("/Outbox");
        const QString filed = work + QStringLiteral("/Filed");
        ASSERT_TRUE(QDir().mkpath(outbox) && QDir().mkpath(filed));
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        const ComVantorel_FerloFolder::Ptr inbox = folder;
        saveRules({namedRule(QStringLiteral("Inbox"), QStringLiteral("txt"),
                             {prefixRename(QStringLiteral("x-")), moveTo(outbox), scriptAction(killOnce()),
                              appendAction(QStringLiteral("b"))})});
        platform::Error error;
        const ComVantorel_FerloFolder::Ptr outboxFolder = ComVantorel_FerloFolder::sourceFolderWithPath(outbox, &error);
        ASSERT_TRUE(outboxFolder) << error.toString().toStdString();
        ASSERT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(
            platform::Array{platform::Value(inbox), platform::Value(outboxFolder)}));
        folder = outboxFolder;
        saveRules({namedRule(QStringLiteral("Outbox"), QStringLiteral("txt"), {moveTo(filed)})});
        folder = inbox;
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        ASSERT_EQ(runProgram(realWorker, {outboxFolder->identifier()}).code, 0);
        ASSERT_EQ(filesBelow(filed), QStringList{QStringLiteral("x-a.txt=line")}) << logText().toStdString();
        run(2);

        EXPECT_EQ(filesBelow(filed), QStringList{QStringLiteral("x-a.txt=line")});
        EXPECT_EQ(appendedLines(), QStringList());
        EXPECT_EQ(logText().count(QStringLiteral("Rule Inbox was cut by a kill after 3 of its actions on a.txt, "
                                                 "which is no longer in")),
                  1)
            << logText().toStdString();
    }

    // A copy to a slow disk is cut by the kill; the user renames its source
    // before the next run. The copy is judged by what it made (nothing
    // whole), not by its source's name: it is made again, once.
    void copyCutThenSourceRenamed()
    {
        const QString backup = work + QStringLiteral("/Backup");
        ASSERT_TRUE(QDir().mkpath(backup));
        ASSERT_NO_FATAL_FAILURE(makeLargeFile(watched + QStringLiteral("/img.raw")));
        saveRules({extensionRule(QStringLiteral("raw"), {copyTo(backup), appendAction(QStringLiteral("sum"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilledWhileCopyingTo(backup));
        ASSERT_TRUE(QFile::rename(watched + QStringLiteral("/img.raw"), watched + QStringLiteral("/holiday.raw")));
        run(2);

        EXPECT_EQ(QDir(backup).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("holiday.raw")})
            << logText().toStdString();
        // The actions after a copy act on the copy: "sum" went there.
        EXPECT_EQ(QFileInfo(backup + QStringLiteral("/holiday.raw")).size(), (qint64(256) << 20) + 4)
            << "a whole copy\n" << logText().toStdString();
        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("sum holiday.raw")});
    }

    // The user deletes a file whose rule a kill cut (in a copy) and saves a
    // new one at its name: not told from the old one saved over, it is taken
    // for that, and the rule goes on with it from the copy it was cut in;
    // the action done on the old one is not run again.
    void newFileAtTheNameOfACutFile()
    {
        const QString backup = work + QStringLiteral("/Backup");
        const QString done = work + QStringLiteral("/Done");
        ASSERT_TRUE(QDir().mkpath(backup) && QDir().mkpath(done));
        ASSERT_NO_FATAL_FAILURE(makeLargeFile(watched + QStringLiteral("/a.raw")));
        saveRules({extensionRule(QStringLiteral("raw"), {appendAction(QStringLiteral("a")), copyTo(backup),
                                                         appendAction(QStringLiteral("b")), moveTo(done)})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilledWhileCopyingTo(backup));
        ASSERT_TRUE(QFile::remove(watched + QStringLiteral("/a.raw")));
        makeFile(watched + QStringLiteral("/a.raw"), "two\n");
        run(2);

        // The actions after a copy act on the copy, which the move takes to "Done".
        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("a.raw=two")}) << logText().toStdString();
        EXPECT_EQ(filesBelow(done), QStringList{QStringLiteral("a.raw=two\nb")});
        EXPECT_EQ(filesBelow(backup), QStringList());
        EXPECT_EQ(appendedLines(), (QStringList{QStringLiteral("a a.raw"), QStringLiteral("b a.raw")}));
        EXPECT_TRUE(logText().contains(
            QStringLiteral("a.raw: rule raw was cut by a kill after 1 of its actions: going on with action 2.")))
            << logText().toStdString();
    }

};

TEST_P(CutRuleKillTableTest, EachActionRunsOncePerFileAndNoOriginalIsLost)
{
    (this->*GetParam().play)();
    // Nothing of the rule's is ever made twice, wherever it lies.
    for (const QString& name : namesBelow(work)) {
        EXPECT_FALSE(name.contains(QLatin1String("x-x-"))) << name.toStdString();
        EXPECT_FALSE(name.contains(QLatin1String(" 2."))) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    CutRuleKills, CutRuleKillTableTest,
    ::testing::Values(KillRow{"BusyInTheNextRun", &CutRuleKillTableTest::busyInTheNextRun},
                      KillRow{"SecondKillAfterAResumedRuleCompleted",
                              &CutRuleKillTableTest::secondKillAfterAResumedRuleCompleted},
                      KillRow{"CopyAfterARewrite", &CutRuleKillTableTest::copyAfterARewrite},
                      KillRow{"UserRenamesAfterTheKill", &CutRuleKillTableTest::userRenamesAfterTheKill},
                      KillRow{"MovedWhereNoWalkMeetsIt", &CutRuleKillTableTest::movedWhereNoWalkMeetsIt},
                      KillRow{"KilledAtTheInstantASedEnds", &CutRuleKillTableTest::killedAtTheInstantASedEnds},
                      KillRow{"ScriptLeftRunning", &CutRuleKillTableTest::scriptLeftRunning},
                      KillRow{"LeftoverScriptEndedAtTheBound", &CutRuleKillTableTest::leftoverScriptEndedAtTheBound},
                      KillRow{"GoingOnOutsideFailsThenIsRetried", &CutRuleKillTableTest::goingOnOutsideFailsThenIsRetried},
                      KillRow{"RewrittenOutsideThenFailsIsRetried",
                              &CutRuleKillTableTest::rewrittenOutsideThenFailsIsRetried},
                      KillRow{"RewrittenInAClosedSubfolderThenFailsIsRetried",
                              &CutRuleKillTableTest::rewrittenInAClosedSubfolderThenFailsIsRetried},
                      KillRow{"DroppedRuleNamedInTheLog", &CutRuleKillTableTest::droppedRuleNamedInTheLog},
                      KillRow{"BackupOfAKilledScriptIsItsOutput", &CutRuleKillTableTest::backupOfAKilledScriptIsItsOutput},
                      KillRow{"FiledAwayBeforeTheRuleGoesOn", &CutRuleKillTableTest::filedAwayBeforeTheRuleGoesOn},
                      KillRow{"CopyCutThenSourceRenamed", &CutRuleKillTableTest::copyCutThenSourceRenamed},
                      KillRow{"NewFileAtTheNameOfACutFile", &CutRuleKillTableTest::newFileAtTheNameOfACutFile},
                      KillRow{"GoingOnOutsideMovesTheFileBackIn", &CutRuleKillTableTest::goingOnOutsideMovesTheFileBackIn},
                      KillRow{"GoesOnWithoutANewMatch", &CutRuleKillTableTest::goesOnWithoutANewMatch},
                      KillRow{"CompletedThenSavedOver", &CutRuleKillTableTest::completedThenSavedOver},
                      KillRow{"FailedRuleRetriesFromTheFailingAction",
                              &CutRuleKillTableTest::failedRuleRetriesFromTheFailingAction},
                      KillRow{"FailureKeptThroughALaterKill", &CutRuleKillTableTest::failureKeptThroughALaterKill},
                      KillRow{"FailedScriptChangedItsRenamedFileThenALaterKill",
                              &CutRuleKillTableTest::failedScriptChangedItsRenamedFileThenALaterKill},
                      KillRow{"FailureInASubfolderKeptThroughALaterKill",
                              &CutRuleKillTableTest::failureInASubfolderKeptThroughALaterKill},
                      KillRow{"FailedAfterAContinueOnARenamedFile",
                              &CutRuleKillTableTest::failedAfterAContinueOnARenamedFile},
                      KillRow{"FailedAfterACopyOut", &CutRuleKillTableTest::failedAfterACopyOut},
                      KillRow{"FailedAfterAMoveInAndACopyOut", &CutRuleKillTableTest::failedAfterAMoveInAndACopyOut},
                      KillRow{"NewFileAtTheNameAMoveLeftWhileItsScriptRan",
                              &CutRuleKillTableTest::newFileAtTheNameAMoveLeftWhileItsScriptRan},
                      KillRow{"FailedRuleAfterAContinueIsRetried",
                              &CutRuleKillTableTest::failedRuleAfterAContinueIsRetried},
                      KillRow{"FailedInAnEnteredSubfolderAfterAContinue",
                              &CutRuleKillTableTest::failedInAnEnteredSubfolderAfterAContinue}),
    [](const ::testing::TestParamInfo<KillRow>& info) { return std::string(info.param.name); });

} // namespace
