// The real program, on rules that rename or sort their files, with the runs
// the helper would start, where what a pass learned must outlive the pass:
// the program killed (SIGKILL, as a logout) or stopped (SIGTERM, as "Stop
// Ferlo" sends) in the pause after a pass that wrote the database, an
// editor's save over a renamed file, the user swapping or rotating the
// names of files rules renamed, and a file a script filed or linked
// elsewhere. Each rule acts once per file.

#include "tests/worker/OwnOutputFixture.h"

#include "model/actions/ContinueAction.h"
#include "model/actions/CopyAction.h"
#include "model/actions/CreateFolderAction.h"

using platform::Array;
using platform::Value;

namespace {

using namespace ferlotest;

// Plays out what happens to a watched folder over several worker runs and checks, by exact file
// names and contents, that a rule does not act again on a file it has already handled. Each row of
// the table at the end holds a pointer to one scenario method of the fixture, and the single
// parameterized test calls it. A scenario makes its files, saves its rules and starts the
// scheduler, in that order, then runs, disturbs the files or the program, and runs again. Once the
// scenario returns, the test also scans the work folder for names that a repeated action would
// leave.
class RecordFollowsItemTableTest;

// The fixture takes FollowRow as its parameter type while `play` points into the fixture, so the
// class has to be declared before this struct and defined after it.
struct FollowRow {
    const char* name;
    void (RecordFollowsItemTableTest::*play)();
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const FollowRow& row, std::ostream* os) { *os << row.name; }

class RecordFollowsItemTableTest : public OwnOutputFixture, public ::testing::WithParamInterface<FollowRow> {
public:
    void SetUp() override
    {
        OwnOutputFixture::SetUp();
        out = work + QStringLiteral("/Out");
        // Copies land outside the watched folder, so filesBelow(watched) does not list them and
        // the two places can be compared separately.
        ASSERT_TRUE(QDir().mkpath(out));
    }

    // One run stopped by `signal` in the pause after its first pass.
    void runStoppedInThePause(int signal)
    {
        // The qualified call is needed because this one-argument method hides the inherited one. A
        // failed ASSERT leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(WorkerProgramTest::runStoppedInThePause(realWorker, signal)) << "the run never paused";
    }

    static Value sortInto(const QString& subfolder)
    {
        auto sort = std::make_shared<ComVantorel_FerloCreateFolderAction>();
        sort->setParameter(Array{subfolder});
        return Value(sort);
    }

    // Each time this script runs it leaves one more line in the file, so the contents count how
    // often the rule acted. The text goes unquoted into the shell command, so keep it to plain
    // words.
    Value append(const QString& line) const { return script(QStringLiteral("echo %1 >> \"$1\"\n").arg(line)); }

    // QFile::rename does not overwrite an existing target, so callers must free a name before they
    // reuse it.
    static void renameFile(const QString& from, const QString& to) { ASSERT_TRUE(QFile::rename(from, to)); }

    void threeFilesRenamed(int signal)
    {
        for (const char* name : {"a1", "a2", "a3"})
            makeFile(watched + QStringLiteral("/%1.txt").arg(QLatin1String(name)), name);
        // The renamed file still ends in .txt and matches the rule again. Only what is remembered
        // about it stops the next run from turning pA-a1.txt into pA-pA-a1.txt.
        saveRules({extensionRule(QStringLiteral("txt"), {prefixRename(QStringLiteral("pA-"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runStoppedInThePause(signal));
        run(3);

        EXPECT_EQ(namesBelow(watched),
                  (QStringList{QStringLiteral("pA-a1.txt"), QStringLiteral("pA-a2.txt"), QStringLiteral("pA-a3.txt")}));
    }
    // SIGKILL cannot be caught, so the next run has only what the pass had already stored. SIGTERM
    // gives the program a chance to react before it ends.
    void killedInThePauseAfterRenames() { threeFilesRenamed(SIGKILL); }
    void stoppedInThePauseAfterRenames() { threeFilesRenamed(SIGTERM); }

    void killedInThePauseAfterTwoRenamesBesideARecurseRule()
    {
        makeFile(watched + QStringLiteral("/f1.txt"), "f1");
        saveRules({entering(QStringLiteral("Any")),
                   extensionRule(QStringLiteral("txt"),
                                 {prefixRename(QStringLiteral("pA1-")), prefixRename(QStringLiteral("pA2-"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runStoppedInThePause(SIGKILL));
        run(3);

        // One round gives f1.txt, pA1-f1.txt, then pA2-pA1-f1.txt. A second round would put both
        // prefixes on again, which the scan for "pA-pA-" would miss, so this exact name is the
        // check that counts.
        EXPECT_EQ(namesBelow(watched), QStringList{QStringLiteral("pA2-pA1-f1.txt")});
    }

    void sortedAndCopied(int signal)
    {
        makeFile(watched + QStringLiteral("/a1.txt"), "a1");
        makeFile(watched + QStringLiteral("/a2.txt"), "a2");
        // The first rule takes the walk into Sorted, where the filed a1.txt matches the txt rule
        // once more. Acting again would show as Sorted/Sorted or as a second copy in Out.
        saveRules({entering(QStringLiteral("Sorted")),
                   extensionRule(QStringLiteral("txt"), {sortInto(QStringLiteral("Sorted")), copyTo(out)})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runStoppedInThePause(signal));
        run(3);

        EXPECT_EQ(filesBelow(watched), (QStringList{QStringLiteral("Sorted/a1.txt=a1"), QStringLiteral("Sorted/a2.txt=a2")}));
        EXPECT_EQ(filesBelow(out), (QStringList{QStringLiteral("a1.txt=a1"), QStringLiteral("a2.txt=a2")}));
    }
    void killedInThePauseAfterASort() { sortedAndCopied(SIGKILL); }
    void stoppedInThePauseAfterASort() { sortedAndCopied(SIGTERM); }

    void killedInThePauseAfterAMoveIntoAnExistingFolder()
    {
        const QString filed = watched + QStringLiteral("/Filed");
        // The target folder exists before the first run here, whereas the sorting scenarios start
        // without one.
        ASSERT_TRUE(QDir().mkpath(filed));
        makeFile(watched + QStringLiteral("/a1.txt"), "a1");
        saveRules({entering(QStringLiteral("Filed")), extensionRule(QStringLiteral("txt"), {moveTo(filed), copyTo(out)})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runStoppedInThePause(SIGKILL));
        run(3);

        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("Filed/a1.txt=a1")});
        EXPECT_EQ(filesBelow(out), QStringList{QStringLiteral("a1.txt=a1")});
    }

    // Takes the renaming step as a parameter, so a rename action and a script that runs mv must
    // both end the same way. The append after it has to reach the file under its new name.
    void editorSavesARenamedFile(const Value& renaming)
    {
        makeFile(watched + QStringLiteral("/a.md"), "a\n");
        saveRules({extensionRule(QStringLiteral("md"), {renaming, append(QStringLiteral("s"))})});
        startScheduler();
        run(2);
        // "a\n" plus the appended line gives "a\ns", shown without the final newline. This must
        // hold before the save, or the later comparison would mean nothing.
        ASSERT_EQ(filesBelow(watched), QStringList{QStringLiteral("done-a.md=a\ns")});
        // The saved text already contains the "s" line. If the edit made the file count as new, a
        // second "s" would follow "edited" and the name would become done-done-a.md.
        ASSERT_NO_FATAL_FAILURE(saveOver(watched + QStringLiteral("/done-a.md"), "a\ns\nedited\n"));
        run(2);

        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("done-a.md=a\ns\nedited")});
    }
    void editorSaveOfAFileTheRuleRenamed() { editorSavesARenamedFile(prefixRename(QStringLiteral("done-"))); }
    void editorSaveOfAFileItsScriptRenamed()
    {
        editorSavesARenamedFile(
            script(QStringLiteral("mv \"$1\" \"$(dirname \"$1\")/done-$(basename \"$1\")\"\n")));
    }

    void userSwapsTwoRenamedFiles()
    {
        makeFile(watched + QStringLiteral("/f1.txt"), "f1");
        makeFile(watched + QStringLiteral("/f2.txt"), "f2");
        // The script stands before the rename, so ran() lists the names the files had at first,
        // f1.txt and f2.txt.
        saveRules({extensionRule(QStringLiteral("txt"),
                                 {script(QString()), prefixRename(QStringLiteral("pA-")), copyTo(out)})});
        startScheduler();
        run(2);
        const QString one = watched + QStringLiteral("/pA-f1.txt");
        const QString two = watched + QStringLiteral("/pA-f2.txt");
        const QString swap = watched + QStringLiteral("/.swap");
        // The swap goes through a third name because neither rename may land on an existing file.
        ASSERT_NO_FATAL_FAILURE(renameFile(one, swap));
        ASSERT_NO_FATAL_FAILURE(renameFile(two, one));
        ASSERT_NO_FATAL_FAILURE(renameFile(swap, two));
        run(2);

        QStringList names = ran();
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("f1.txt"), QStringLiteral("f2.txt")}));
        // The contents prove that the swap took place: pA-f1.txt now holds "f2". Out still pairs
        // each name with its first contents, since the copies were made before the swap and not
        // again.
        EXPECT_EQ(filesBelow(watched), (QStringList{QStringLiteral("pA-f1.txt=f2"), QStringLiteral("pA-f2.txt=f1")}));
        EXPECT_EQ(filesBelow(out), (QStringList{QStringLiteral("pA-f1.txt=f1"), QStringLiteral("pA-f2.txt=f2")}));
    }

    void logsRotated()
    {
        const QString log = watched + QStringLiteral("/app.log");
        makeFile(log + QStringLiteral(".2"), "two\n");
        makeFile(log + QStringLiteral(".1"), "one\n");
        makeFile(log, "zero\n");
        saveRules({nameBeginsWith(QStringLiteral("app.log"), {append(QStringLiteral("seen"))})});
        startScheduler();
        run(2);
        // Rotates from the highest number down, so that each target name is free when its turn
        // comes.
        ASSERT_NO_FATAL_FAILURE(renameFile(log + QStringLiteral(".2"), log + QStringLiteral(".3")));
        ASSERT_NO_FATAL_FAILURE(renameFile(log + QStringLiteral(".1"), log + QStringLiteral(".2")));
        ASSERT_NO_FATAL_FAILURE(renameFile(log, log + QStringLiteral(".1")));
        // A new file takes a name that was handled before. Going by name alone would skip it, and
        // would also mark app.log.3 twice, as that name was not there in the first runs.
        makeFile(log, "new\n");
        run(2);

        EXPECT_EQ(filesBelow(watched),
                  (QStringList{QStringLiteral("app.log.1=zero\nseen"), QStringLiteral("app.log.2=one\nseen"),
                               QStringLiteral("app.log.3=two\nseen"), QStringLiteral("app.log=new\nseen")}));
    }

    // The first rule marks the file and lets the next try it: one whose
    // script `body` files or links it, where the walk meets it again.
    void markedThen(const QString& body)
    {
        // The added line shows how often this rule acted, and the continue action after it lets
        // the second rule have the same file.
        auto mark = extensionRule(QStringLiteral("txt"),
                                  {append(QStringLiteral("m")), Value(std::make_shared<ComVantorel_FerloContinueAction>())});
        mark->setName(QStringLiteral("Mark"));
        saveRules({entering(QStringLiteral("Sub")), mark, extensionRule(QStringLiteral("txt"), {script(body)})});
    }

    void markedThenFiledByAScript()
    {
        makeFile(watched + QStringLiteral("/a.txt"), "a\n");
        // Sub/a.txt matches both rules when the walk enters Sub. Taken for a new file, it would
        // get a second "m" and be moved on into Sub/Sub.
        markedThen(QStringLiteral("d=\"$(dirname \"$1\")/Sub\"; mkdir -p \"$d\" && mv \"$1\" \"$d/\"\n"));
        startScheduler();
        run(3);

        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("Sub/a.txt=a\nm")});
    }

    void markedThenLinkedThenRenamed()
    {
        const QString backup = work + QStringLiteral("/Backup");
        ASSERT_TRUE(QDir().mkpath(backup));
        makeFile(watched + QStringLiteral("/a.txt"), "a\n");
        // A hard link gives the same file a second name outside the watched folder, so its link
        // count changes while its contents do not. The quotes keep a path with spaces in one
        // piece.
        markedThen(QStringLiteral("ln \"$1\" '%1/'\n").arg(backup));
        startScheduler();
        run(2);
        ASSERT_NO_FATAL_FAILURE(renameFile(watched + QStringLiteral("/a.txt"), watched + QStringLiteral("/b.txt")));
        run(2);

        // After the link and the user's rename, b.txt must still be known as the file already
        // marked; otherwise it would hold two "m" lines.
        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("b.txt=a\nm")});
    }

    // The first rule renames the file and lets the next one rewrite it: the
    // renamed file's record knows both rules by the next pass.
    void renamedThenRewrittenByTheNextRule()
    {
        makeFile(watched + QStringLiteral("/a.t"), "a\n");
        auto rename = extensionRule(QStringLiteral("t"), {prefixRename(QStringLiteral("x-")),
                                                          Value(std::make_shared<ComVantorel_FerloContinueAction>())});
        // sed -i.bak leaves the old text in x-a.t.bak and puts a new file under the name x-a.t.
        // The backup ends in .bak, so neither rule matches it.
        saveRules({rename, extensionRule(QStringLiteral("t"), {script(QStringLiteral("sed -i.bak 's/$/ x/' \"$1\"\n")),
                                                               append(QStringLiteral("s"))})});
        startScheduler();
        run(3);

        // One round turns "a" into "a x" and then adds "s". A second rewrite would give "a x x",
        // and a second rename x-x-a.t.
        EXPECT_EQ(filesBelow(watched), (QStringList{QStringLiteral("x-a.t.bak=a"), QStringLiteral("x-a.t=a x\ns")}));
    }

    QString out;
};

TEST_P(RecordFollowsItemTableTest, EachRuleActsOncePerFile)
{
    (this->*GetParam().play)();
    // A fatal failure inside the scenario returns only from that method, so this scan still runs.
    // It covers the whole work folder, Out included, and looks for doubled prefixes, a folder
    // nested in itself and numbered duplicates such as "a1 2.txt".
    for (const QString& name : namesBelow(work)) {
        EXPECT_FALSE(name.contains(QLatin1String("pA-pA-")) || name.contains(QLatin1String("done-done-"))
                     || name.contains(QLatin1String("Sorted/Sorted")) || name.contains(QLatin1String(" 2.")))
            << name.toStdString();
    }
}

// A scenario runs only if it has a row here. The row's name becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecordFollowsItemTableTest,
    ::testing::Values(
        FollowRow{"KilledInThePauseAfterRenames", &RecordFollowsItemTableTest::killedInThePauseAfterRenames},
        FollowRow{"StoppedInThePauseAfterRenames", &RecordFollowsItemTableTest::stoppedInThePauseAfterRenames},
        FollowRow{"KilledInThePauseAfterTwoRenamesBesideARecurseRule",
                  &RecordFollowsItemTableTest::killedInThePauseAfterTwoRenamesBesideARecurseRule},
        FollowRow{"KilledInThePauseAfterASort", &RecordFollowsItemTableTest::killedInThePauseAfterASort},
        FollowRow{"StoppedInThePauseAfterASort", &RecordFollowsItemTableTest::stoppedInThePauseAfterASort},
        FollowRow{"KilledInThePauseAfterAMoveIntoAnExistingFolder",
                  &RecordFollowsItemTableTest::killedInThePauseAfterAMoveIntoAnExistingFolder},
        FollowRow{"EditorSaveOfAFileTheRuleRenamed", &RecordFollowsItemTableTest::editorSaveOfAFileTheRuleRenamed},
        FollowRow{"EditorSaveOfAFileItsScriptRenamed", &RecordFollowsItemTableTest::editorSaveOfAFileItsScriptRenamed},
        FollowRow{"UserSwapsTwoRenamedFiles", &RecordFollowsItemTableTest::userSwapsTwoRenamedFiles},
        FollowRow{"LogsRotated", &RecordFollowsItemTableTest::logsRotated},
        FollowRow{"MarkedThenFiledByAScript", &RecordFollowsItemTableTest::markedThenFiledByAScript},
        FollowRow{"MarkedThenLinkedThenRenamed", &RecordFollowsItemTableTest::markedThenLinkedThenRenamed},
        FollowRow{"RenamedThenRewrittenByTheNextRule", &RecordFollowsItemTableTest::renamedThenRewrittenByTheNextRule}),
    [](const ::testing::TestParamInfo<FollowRow>& info) { return std::string(info.param.name); });

} // namespace
