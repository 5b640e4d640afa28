// A new file that takes the name of an item the rule's actions have just
// moved out of the folder, or renamed in place, is a new item: the next run
// acts on it as on any other, and never takes it for the item that left. A
// file a script rewrote at its name (keeping a backup) is the same file, the
// backup the rule's output, and neither is acted on again; nor is an item
// still standing under its own name. A rule that keeps refilling the name
// it files from is stopped by the move-cycle guard.

#include "tests/worker/WorkerFixture.h"

#include "model/actions/MoveAction.h"
#include "model/actions/Registration.h"
#include "tests/pemmet/LogCapture.h"

#include <QProcess>

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

class NameLeftByAMoveTest : public InboxWorkerFixture {
protected:
    void SetUp() override
    {
        InboxWorkerFixture::SetUp();
        ferloRegisterActionClasses();
        dest = work + QStringLiteral("/Dest");
        ASSERT_TRUE(QDir().mkpath(dest));
    }

    // A rule moving items with the extension "mv" into Dest (keeping both
    // on a name taken), then running `more`.
    ComVantorel_FerloRulePtr moveRule(const ComVantorel_FerloActionPtr& more)
    {
        auto move = std::make_shared<ComVantorel_FerloMoveAction>();
        move->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(dest)));
        return extensionRule(QStringLiteral("mv"), Array{Value(move), Value(more)});
    }

    // The second run, as the helper starts one: not forced, for a change
    // in the watched folder.
    bool runAgainForAChange()
    {
        clock.advance(100);
        scheduler->events.push_back(Dictionary());
        scheduler->events.push_back(ScriptedScheduler::changed(watched));
        return runWorker();
    }

    // How many lines the scripts wrote to `path`.
    static qsizetype linesIn(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }

    // "name=contents" of each item of `folder`, sorted.
    static QStringList contentsOf(const QString& folder)
    {
        QStringList items;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (name.startsWith(QLatin1Char('.')))
                continue;
            QFile file(folder + QLatin1Char('/') + name);
            items << name + QLatin1Char('=') + QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        }
        items.sort();
        return items;
    }

    QString dest;
};

} // namespace

// The rule's own later action (a shell script) writes a new file where the
// moved one stood: the next run moves that one too, beside the first.
TEST_F(NameLeftByAMoveTest, ANewFileALaterActionWritesAtTheMovedFilesNameIsMovedByTheNextRun)
{
    makeFile(watched + QStringLiteral("/same.mv"), "first");
    const QString marker = base + QStringLiteral("/script-wrote");
    saveRules({moveRule(shellScriptAction(
        QStringLiteral("[ -e '%1' ] && exit 0\n: > '%1'\nprintf second > '%2/same.mv'\n").arg(marker, watched)))});

    ASSERT_TRUE(runWorker());
    ASSERT_TRUE(QFileInfo::exists(marker)) << "the script ran";
    ASSERT_TRUE(runAgainForAChange());

    EXPECT_EQ(contentsOf(dest), (QStringList{QStringLiteral("same 2.mv=second"), QStringLiteral("same.mv=first")}));
    EXPECT_EQ(contentsOf(watched), QStringList());
}

// Another program writes the new file while the rule is still busy after
// the move (its next action waits until the file is there).
TEST_F(NameLeftByAMoveTest, ANewFileAnotherProgramWritesBeforeTheRuleEndsIsMovedByTheNextRun)
{
    const QString same = makeFile(watched + QStringLiteral("/same.mv"), "first");
    QProcess writer;
    writer.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("while [ -e \"$1\" ]; do sleep 0.002; done; printf second > \"$1\""),
                                        QStringLiteral("sh"), same});
    ASSERT_TRUE(writer.waitForStarted());
    saveRules({moveRule(CountingAction::make(QStringLiteral("Waited"), actionLog,
                                             Dictionary{{QStringLiteral("awaitOnce"), same}}))});

    ASSERT_TRUE(runWorker());
    ASSERT_TRUE(writer.waitForFinished(ferlotest::generousWaitMs));
    ASSERT_TRUE(runAgainForAChange());

    EXPECT_EQ(contentsOf(dest), (QStringList{QStringLiteral("same 2.mv=second"), QStringLiteral("same.mv=first")}));
    EXPECT_EQ(contentsOf(watched), QStringList());
}

// Which name keeps which record: an item moved out of the folder or renamed
// in place leaves its name to a new file, whenever that comes (also while
// the rule that renamed it still runs); an item that still stands there (a
// link beside it, a file replaced under its name by a save outside any
// action) keeps its record and is not acted on again.
TEST_F(NameLeftByAMoveTest, ANameLeftByItsItemIsANewItemsAndANameStillHeldKeepsItsRecord)
{
    struct Case {
        const char* name;
        Dictionary options;
        // Done to the item's first name right after the first pass that
        // acted, before the next pass.
        std::function<void(const QString& path)> afterFirstPass;
        // The names the rule acted on, in order, over both runs.
        QStringList acted;
    };
    const QString elsewhere = work + QStringLiteral("/Elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const auto write = [this](const QString& path) { makeFile(path, "second"); };
    const auto replace = [this](const QString& path) {
        makeFile(path + QStringLiteral(".saving"), "saved");
        ASSERT_TRUE(::rename(QFile::encodeName(path + QStringLiteral(".saving")).constData(),
                             QFile::encodeName(path).constData())
                    == 0);
    };
    const QList<Case> cases{
        {"moved.txt",
         {{QStringLiteral("moveTo"), elsewhere}, {QStringLiteral("keepBoth"), true},
          {QStringLiteral("writeOnce"), watched + QStringLiteral("/moved.txt")}},
         {},
         {QStringLiteral("moved.txt"), QStringLiteral("moved.txt")}},
        {"renamed.txt",
         {{QStringLiteral("renameTo"), QStringLiteral("renamed-done.txt")}, {QStringLiteral("keepBoth"), true},
          {QStringLiteral("writeOnce"), watched + QStringLiteral("/renamed.txt")}},
         {},
         {QStringLiteral("renamed.txt"), QStringLiteral("renamed.txt")}},
        {"late.txt",
         {{QStringLiteral("renameTo"), QStringLiteral("late-done.txt")}, {QStringLiteral("keepBoth"), true}},
         write,
         {QStringLiteral("late.txt"), QStringLiteral("late.txt")}},
        {"linked.txt", {{QStringLiteral("linkTo"), QStringLiteral("linked-link.txt")}}, {},
         {QStringLiteral("linked.txt")}},
        {"saved.txt", {}, replace, {QStringLiteral("saved.txt")}},
    };
    QList<ComVantorel_FerloRulePtr> rules;
    for (const Case& c : cases) {
        makeFile(watched + QLatin1Char('/') + QLatin1String(c.name), "first");
        rules.append(countingRule(QLatin1String(c.name), QLatin1String(c.name), c.options));
    }
    saveRules(rules);

    // Pauses: the settling one, then one after each pass.
    int pause = 0;
    duringPauses = [&] {
        if (++pause != 2)
            return;
        for (const Case& c : cases) {
            if (c.afterFirstPass)
                c.afterFirstPass(watched + QLatin1Char('/') + QLatin1String(c.name));
        }
    };
    ASSERT_TRUE(runWorker());
    duringPauses = nullptr;
    ASSERT_GE(pause, 2);
    ASSERT_TRUE(runAgainForAChange());

    const QStringList acted = loggedActions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = QLatin1String(c.name) + QLatin1Char(' ');
        QStringList mine;
        for (const QString& entry : acted) {
            if (entry.startsWith(line))
                mine << entry.mid(line.size());
        }
        EXPECT_EQ(mine, c.acted);
    }
    EXPECT_EQ(contentsOf(elsewhere), (QStringList{QStringLiteral("moved 2.txt=second"), QStringLiteral("moved.txt=first")}));
    const QStringList left = contentsOf(watched);
    for (const char* expected : {"renamed-done.txt=first", "renamed-done 2.txt=second", "late-done.txt=first",
                                 "late-done 2.txt=second", "linked.txt=first", "linked-link.txt=first",
                                 "saved.txt=saved"})
        EXPECT_TRUE(left.contains(QLatin1String(expected))) << expected << "\n" << left.join(QLatin1Char('\n')).toStdString();
}

// A rule that rewrites its file in place and keeps the original beside it
// under another name (sed -i.bak, a script's mv to a backup) acts once: the
// new file at the name is its own output, and the original text survives
// the runs that follow.
TEST_F(NameLeftByAMoveTest, ARewriteThatKeepsABackupRunsOnceAndKeepsTheOriginal)
{
    struct Case {
        const char* name;
        QString rewrite;
    };
    const QList<Case> cases{
        {"sed.txt", QStringLiteral("sed -i.bak 's/$/ x/' \"$1\"")},
        {"mv.txt", QStringLiteral("mv \"$1\" \"$1.bak\" && sed 's/$/ x/' \"$1.bak\" > \"$1\"")},
    };
    QList<ComVantorel_FerloRulePtr> rules;
    for (const Case& c : cases) {
        makeFile(watched + QLatin1Char('/') + QLatin1String(c.name), "line\n");
        const QString runs = base + QStringLiteral("/runs-") + QLatin1String(c.name);
        auto rule = ComVantorel_FerloRule::initWithName(QLatin1String(c.name));
        rule->setCriteria(Array{Value(ruletest::leaf("displayName", ruletest::equalTo(), Value(QLatin1String(c.name))))});
        // It gives up after eight runs, so that a loop ends.
        rule->setActions(Array{Value(shellScriptAction(
            QStringLiteral("echo run >> '%1'\n[ \"$(wc -l < '%1')\" -gt 8 ] && exit 0\n").arg(runs) + c.rewrite))});
        rules.append(rule);
    }
    saveRules(rules);

    ASSERT_TRUE(runWorker());
    ASSERT_TRUE(runAgainForAChange());
    ASSERT_TRUE(runAgainForAChange());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesIn(base + QStringLiteral("/runs-") + QLatin1String(c.name)), 1);
    }
    EXPECT_EQ(contentsOf(watched), (QStringList{QStringLiteral("mv.txt.bak=line\n"), QStringLiteral("mv.txt=line x\n"),
                                                QStringLiteral("sed.txt.bak=line\n"),
                                                QStringLiteral("sed.txt=line x\n")}));
}

// A rule that moves its file away and then writes a new one at the name
// keeps finding a new file there. Each new file counts the moves before it,
// so the move-cycle guard ends the round after six moves (the run ends,
// every version kept) and lets it go on once the moves are half an hour old.
TEST_F(NameLeftByAMoveTest, ARuleThatRefillsTheNameItFilesFromIsStoppedByTheCycleGuard)
{
    makeFile(watched + QStringLiteral("/app.log"), "0");
    const QString runs = base + QStringLiteral("/runs");
    // It gives up after twenty runs, so that a loop ends.
    const QString refill = QStringLiteral("echo run >> '%1'\nrun=$(wc -l < '%1')\n[ \"$run\" -gt 20 ] && exit 0\n"
                                          "printf \"%s\" \"$run\" > '%2/app.log'\n")
                               .arg(runs, watched);
    auto move = std::make_shared<ComVantorel_FerloMoveAction>();
    move->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(dest)));
    saveRules({extensionRule(QStringLiteral("log"), Array{Value(move), Value(shellScriptAction(refill))})});

    {
        const PemmetLogCapture log;
        ASSERT_TRUE(runWorker());
        EXPECT_TRUE(log.text().contains(QStringLiteral("Cycle detected. Skipping file: app.log")))
            << log.text().toStdString();
        EXPECT_TRUE(log.text().contains(QStringLiteral("times in a row, last by rule log")))
            << log.text().toStdString();
    }
    const qsizetype first = linesIn(runs);
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 7);
    // Every version is kept: the moved ones in Dest, the last at its name.
    EXPECT_EQ(QDir(dest).entryList(QDir::Files).size() + contentsOf(watched).size(), first + 1);
    EXPECT_EQ(contentsOf(watched), QStringList{QStringLiteral("app.log=%1").arg(first)});

    ASSERT_TRUE(runAgainForAChange());
    EXPECT_EQ(linesIn(runs), first) << "the guard holds within the half hour";

    clock.advance(1801);
    {
        const PemmetLogCapture log;
        ASSERT_TRUE(runAgainForAChange());
        EXPECT_TRUE(log.text().contains(QStringLiteral("Cycle detected. Skipping file: app.log")));
    }
    const qsizetype second = linesIn(runs);
    EXPECT_GT(second, first) << "the rule takes up again";
    EXPECT_LE(second, first + 7);
    EXPECT_EQ(QDir(dest).entryList(QDir::Files).size() + contentsOf(watched).size(), second + 1);
}

// A script that renames its file to a name the rule still matches acts
// once: the file at its new name is the rule's output. So does one that
// keeps a backup the rule also matches.
TEST_F(NameLeftByAMoveTest, AScriptsRenamedFileIsItsOutputAndNotActedOnAgain)
{
    struct Case {
        const char* name;
        QString action;
        QStringList left;
    };
    const QList<Case> cases{
        {"prefix", QStringLiteral("mv \"$1\" \"$(dirname \"$1\")/x-$(basename \"$1\")\""),
         {QStringLiteral("x-prefix.md=line\n")}},
        {"backup", QStringLiteral("mv \"$1\" \"$1.md\" && sed 's/$/ x/' \"$1.md\" > \"$1\""),
         {QStringLiteral("backup.md.md=line\n"), QStringLiteral("backup.md=line x\n")}},
    };
    Array actions;
    for (const Case& c : cases) {
        makeFile(watched + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".md"), "line\n");
        // Each script gives up after eight runs, so that a loop ends.
        const QString runs = base + QStringLiteral("/runs-") + QLatin1String(c.name);
        const QString guard = QStringLiteral("case \"$(basename \"$1\")\" in *%1*) ;; *) exit 0;; esac\n"
                                             "echo run >> '%2'\n[ \"$(wc -l < '%2')\" -gt 8 ] && exit 0\n")
                                  .arg(QLatin1String(c.name), runs);
        actions.append(Value(shellScriptAction(guard + c.action)));
    }
    // One rule for both: each script acts only on the files of its case.
    saveRules({extensionRule(QStringLiteral("md"), actions)});

    ASSERT_TRUE(runWorker());
    ASSERT_TRUE(runAgainForAChange());

    const QStringList left = contentsOf(watched);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesIn(base + QStringLiteral("/runs-") + QLatin1String(c.name)), 1);
        for (const QString& item : c.left)
            EXPECT_TRUE(left.contains(item)) << left.join(QLatin1Char(' ')).toStdString();
    }
}
