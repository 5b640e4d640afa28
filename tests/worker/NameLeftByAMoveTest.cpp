// A new file that takes the name of an item the rule's actions have just
// moved or renamed away is a new item: the next run acts on it as on any
// other, and never takes it for the item that left. An item still standing
// under its own name keeps its record and is not acted on again.

#include "tests/worker/WorkerFixture.h"

#include "model/actions/MoveAction.h"
#include "model/actions/Registration.h"
#include "model/actions/ShellScriptAction.h"
#include "model/scripts/ShellScript.h"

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
        auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("E2E move"));
        rule->setCriteria(Array{Value(ruletest::leaf("extension", ruletest::equalTo(), Value(QStringLiteral("mv"))))});
        rule->setActions(Array{Value(move), Value(more)});
        return rule;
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
    auto script = std::make_shared<ComVantorel_FerloShellScriptAction>();
    script->setParameter(std::make_shared<ComVantorel_FerloShellScript>(
        QStringLiteral("/bin/sh"),
        QStringLiteral("[ -e '%1' ] && exit 0\n: > '%1'\nprintf second > '%2/same.mv'\n").arg(marker, watched).toUtf8()));
    saveRules({moveRule(script)});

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

// Which name keeps which record: an item that left its name leaves it to a
// new file, whenever that comes; an item that still stands there (a link
// beside it, a file replaced under its name by a save outside any action)
// keeps its record and is not acted on again.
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
