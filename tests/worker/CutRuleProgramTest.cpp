// The program killed between the actions of a rule of several actions: the
// next run goes on with the actions not done, on the item the last action
// done left, and never does one again. Kills come between two actions (the
// test kit's counting action kills its process when it begins), and after a
// rule's completion is journaled but before the database is written.

#include "tests/worker/WorkerProgramFixture.h"

#include "tests/support/CoreApplication.h"
#include "tests/worker/testkit/CountingAction.h"

#include "model/actions/CopyAction.h"
#include "model/actions/JavaScriptAction.h"
#include "model/actions/MoveAction.h"
#include "model/actions/Registration.h"
#include "model/actions/RenameAction.h"
#include "model/files/Common.h"
#include "model/scripts/OSAScript.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/FilenameFormatToken.h"

#include <QRandomGenerator>

using platform::Array;
using platform::Value;

namespace {

using namespace ferlotest;

class CutRuleProgramTest : public WorkerProgramTest {
protected:
    void SetUp() override
    {
        WorkerProgramTest::SetUp();
        ferloRegisterActionClasses();
        CountingAction::registerKind();
    }

    // A counting action labelled `label`: each run is logged, and it is
    // where FERLO_TEST_KILL_AT_ACTION kills the program.
    Value count(const QString& label) const { return Value(CountingAction::make(label, actionLog)); }

    static Value folderAction(const std::shared_ptr<ComVantorel_FerloAction>& action, const QString& folderPath)
    {
        action->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(folderPath)));
        return Value(action);
    }

    static Value prefixRename(const QString& prefix)
    {
        auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
        rename->setParameter(Array{prefix, Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name"))),
                                   Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("extension")))});
        return Value(rename);
    }

    Ending runKilledAt(int countingAction)
    {
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("FERLO_TEST_KILL_AT_ACTION"), QString::number(countingAction));
        return runProgram(testWorker, {folder->identifier()}, extra);
    }

    static QStringList namesIn(const QString& folderPath)
    {
        return QDir(folderPath).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// The rule of the report: a rewrite keeping a backup, then a slow script.
// Killed between the two, the next runs do only the second; the original
// text stays in the backup.
TEST_F(CutRuleProgramTest, ARewriteCutFromItsNextActionIsNotDoneAgain)
{
    makeFile(watched + QStringLiteral("/a.txt"), "line\n");
    const QString second = base + QStringLiteral("/second");
    saveRules({extensionRule(QStringLiteral("txt"),
                             {Value(shellScriptAction(QStringLiteral("sed -i.bak 's/$/ x/' \"$1\"\n"))), count(QStringLiteral("t")),
                              Value(shellScriptAction(QStringLiteral("basename \"$1\" >> '%1'\n").arg(second)))})});
    startScheduler();
    ASSERT_EQ(runKilledAt(1).status, QProcess::CrashExit);
    ASSERT_EQ(readAll(watched + QStringLiteral("/a.txt.bak")), QByteArray("line\n"));
    runUnforced(testWorker, 2);

    EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt")), QByteArray("line x\n"));
    EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt.bak")), QByteArray("line\n"));
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("t a.txt")});
    EXPECT_EQ(readAll(second), QByteArray("a.txt\n"));
}

// Killed after the rule's completion is journaled (at the next file's
// action), before the database is written: the journal names the rewritten
// file, not the backup the walk began with.
TEST_F(CutRuleProgramTest, ARewriteWhoseCompletionWasJournaledIsNotDoneAgain)
{
    makeFile(watched + QStringLiteral("/a.txt"), "line\n");
    makeFile(watched + QStringLiteral("/b.k"), "other\n");
    saveRules({extensionRule(QStringLiteral("txt"), {Value(shellScriptAction(QStringLiteral("sed -i.bak 's/$/ x/' \"$1\"\n"))),
                                                     Value(shellScriptAction(QStringLiteral("true\n")))}),
               extensionRule(QStringLiteral("k"), {count(QStringLiteral("k"))})});
    startScheduler();
    ASSERT_EQ(runKilledAt(1).status, QProcess::CrashExit);
    ASSERT_EQ(readAll(watched + QStringLiteral("/a.txt")), QByteArray("line x\n"));
    runUnforced(testWorker, 2);

    EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt")), QByteArray("line x\n"));
    EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt.bak")), QByteArray("line\n"));
}

// A rename cut from its script: the next run runs the script on the renamed
// file and renames nothing twice; a move cut from nothing after it (the
// kill came after the move) drops nothing and moves nothing again.
TEST_F(CutRuleProgramTest, ARenameCutFromItsScriptGoesOnWithTheRenamedFile)
{
    makeFile(watched + QStringLiteral("/a.pdf"), "pdf\n");
    const QString scripted = base + QStringLiteral("/scripted");
    saveRules({extensionRule(QStringLiteral("pdf"),
                             {prefixRename(QStringLiteral("x-")), count(QStringLiteral("p")),
                              Value(shellScriptAction(QStringLiteral("basename \"$1\" >> '%1'\n").arg(scripted)))})});
    startScheduler();
    ASSERT_EQ(runKilledAt(1).status, QProcess::CrashExit);
    ASSERT_EQ(namesIn(watched), QStringList{QStringLiteral("x-a.pdf")});
    runUnforced(testWorker, 2);

    EXPECT_EQ(namesIn(watched), QStringList{QStringLiteral("x-a.pdf")});
    EXPECT_EQ(readAll(scripted), QByteArray("x-a.pdf\n"));
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("p x-a.pdf")});
}

// Rules of two and three real actions (a rewrite with a backup, a rename
// adding a prefix, a move, a copy, a script appending a line), the program
// killed between actions at random over many rounds: in all, each action
// ran exactly once per file, nothing was lost, nothing renamed twice.
TEST_F(CutRuleProgramTest, RunsKilledBetweenTheActionsOfRulesDoEachActionOncePerFile)
{
    const int perKind = qEnvironmentVariableIntValue("FERLO_KILL_TEST_FILES") > 0
                            ? qEnvironmentVariableIntValue("FERLO_KILL_TEST_FILES") / 3
                            : 4;
    const QString dest = work + QStringLiteral("/Dest");
    const QString copies = work + QStringLiteral("/Copies");
    for (const QString& folderPath : {dest, copies})
        ASSERT_TRUE(QDir().mkpath(folderPath));
    const QString appendLine = QStringLiteral("echo appended >> \"$1\"\n");
    saveRules({extensionRule(QStringLiteral("t"), {Value(shellScriptAction(QStringLiteral("sed -i.bak 's/$/ x/' \"$1\"\n"))),
                                                   count(QStringLiteral("t1")), Value(shellScriptAction(appendLine)),
                                                   count(QStringLiteral("t2"))}),
               extensionRule(QStringLiteral("p"), {prefixRename(QStringLiteral("dated-")), count(QStringLiteral("p1")),
                                                   folderAction(std::make_shared<ComVantorel_FerloMoveAction>(), dest)}),
               extensionRule(QStringLiteral("c"), {Value(shellScriptAction(appendLine)), count(QStringLiteral("c1")),
                                                   folderAction(std::make_shared<ComVantorel_FerloCopyAction>(), copies)})});
    QStringList names;
    for (const char* kind : {"t", "p", "c"}) {
        for (int i = 0; i < perKind; ++i) {
            names << QStringLiteral("f%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(QLatin1String(kind));
            makeFile(watched + QLatin1Char('/') + names.last(), "line\n");
        }
    }
    // Counting actions per file in all: two of "t", one of "p" and of "c".
    const int counted = 4 * perKind;
    startScheduler();
    QRandomGenerator random(20261215);
    for (int round = 0; round < 60 && loggedActions().size() < counted; ++round) {
        const int left = counted - int(loggedActions().size());
        const Ending ending = runKilledAt(1 + int(random.bounded(quint32(std::max(1, left / 2)))));
        ASSERT_TRUE(ending.status == QProcess::CrashExit || ending.code == 0) << "round " << round;
    }
    runUnforced(testWorker, 2);

    const QStringList actions = loggedActions();
    EXPECT_EQ(actions.size(), counted) << actions.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QSet<QString>(actions.begin(), actions.end()).size(), counted) << "no counting action ran twice on a file";
    QStringList moved;
    QStringList copied;
    for (int i = 0; i < perKind; ++i) {
        const QString number = QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(readAll(watched + QLatin1Char('/') + number + QStringLiteral(".t")), QByteArray("line x\nappended\n"))
            << number.toStdString();
        EXPECT_EQ(readAll(watched + QLatin1Char('/') + number + QStringLiteral(".t.bak")), QByteArray("line\n"))
            << number.toStdString();
        EXPECT_EQ(readAll(watched + QLatin1Char('/') + number + QStringLiteral(".c")), QByteArray("line\nappended\n"))
            << number.toStdString();
        moved << QStringLiteral("dated-%1.p").arg(number);
        copied << number + QStringLiteral(".c");
    }
    EXPECT_EQ(namesIn(dest), moved);
    EXPECT_EQ(namesIn(copies), copied);
    for (const QString& name : std::as_const(copied))
        EXPECT_EQ(readAll(copies + QLatin1Char('/') + name), QByteArray("line\nappended\n"));
}

// What an earlier action handed the later ones (a script's exported token)
// comes back to a rule that goes on after a kill: the rename after it files
// under the name the uncut run would have given.
TEST_F(CutRuleProgramTest, ARuleGoingOnAfterAKillRendersWhatAnEarlierActionHandedOn)
{
    // The script is checked when it is made, which takes an application.
    ferlotest::ensureCoreApplication("test_worker");
    makeFile(watched + QStringLiteral("/a.txt"), "line\n");
    auto client = ComVantorel_FerloMatchToken::initCustomTokenWithName(QStringLiteral("client"),
                                                                       ComVantorel_FerloMatchToken::customText);
    auto script = ComVantorel_FerloOSAScript::scriptWithText(
        QStringLiteral("function ferloProcessFile(file, inputs) { return {ferloOutputAttributes: ['Acme']}; }"),
        QStringLiteral("JavaScript"));
    ASSERT_TRUE(script);
    script->setOutputAttributes(Array{client});
    auto exporting = std::make_shared<ComVantorel_FerloJavaScriptAction>();
    exporting->setParameter(script);
    auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
    rename->setParameter(Array{Value(client->tokenForFormatting()), QStringLiteral(".txt")});
    saveRules({extensionRule(QStringLiteral("txt"), {Value(exporting), count(QStringLiteral("h")), Value(rename)})});
    startScheduler();
    ASSERT_EQ(runKilledAt(1).status, QProcess::CrashExit);
    runUnforced(testWorker, 2);

    EXPECT_EQ(namesIn(watched), QStringList{QStringLiteral("Acme.txt")});
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("h a.txt")});
}

// A cut rule's progress is part of its file's record, honoured by every later
// walk (the kills by a rule's own script are a table of their own,
// CutRuleKillTableTest): a rule switched off after the kill, also one whose
// file was moved where no walk meets it, is named in the log.
class CutRuleProgressTest : public CutRuleProgramTest {
protected:
    // The rename rule of the cases: [Rename to x-, the counting action (where
    // the kill comes), a script appending "s"].
    void saveRenameRule()
    {
        saveRules({extensionRule(QStringLiteral("pdf"), {prefixRename(QStringLiteral("x-")), count(QStringLiteral("p")),
                                                         Value(shellScriptAction(QStringLiteral("echo s >> \"$1\"\n")))})});
    }

    static QString logText()
    {
        QFile log(ComVantorel_FerloCommon::ferloLogFilePath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
};

// A rule switched off between the kill and the next run does not go on, and
// the log names it by its name and says why.
TEST_F(CutRuleProgressTest, ACutRuleSwitchedOffIsDroppedAndNamedInTheLog)
{
    makeFile(watched + QStringLiteral("/a.pdf"), "pdf\n");
    saveRenameRule();
    startScheduler();
    ASSERT_EQ(runKilledAt(1).status, QProcess::CrashExit);
    auto rule = extensionRule(QStringLiteral("pdf"), {prefixRename(QStringLiteral("x-")), count(QStringLiteral("p")),
                                                      Value(shellScriptAction(QStringLiteral("echo s >> \"$1\"\n")))});
    rule->setActive(false);
    auto other = extensionRule(QStringLiteral("pdf"), {count(QStringLiteral("o"))});
    saveRules({rule, other});
    runUnforced(testWorker, 1);

    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("o x-a.pdf")});
    EXPECT_EQ(readAll(watched + QStringLiteral("/x-a.pdf")), QByteArray("pdf\n"));
    EXPECT_TRUE(logText().contains(QStringLiteral("x-a.pdf: rule pdf was cut by a kill after 1 of its actions and is "
                                                  "switched off: the actions after action 1 are not run.")))
        << logText().toStdString();
}

// A rule switched off before its file, moved where no walk meets it, is
// gone on with: the log names the file and the actions not run.
TEST_F(CutRuleProgressTest, AFileMovedWhereNoRuleEntersWithItsRuleSwitchedOffIsNamedInTheLog)
{
    const QString sorted = watched + QStringLiteral("/Sorted");
    ASSERT_TRUE(QDir().mkpath(sorted));
    makeFile(watched + QStringLiteral("/a.txt"), "line\n");
    auto rule = extensionRule(QStringLiteral("txt"), {folderAction(std::make_shared<ComVantorel_FerloMoveAction>(), sorted),
                                                      count(QStringLiteral("m")),
                                                      Value(shellScriptAction(QStringLiteral("echo s >> \"$1\"\n")))});
    saveRules({rule});
    startScheduler();
    ASSERT_EQ(runKilledAt(1).status, QProcess::CrashExit);
    rule->setActive(false);
    saveRules({rule});
    runUnforced(testWorker, 2);

    EXPECT_EQ(readAll(sorted + QStringLiteral("/a.txt")), QByteArray("line\n"));
    EXPECT_TRUE(loggedActions().isEmpty());
    EXPECT_EQ(logText().count(QStringLiteral("Rule txt was cut by a kill after 1 of its actions on %1, whose rule is "
                                             "switched off: the actions after action 1 are not run.")
                                  .arg(sorted + QStringLiteral("/a.txt"))),
              1)
        << logText().toStdString();
}

} // namespace

