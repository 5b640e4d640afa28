// The real program, run as the scheduler runs it, on a watched folder that is
// a removable disk (a loop-mounted ext4 image in the test's own folder):
// unplugged for one run, its mount point is an empty folder at the folder's
// path, which is not the folder. That run does nothing there and keeps every
// record; plugged in again (through another loop device, as a re-plug gets
// another device name), nothing is acted on twice. Held by its path alone or
// by its stored reference, the folder fares alike.

#include "tests/worker/OwnOutputFixture.h"

#include "model/files/ConcreteFolder.h"
#include "platform/core/KeyedArchiver.h"

using platform::Value;

namespace {

using namespace ferlotest;

enum class HeldBy { path, storedReference };

struct AwayRow {
    const char* name;
    HeldBy heldBy;
};

void PrintTo(const AwayRow& row, std::ostream* os) { *os << row.name; }

class AwayVolumeProgramTest : public OwnOutputFixture, public ::testing::WithParamInterface<AwayRow> {
protected:
    void SetUp() override
    {
        OwnOutputFixture::SetUp();
        usb = home + QStringLiteral("/USB");
        backup = home + QStringLiteral("/Backup");
        ASSERT_TRUE(QDir().mkpath(backup));
    }
    void TearDown() override
    {
        if (!spareLoop.isEmpty())
            ferlotest::runProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), spareLoop});
        volumeMount.reset();
        OwnOutputFixture::TearDown();
    }

    // Watches the folder at `usb` as the row holds it.
    void watchAsHeld()
    {
        if (GetParam().heldBy == HeldBy::storedReference) {
            watch(usb);
            return;
        }
        // A reference without the item's identity (as an older or a foreign
        // folder list holds it) leads to whatever stands at the path.
        const auto alias = ComVantorel_PemmetFileAlias::fileAliasWithPath(usb);
        ASSERT_TRUE(alias);
        const QByteArray pathOnly = platform::KeyedArchiver::archivedData(
            Value(alias), platform::Dictionary{{platform::KeyedArchiver::hostIndependentContextKey, true}});
        const auto bare = ComVantorel_PemmetFileAlias::fileAliasWithBookmarkData(pathOnly);
        ASSERT_TRUE(bare && !bare->hasIdentity());
        platform::Error error;
        folder = ComVantorel_FerloConcreteFolder::initWithAlias(bare, &error);
        ASSERT_TRUE(folder) << error.toString().toStdString();
        ASSERT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(platform::Array{Value(folder)}));
    }

    // The programs' view of the volumes, as it stands now.
    void tableAfterChange()
    {
        ASSERT_FALSE(ownMountTable(base).isEmpty());
        install();
    }

    // Takes the loop device the image had, so that the volume comes back
    // through another one (a re-plugged disk gets another name and device number).
    void holdFreedLoopDevice()
    {
        const QString spare = base + QStringLiteral("/spare.img");
        QFile file(spare);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(1024 * 1024));
        file.close();
        QByteArray output;
        if (ferlotest::runProgram(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), spare},
                                  &output) == 0)
            spareLoop = QString::fromLocal8Bit(output).trimmed();
    }

    QString usb;
    QString backup;
    QString spareLoop;
};

TEST_P(AwayVolumeProgramTest, AnUnpluggedDiskIsNotWalkedAndNothingIsDoneTwiceWhenItIsBack)
{
    volumeMount.emplace(ScopedMount::ext4Image(base + QStringLiteral("/usb.img"), usb, 256));
    if (!volumeMount->isMounted())
        GTEST_SKIP() << volumeMount->why().toStdString();
    tableAfterChange();
    makeFile(usb + QStringLiteral("/a.jpg"), "a");
    makeFile(usb + QStringLiteral("/b.jpg"), "b");
    watchAsHeld();
    saveRules({extensionRule(QStringLiteral("jpg"), {prefixRename(QStringLiteral("x-")), copyTo(backup)})});
    startScheduler();

    runUnforced(realWorker, 1);
    const QStringList done{QStringLiteral("x-a.jpg=a"), QStringLiteral("x-b.jpg=b")};
    ASSERT_EQ(filesBelow(usb), done);
    ASSERT_EQ(filesBelow(backup), done);
    const QByteArray records = readAll(databasePath());

    // Unplugged: the mount point stays, an empty folder of the volume
    // above, where a file of the user's lands (it is not on the disk).
    ASSERT_TRUE(volumeMount->unmount()) << volumeMount->why().toStdString();
    tableAfterChange();
    makeFile(usb + QStringLiteral("/c.jpg"), "c");
    const qsizetype logStart = logText().size();
    runUnforced(realWorker, 1);
    const QString awayRun = logText().mid(logStart);
    EXPECT_TRUE(awayRun.contains(QStringLiteral("Scan folder is not accessible. Exiting."))) << awayRun.toStdString();
    EXPECT_FALSE(awayRun.contains(QStringLiteral("Processing folder"))) << awayRun.toStdString();
    EXPECT_EQ(filesBelow(usb), QStringList{QStringLiteral("c.jpg=c")}) << "the empty mount point was walked";
    EXPECT_EQ(readAll(databasePath()), records) << "the records of the disk changed while it was away";
    ASSERT_TRUE(QFile::remove(usb + QStringLiteral("/c.jpg")));

    // Plugged in again.
    holdFreedLoopDevice();
    ASSERT_TRUE(volumeMount->mountAgain()) << volumeMount->why().toStdString();
    tableAfterChange();
    const qsizetype backStart = logText().size();
    runUnforced(realWorker, 2);
    const QString backRuns = logText().mid(backStart);
    EXPECT_FALSE(backRuns.contains(QStringLiteral("not accessible"))) << backRuns.toStdString();
    EXPECT_EQ(filesBelow(usb), done);
    EXPECT_EQ(filesBelow(backup), done);
}

INSTANTIATE_TEST_SUITE_P(Rows, AwayVolumeProgramTest,
                         ::testing::Values(AwayRow{"HeldByItsPath", HeldBy::path},
                                           AwayRow{"HeldByItsStoredReference", HeldBy::storedReference}),
                         [](const ::testing::TestParamInfo<AwayRow>& info) { return std::string(info.param.name); });

} // namespace
