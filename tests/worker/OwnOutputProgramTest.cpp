// The real program, unforced, run after run, where a rule's actions leave
// its file elsewhere than a name tells: each record follows the item an
// action was given and left. A script's rewrite stays at its name and the
// next action files it; a new file at the name a rule renamed away is new,
// also while the rule is still busy; a file the user renamed keeps its
// record and a new one saved at its old name is new; a file a script filed
// into a subfolder is the rule's output there; and on a volume without birth
// times a new file given the inode of one moved to another disk is new.

#include "tests/worker/WorkerProgramFixture.h"

#include "tests/support/ScopedMount.h"

#include "model/actions/MoveAction.h"
#include "model/actions/RecurseAction.h"
#include "model/actions/Registration.h"
#include "model/actions/RenameAction.h"
#include "model/tokens/FilenameFormatToken.h"

#include <QDirIterator>

using platform::Array;
using platform::Value;

namespace {

using namespace ferlotest;

class OwnOutputProgramTest : public WorkerProgramTest {
protected:
    void SetUp() override
    {
        WorkerProgramTest::SetUp();
        ferloRegisterActionClasses();
        ranLog = base + QStringLiteral("/ran");
    }

    // A script action that notes the name it was given, then runs `body`.
    Value script(const QString& body) const
    {
        return Value(shellScriptAction(QStringLiteral("basename \"$1\" >> '%1'\n%2").arg(ranLog, body)));
    }

    Value moveTo(const QString& folderPath) const
    {
        auto move = std::make_shared<ComVantorel_FerloMoveAction>();
        move->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(folderPath)));
        return Value(move);
    }

    QStringList ran() const
    {
        return QString::fromUtf8(readAll(ranLog)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // "path=contents" of every file below `folderPath`, sorted.
    static QStringList filesBelow(const QString& folderPath)
    {
        QStringList files;
        QDirIterator it(folderPath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << QDir(folderPath).relativeFilePath(path) + QLatin1Char('=') + QString::fromUtf8(readAll(path)).trimmed();
        }
        files.sort();
        return files;
    }

    QString ranLog;
};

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
    const QString volume = base + QStringLiteral("/volume");
    ScopedMount mount = ScopedMount::ext4Image(base + QStringLiteral("/volume.img"), volume, 128);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.why().toStdString();
    ASSERT_FALSE(ownMountTable(base).isEmpty());
    install();
    watched = volume + QStringLiteral("/Downloads");
    watch(watched);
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

} // namespace
