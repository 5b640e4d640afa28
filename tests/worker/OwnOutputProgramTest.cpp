// The real program, unforced, run after run, where a rule's actions leave
// its file elsewhere than a name tells: each record follows the item an
// action was given and left. A script's rewrite stays at its name and the
// next action files it; a new file at the name a rule renamed away is new,
// also while the rule is still busy; a file the user renamed keeps its
// record and a new one saved at its old name is new; a file a script filed
// into a subfolder is the rule's output there; and on a volume without birth
// times a new file given the inode of one moved to another disk is new.

#include "tests/worker/OwnOutputFixture.h"

#include "model/actions/CreateFolderAction.h"
#include "model/actions/RecurseAction.h"
#include "model/rules/Operator.h"

#include <sys/stat.h>

#include <cstdio>

using platform::Array;
using platform::Value;

namespace {

using namespace ferlotest;

class OwnOutputProgramTest : public OwnOutputFixture {};

TEST_F(OwnOutputProgramTest, AScriptsRewriteStaysAtItsNameAndTheNextActionFilesIt)
{
    const QString dest = work + QStringLiteral("/Dest");
    ASSERT_TRUE(QDir().mkpath(dest));
    makeFile(watched + QStringLiteral("/a.txt"), "line\n");
    saveRules({extensionRule(QStringLiteral("txt"),
                             {script(QStringLiteral("sed -i.bak 's/$/ x/' \"$1\"\n")), moveTo(dest)})});
    startScheduler();
    runUnforced(realWorker, 3);

    EXPECT_EQ(ran(), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(filesBelow(dest), QStringList{QStringLiteral("a.txt=line x")});
    EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("a.txt.bak=line")}) << "the backup stays, not acted on";
}

// Another program writes a new file at the name the rule renamed its file
// away from while the rule's next action still runs.
TEST_F(OwnOutputProgramTest, ANewFileAtARenamedFilesNameWhileTheRuleRunsIsActedOnLater)
{
    makeFile(watched + QStringLiteral("/statement.pdf"), "first\n");
    auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
    rename->setParameter(Array{QStringLiteral("done-"),
                               Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name"))),
                               Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("extension")))});
    const QString once = base + QStringLiteral("/written");
    saveRules({extensionRule(
        QStringLiteral("pdf"),
        {Value(rename), script(QStringLiteral("[ -e '%1' ] && exit 0\n: > '%1'\nsleep 1\n"
                                              "printf 'second\\n' > \"$(dirname \"$1\")/statement.pdf\"\n"
                                              "touch -d '2 hours ago' \"$(dirname \"$1\")/statement.pdf\"\n")
                                   .arg(once))})});
    startScheduler();
    runUnforced(realWorker, 3);

    EXPECT_EQ(ran(), (QStringList{QStringLiteral("done-statement.pdf"), QStringLiteral("done-statement 2.pdf")}))
        << "the new file renamed beside the first, and the renamed ones never again";
    const QStringList files = filesBelow(watched);
    EXPECT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("done-statement.pdf=first"))) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("done-statement 2.pdf=second"))) << files.join(QLatin1Char(' ')).toStdString();
}

TEST_F(OwnOutputProgramTest, AFileTheUserRenamedKeepsItsRecordAndANewOneAtItsOldNameIsNew)
{
    makeFile(watched + QStringLiteral("/a.txt"), "first\n");
    saveRules({extensionRule(QStringLiteral("txt"), {script(QStringLiteral("echo seen >> \"$1\"\n"))})});
    startScheduler();
    runUnforced(realWorker, 1);
    ASSERT_TRUE(QFile::rename(watched + QStringLiteral("/a.txt"), watched + QStringLiteral("/kept.txt")));
    makeFile(watched + QStringLiteral("/a.txt"), "second\n");
    runUnforced(realWorker, 2);

    EXPECT_EQ(ran(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("a.txt")}));
    EXPECT_EQ(readAll(watched + QStringLiteral("/kept.txt")), QByteArray("first\nseen\n"));
    EXPECT_EQ(readAll(watched + QStringLiteral("/a.txt")), QByteArray("second\nseen\n"));
}

// Beside a rule that enters folders, a script files its file into a
// subfolder of the one it stood in: the walk meets it there as the rule's
// output, in this run and the next.
TEST_F(OwnOutputProgramTest, AFileAScriptFiledIntoASubfolderIsItsOutputThere)
{
    makeFile(watched + QStringLiteral("/a.md"), "notes\n");
    auto enter = std::make_shared<ComVantorel_FerloRecurseAction>();
    auto folders = ComVantorel_FerloRule::initWithName(QStringLiteral("Folders"));
    folders->setCriteria(Array{Value(ruletest::leaf("name", ruletest::equalTo(), Value(QStringLiteral("2026"))))});
    folders->setActions(Array{Value(enter)});
    saveRules({folders, extensionRule(QStringLiteral("md"),
                                      {script(QStringLiteral("[ \"$(wc -l < '%1')\" -gt 8 ] && exit 0\n"
                                                             "d=\"$(dirname \"$1\")/2026\"; mkdir -p \"$d\" && mv \"$1\" \"$d/\"\n")
                                                  .arg(ranLog))})});
    startScheduler();
    runUnforced(realWorker, 3);

    EXPECT_EQ(ran(), QStringList{QStringLiteral("a.md")});
    EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("2026/a.md=notes")});
}

// A volume whose file system keeps no birth times (ext4 with 128-byte
// inodes): each new download is given the inode of the one the rule moved
// to another disk, and must not pass for it.
TEST_F(OwnOutputProgramTest, OnAVolumeWithoutBirthTimesANewFileGivenAMovedFilesInodeIsNew)
{
    QString why;
    ASSERT_NO_FATAL_FAILURE(watchOnAVolumeWithoutBirthTimes(&why));
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString dest = work + QStringLiteral("/Scans");
    ASSERT_TRUE(QDir().mkpath(dest));
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Scans"));
    rule->setCriteria(Array{Value(ruletest::leaf("displayName", ruletest::equalTo(), Value(QStringLiteral("scan.pdf"))))});
    rule->setActions(Array{moveTo(dest)});
    saveRules({rule});
    startScheduler();

    std::optional<quint64> firstInode;
    bool inodeReused = false;
    for (int download = 1; download <= 8; ++download) {
        const QString scan = watched + QStringLiteral("/scan.pdf");
        makeFile(scan, QByteArray::number(download));
        const std::optional<platform::FileIdentity> identity =
            platform::FileIdentity::ofPath(scan, platform::FileIdentity::Links::noFollow);
        ASSERT_TRUE(identity);
        inodeReused = inodeReused || (firstInode && *firstInode == identity->inode);
        if (!firstInode)
            firstInode = identity->inode;
        runUnforced(realWorker, 1);
        ASSERT_FALSE(QFileInfo::exists(scan)) << "download " << download << " stayed";
    }
    EXPECT_EQ(QDir(dest).entryList(QDir::Files).size(), 8);
    if (!inodeReused)
        std::cout << "note: this file system gave no download a freed inode again\n";
}

// A rule's own output where the walk cannot tell it by a name: a backup kept
// beside a file then sorted into a subfolder, an editor's save followed by a
// new file given the freed inode, a deleted output's inode given to a new
// download, a file the user deleted whose inode a new file is given, two
// names swapped, and a hard link a script made into a folder the walk
// enters (on both kinds of volume). Each row acts once per file and on every new file; the
// rows on a volume without birth times skip, saying why, where the volume
// cannot be made or gave no inode again.
class OwnOutputTableTest;

struct OutputRow {
    const char* name;
    bool withoutBirthTimes;
    void (OwnOutputTableTest::*play)();
};

void PrintTo(const OutputRow& row, std::ostream* os) { *os << row.name; }

class OwnOutputTableTest : public OwnOutputFixture, public ::testing::WithParamInterface<OutputRow> {
public:
    // The inode of the item at `path`.
    static quint64 inodeAt(const QString& path)
    {
        const std::optional<platform::FileIdentity> identity =
            platform::FileIdentity::ofPath(path, platform::FileIdentity::Links::noFollow);
        return identity ? identity->inode : 0;
    }

    // Replaces `path` as an editor saves: a new file renamed over it.
    static void saveOver(const QString& path, const QByteArray& contents)
    {
        ASSERT_TRUE(writeFile(path + QStringLiteral(".swp"), contents));
        ASSERT_TRUE(::rename(QFile::encodeName(path + QStringLiteral(".swp")).constData(),
                             QFile::encodeName(path).constData())
                    == 0);
    }

    void run(int count = 1) { runUnforced(realWorker, count); }

    void sortAfterABackup()
    {
        makeFile(watched + QStringLiteral("/report.txt"), "line\n");
        auto sort = std::make_shared<ComVantorel_FerloCreateFolderAction>();
        sort->setParameter(Array{QStringLiteral("Done")});
        auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Reports"));
        rule->setCriteria(Array{Value(ruletest::leaf(
            "name", ComVantorel_FerloOperator(ComVantorel_FerloOperator::beginsWith, ComVantorel_FerloOperator::direct),
            Value(QStringLiteral("report"))))});
        rule->setActions(Array{script(QStringLiteral("sed -i.bak 's/$/ x/' \"$1\"\n")), Value(sort)});
        saveRules({rule});
        startScheduler();
        run(3);

        EXPECT_EQ(ran(), QStringList{QStringLiteral("report.txt")});
        EXPECT_EQ(filesBelow(watched),
                  (QStringList{QStringLiteral("Done/report.txt=line x"), QStringLiteral("report.txt.bak=line")}));
    }

    void editorSaveThenANewFile()
    {
        const QString a = watched + QStringLiteral("/a.txt");
        const QString c = watched + QStringLiteral("/c.txt");
        makeFile(a, "first\n");
        const quint64 freed = inodeAt(a);
        saveRules({extensionRule(QStringLiteral("txt"), {script(QStringLiteral("echo seen >> \"$1\"\n"))})});
        startScheduler();
        run();
        saveOver(a, "first\nseen\nedited\n");
        run();
        makeFile(c, "new\n");
        if (inodeAt(c) != freed) {
            skipReason = QStringLiteral("the new file was not given the saved file's old inode");
            return;
        }
        run(2);

        EXPECT_EQ(ran(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
        EXPECT_EQ(readAll(a), QByteArray("first\nseen\nedited\n"));
        EXPECT_EQ(readAll(c), QByteArray("new\nseen\n"));
    }

    void deletedOutputThenANewFile()
    {
        const QString outbox = watched + QStringLiteral("/../Outbox");
        ASSERT_TRUE(QDir().mkpath(outbox));
        makeFile(watched + QStringLiteral("/a.pdf"), "a\n");
        saveRules({extensionRule(
            QStringLiteral("pdf"), {script(QStringLiteral("mv \"$1\" \"$(dirname \"$1\")/../Outbox/\"\n"))})});
        startScheduler();
        run();
        const quint64 freed = inodeAt(outbox + QStringLiteral("/a.pdf"));
        ASSERT_TRUE(QFile::remove(outbox + QStringLiteral("/a.pdf")));
        makeFile(watched + QStringLiteral("/b.pdf"), "b\n");
        if (inodeAt(watched + QStringLiteral("/b.pdf")) != freed) {
            skipReason = QStringLiteral("the new file was not given the deleted output's inode");
            return;
        }
        run(2);

        EXPECT_EQ(ran(), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
        EXPECT_EQ(filesBelow(outbox), QStringList{QStringLiteral("b.pdf=b")});
    }

    void deletedFileThenANewFile()
    {
        const QString a = watched + QStringLiteral("/a.txt");
        const QString c = watched + QStringLiteral("/c.txt");
        makeFile(a, "first\n");
        saveRules({extensionRule(QStringLiteral("txt"), {script(QStringLiteral("echo seen >> \"$1\"\n"))})});
        startScheduler();
        run();
        const quint64 freed = inodeAt(a);
        ASSERT_TRUE(QFile::remove(a));
        makeFile(c, "new\n");
        if (inodeAt(c) != freed) {
            skipReason = QStringLiteral("the new file was not given the deleted file's inode");
            return;
        }
        run(2);

        EXPECT_EQ(ran(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
        EXPECT_EQ(readAll(c), QByteArray("new\nseen\n"));
    }

    void namesSwapped()
    {
        const QString a = watched + QStringLiteral("/a.txt");
        const QString b = watched + QStringLiteral("/b.txt");
        makeFile(a, "A\n");
        makeFile(b, "B\n");
        saveRules({extensionRule(QStringLiteral("txt"), {script(QStringLiteral("echo seen >> \"$1\"\n"))})});
        startScheduler();
        run();
        const QString swap = watched + QStringLiteral("/.swap");
        ASSERT_TRUE(QFile::rename(a, swap) && QFile::rename(b, a) && QFile::rename(swap, b));
        run(2);

        QStringList names = ran();
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        EXPECT_EQ(readAll(a), QByteArray("B\nseen\n"));
        EXPECT_EQ(readAll(b), QByteArray("A\nseen\n"));
    }

    void hardLinkIntoAnEnteredFolder()
    {
        const QString a = watched + QStringLiteral("/a.txt");
        makeFile(a, "a\n");
        auto folders = ComVantorel_FerloRule::initWithName(QStringLiteral("Folders"));
        folders->setCriteria(Array{Value(ruletest::leaf("name", ruletest::equalTo(), Value(QStringLiteral("Linked"))))});
        folders->setActions(Array{Value(std::make_shared<ComVantorel_FerloRecurseAction>())});
        saveRules({folders, extensionRule(
                                  QStringLiteral("txt"), {script(QStringLiteral("d=\"$(dirname \"$1\")/Linked\"\n"
                                                                                  "mkdir -p \"$d\" && ln \"$1\" \"$d/\"\n"))})});
        startScheduler();
        run(3);

        EXPECT_EQ(ran(), QStringList{QStringLiteral("a.txt")});
        EXPECT_EQ(namesBelow(watched), (QStringList{QStringLiteral("Linked/a.txt"), QStringLiteral("a.txt")}));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &info), 0);
        EXPECT_EQ(info.st_nlink, 2u);
    }

    QString skipReason;
};

TEST_P(OwnOutputTableTest, ActsOnceOnEachFileAndOnEveryNewOne)
{
    const OutputRow& row = GetParam();
    if (row.withoutBirthTimes) {
        QString why;
        ASSERT_NO_FATAL_FAILURE(watchOnAVolumeWithoutBirthTimes(&why));
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    (this->*row.play)();
    if (!skipReason.isEmpty())
        GTEST_SKIP() << skipReason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, OwnOutputTableTest,
                         ::testing::Values(OutputRow{"SortAfterABackup", false, &OwnOutputTableTest::sortAfterABackup},
                                           OutputRow{"EditorSaveThenANewFile", true, &OwnOutputTableTest::editorSaveThenANewFile},
                                           OutputRow{"DeletedOutputThenANewFile", true, &OwnOutputTableTest::deletedOutputThenANewFile},
                                           OutputRow{"DeletedFileThenANewFile", true, &OwnOutputTableTest::deletedFileThenANewFile},
                                           OutputRow{"NamesSwapped", false, &OwnOutputTableTest::namesSwapped},
                                           OutputRow{"HardLinkIntoAnEnteredFolder", false, &OwnOutputTableTest::hardLinkIntoAnEnteredFolder},
                                           OutputRow{"HardLinkWithoutBirthTimes", true, &OwnOutputTableTest::hardLinkIntoAnEnteredFolder}),
                         [](const ::testing::TestParamInfo<OutputRow>& info) { return std::string(info.param.name); });

} // namespace
