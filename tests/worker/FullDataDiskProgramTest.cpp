// The real program, run as the scheduler runs it, while the disk holding
// Ferlo's own data (the folders' databases and their journals; here a small
// tmpfs in the test's folder) is full for one run. No action begins whose
// record cannot be kept, the run ends as a failed one, and once the disk
// has room again each action has run exactly once: the file renamed once,
// the line appended once, one copy.

#include "tests/worker/OwnOutputFixture.h"

using platform::Value;

namespace {

using namespace ferlotest;

struct FullDiskRow {
    const char* name;
    // The disk is filled by the test before the run, else by the rule's
    // second action (which appends the line).
    bool fullBeforeTheRun;
    // The watched folder lies below folders with long names of letters the
    // journal spells with escapes, so that each of its lines needs a block
    // of the disk of its own: as the line that crosses into a new block
    // does on a full disk, the first line after the second action fails.
    bool lineNeedsANewBlock;
};

void PrintTo(const FullDiskRow& row, std::ostream* os) { *os << row.name; }

class FullDataDiskProgramTest : public OwnOutputFixture, public ::testing::WithParamInterface<FullDiskRow> {
protected:
    void SetUp() override
    {
        OwnOutputFixture::SetUp();
        backup = home + QStringLiteral("/Backup");
        appended = base + QStringLiteral("/appended");
        ASSERT_TRUE(QDir().mkpath(backup));
    }
    void TearDown() override
    {
        stopScheduler();
        dataMount.reset();
        OwnOutputFixture::TearDown();
    }

    // Fills the data disk: whole blocks until none is left.
    QString fillCommand() const
    {
        return QStringLiteral("dd if=/dev/zero of='%1/filler' bs=4096 2>/dev/null || true\n").arg(dataFolder);
    }

    // Appends a line to the file, and one to a log outside the folder.
    Value appendAction() const
    {
        return Value(shellScriptAction(QStringLiteral("echo line >> \"$1\"\necho \"$(basename \"$1\")\" >> '%1'\n%2")
                                           .arg(appended, GetParam().fullBeforeTheRun ? QString() : fillCommand())));
    }

    QString backup;
    QString appended;
    QString dataFolder;
    std::optional<ScopedMount> dataMount;
};

TEST_P(FullDataDiskProgramTest, NoActionBeginsWhoseRecordCannotBeKeptAndNoneRunsTwiceOnceThereIsRoom)
{
    dataFolder = ComVantorel_FerloCommon::ferloApplicationSupportPath();
    dataMount.emplace(ScopedMount::tmpfs(dataFolder));
    if (!dataMount->isMounted())
        GTEST_SKIP() << dataMount->why().toStdString();
    if (GetParam().lineNeedsANewBlock) {
        QString deep = work;
        for (int level = 0; level < 6; ++level)
            deep += QLatin1Char('/') + QString(120, QChar(0xE9));
        watched = deep;
        watch(watched);
    } else {
        watch(watched);
    }
    const QString file = makeFile(watched + QStringLiteral("/a.txt"), "a\n");
    saveRules({extensionRule(QStringLiteral("txt"), {prefixRename(QStringLiteral("x-")), appendAction(), copyTo(backup)})});
    startScheduler();

    if (GetParam().fullBeforeTheRun)
        ASSERT_EQ(ferlotest::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), fillCommand()}), 0);
    const qsizetype logStart = logText().size();
    const Ending full = runProgram(realWorker, {folder->identifier()});
    const QString fullRun = logText().mid(logStart);
    ASSERT_EQ(full.status, QProcess::NormalExit);
    EXPECT_EQ(full.code, ComVantorel_FerloWorkerRun::recordsNotKeptStatus) << fullRun.toStdString();
    if (GetParam().fullBeforeTheRun) {
        EXPECT_TRUE(fullRun.contains(QStringLiteral("the actions of rule txt stop after 0 of them"))) << fullRun.toStdString();
        EXPECT_EQ(readAll(file), QByteArray("a\n")) << "an action began whose record could not be kept";
    }
    if (GetParam().lineNeedsANewBlock) {
        EXPECT_TRUE(fullRun.contains(QStringLiteral("the actions of rule txt stop after 2 of them"))) << fullRun.toStdString();
        EXPECT_EQ(filesBelow(backup), QStringList()) << "the copy began though its record could not be kept";
    }

    ASSERT_TRUE(QFile::remove(dataFolder + QStringLiteral("/filler")));
    runUnforced(realWorker, 2);
    EXPECT_EQ(namesBelow(watched), QStringList{QStringLiteral("x-a.txt")});
    EXPECT_EQ(readAll(watched + QStringLiteral("/x-a.txt")), QByteArray("a\nline\n"));
    EXPECT_EQ(namesBelow(backup), QStringList{QStringLiteral("x-a.txt")});
    EXPECT_EQ(readAll(appended), QByteArray("x-a.txt\n"));
}

INSTANTIATE_TEST_SUITE_P(Rows, FullDataDiskProgramTest,
                         ::testing::Values(FullDiskRow{"FullBeforeTheRun", true, false},
                                           FullDiskRow{"FilledByTheSecondAction", false, false},
                                           FullDiskRow{"FilledByTheSecondActionEachLineANewBlock", false, true}),
                         [](const ::testing::TestParamInfo<FullDiskRow>& info) { return std::string(info.param.name); });

} // namespace
