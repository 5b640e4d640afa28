// The real program, unforced, run after run, on rules that rename their file
// and then copy, link or archive it: the file the rename left in the folder
// is the rule's output as much as what the last action made, so it is
// renamed once, copied once, and every run ends. Where rules hand a file to
// each other for ever, the cycle guard ends the run and names the rule.

#include "tests/worker/OwnOutputFixture.h"

#include "model/actions/ArchiveAction.h"
#include "model/actions/CopyAction.h"
#include "model/actions/CreateAliasAction.h"
#include "model/actions/RecurseAction.h"
#include "model/files/Common.h"
#include "worker/WorkerRun.h"

using platform::Array;
using platform::Value;

namespace {

using namespace ferlotest;

enum class Last { copy, link, archive };

struct RenameRow {
    const char* name;
    bool scriptFirst;
    bool besideRecurse;
    Last last;
    QStringList inFolder;
    QStringList out;
};

void PrintTo(const RenameRow& row, std::ostream* os) { *os << row.name; }

class RenameThenCopyProgramTest : public OwnOutputFixture, public ::testing::WithParamInterface<RenameRow> {
protected:
    Value lastAction(Last last, const QString& out) const
    {
        std::shared_ptr<ComVantorel_FerloAction> action;
        switch (last) {
        case Last::copy:
            action = std::make_shared<ComVantorel_FerloCopyAction>();
            break;
        case Last::link:
            action = std::make_shared<ComVantorel_FerloCreateAliasAction>();
            break;
        case Last::archive:
            return Value(std::make_shared<ComVantorel_FerloArchiveAction>());
        }
        action->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(out)));
        return Value(action);
    }
};

TEST_P(RenameThenCopyProgramTest, TheRenamedFileIsTheRulesOutput)
{
    const RenameRow& row = GetParam();
    const QString out = work + QStringLiteral("/Out");
    ASSERT_TRUE(QDir().mkpath(out));
    makeFile(watched + QStringLiteral("/f1.md"), "notes\n");
    Array actions;
    if (row.scriptFirst)
        actions.append(script(QStringLiteral("echo s >> \"$1\"\n")));
    actions.append(prefixRename(QStringLiteral("pB-")));
    actions.append(lastAction(row.last, out));
    QList<ComVantorel_FerloRulePtr> rules;
    if (row.besideRecurse) {
        ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/sub")));
        makeFile(watched + QStringLiteral("/sub/g1.md"), "more\n");
        auto folders = ComVantorel_FerloRule::initWithName(QStringLiteral("Folders"));
        folders->setCriteria(Array{Value(ruletest::leaf("name", ruletest::equalTo(), Value(QStringLiteral("sub"))))});
        folders->setActions(Array{Value(std::make_shared<ComVantorel_FerloRecurseAction>())});
        rules.append(folders);
    }
    rules.append(extensionRule(QStringLiteral("md"), actions));
    saveRules(rules);
    startScheduler();
    runUnforced(realWorker, 3);

    EXPECT_EQ(namesBelow(watched), row.inFolder);
    EXPECT_EQ(namesBelow(out), row.out);
    if (row.scriptFirst)
        EXPECT_EQ(ran(), row.besideRecurse ? (QStringList{QStringLiteral("f1.md"), QStringLiteral("g1.md")})
                                           : QStringList{QStringLiteral("f1.md")});
    if (row.last != Last::archive)
        EXPECT_EQ(readAll(watched + QStringLiteral("/pB-f1.md")),
                  QByteArray(row.scriptFirst ? "notes\ns\n" : "notes\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RenameThenCopyProgramTest,
    ::testing::Values(
        RenameRow{"RenameThenCopy", false, false, Last::copy, {QStringLiteral("pB-f1.md")}, {QStringLiteral("pB-f1.md")}},
        RenameRow{"ScriptThenRenameThenCopy", true, false, Last::copy, {QStringLiteral("pB-f1.md")},
                  {QStringLiteral("pB-f1.md")}},
        RenameRow{"BesideARecurseRule", false, true, Last::copy,
                  {QStringLiteral("pB-f1.md"), QStringLiteral("sub/pB-g1.md")},
                  {QStringLiteral("pB-f1.md"), QStringLiteral("pB-g1.md")}},
        RenameRow{"ScriptBesideARecurseRule", true, true, Last::copy,
                  {QStringLiteral("pB-f1.md"), QStringLiteral("sub/pB-g1.md")},
                  {QStringLiteral("pB-f1.md"), QStringLiteral("pB-g1.md")}},
        RenameRow{"RenameThenLink", false, false, Last::link, {QStringLiteral("pB-f1.md")}, {QStringLiteral("pB-f1.md")}},
        RenameRow{"RenameThenArchive", false, false, Last::archive, {QStringLiteral("pB-f1.md.zip")}, {}}),
    [](const ::testing::TestParamInfo<RenameRow>& info) { return std::string(info.param.name); });

// Two rules that hand one file back and forth (each renames it to what the
// other matches): the renamed file keeps its record, so each rule renames it
// once and neither again; the cycle guard is never needed.
TEST_F(OwnOutputFixture, RulesRenamingAFileBackAndForthRenameItOnceEach)
{
    const auto renameTo = [this](const QString& extension) {
        auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
        rename->setParameter(
            Array{Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name"))), extension});
        return extensionRule(extension == QLatin1String(".txt") ? QStringLiteral("md") : QStringLiteral("txt"),
                             {script(QString()), Value(rename)});
    };
    makeFile(watched + QStringLiteral("/f1.md"), "notes\n");
    saveRules({renameTo(QStringLiteral(".txt")), renameTo(QStringLiteral(".md"))});
    startScheduler();
    runUnforced(realWorker, 3);

    EXPECT_EQ(ran().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(watched + QStringLiteral("/f1.md")));
    QFile log(ComVantorel_FerloCommon::ferloLogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Cycle detected.")));
}

} // namespace
