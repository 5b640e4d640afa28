/*
 * Runs the sweep and put-back jobs on a fixture home folder and checks which files move, which
 * come back and which calls reach a fake systemd on a private bus. A sweep moves the chosen items
 * into a destination folder under their full paths and writes a record, kept in a separate record
 * folder. Putting back goes by that record alone, so several tests tamper with the folder or the
 * record between the two steps.
 */
#include "FakeSystemd.h"
#include "SweepFixture.h"

#include "../../support/PrivateBus.h"
#include "helper/sweep/FerloAppSweepRecord.h"

namespace {

using sweeptest::FixtureHome;
using sweeptest::runOffMainThread;
using Jobs = FerloAppSweepJobs;

class AppSweepJobsTest : public ::testing::Test {
protected:
    // Ends the test before any file is touched if the bus or the fake systemd is not there to take
    // the jobs' calls.
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        ASSERT_TRUE(systemd.isPublished());
    }

    Jobs::Result sweep(const QList<FerloAppSweepEntryPtr>& entries)
    {
        // The members are copied into locals first, so that the [=] lambda carries its own values
        // to the other thread and does not reach into the fixture through this.
        const auto locations = fixture.locations();
        const QString destination = fixture.destination;
        const QDBusConnection connection = sweepConnection;
        return runOffMainThread([=] { return Jobs::performUninstall(destination, entries, locations, connection); });
    }
    // Takes no entries, unlike sweep(): what goes back is decided by the record that belongs to
    // the destination.
    Jobs::Result putBack()
    {
        const auto locations = fixture.locations();
        const QString destination = fixture.destination;
        const QDBusConnection connection = sweepConnection;
        return runOffMainThread([=] { return Jobs::performReinstall(destination, locations, connection); });
    }
    // The original absolute path is appended whole: with destination /d, the item /h/.config/x is
    // kept at /d/h/.config/x.
    QString swept(const QString& path) const { return fixture.destination + path; }

    FixtureHome fixture;
    // The bus has to stay declared above the members below, whose initializers already open
    // connections on it.
    ferlotest::PrivateBus bus;
    sweeptest::FakeSystemd systemd{bus.connect()};
    QDBusConnection sweepConnection = bus.connect();
};

TEST_F(AppSweepJobsTest, SweepsExactlyTheChosenItemsKeepingTheirPathsAndPutsThemBack)
{
    const QString settings = fixture.write(QStringLiteral(".config/writer/settings.conf"), "settings");
    // The entry is the folder and not the file in it, so this covers moving a whole directory.
    const QString library = QFileInfo(fixture.write(QStringLiteral(".local/share/Writer/library/books.db"), "db")).path();
    const QString autostart = fixture.write(QStringLiteral(".config/autostart/writer.desktop"), "[Desktop Entry]\n");
    const QString unit = fixture.write(QStringLiteral(".config/systemd/user/writer-sync.service"), "[Service]\n");
    // Its name begins like the swept writer folder beside it, which would catch a job that matched
    // by prefix.
    const QString kept = fixture.write(QStringLiteral(".config/writer-notes"), "kept");

    const auto result = sweep({FixtureHome::entry(settings), FixtureHome::entry(library),
                               FixtureHome::entry(autostart, ComVantorel_FerloAppSweepEntry::LoginItem),
                               FixtureHome::entry(unit, ComVantorel_FerloAppSweepEntry::LaunchdJob)});
    EXPECT_FALSE(result.failed) << result.problems.join(QLatin1Char('\n')).toStdString();
    for (const QString& path : {settings, library, autostart, unit}) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(swept(path))) << path.toStdString();
    }
    EXPECT_EQ(FixtureHome::read(swept(library) + QStringLiteral("/books.db")), "db");
    EXPECT_EQ(FixtureHome::read(kept), "kept");
    EXPECT_FALSE(QFileInfo::exists(swept(kept)));
    // The autostart entry is only stopped, under the unit name that systemd derives for
    // writer.desktop; the service file is both stopped and disabled.
    EXPECT_EQ(systemd.calls(), QStringList({"StopUnit app-writer@autostart.service", "StopUnit writer-sync.service",
                                            "DisableUnitFiles writer-sync.service"}));

    const auto back = putBack();
    EXPECT_FALSE(back.failed) << back.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FixtureHome::read(settings), "settings");
    EXPECT_EQ(FixtureHome::read(library + QStringLiteral("/books.db")), "db");
    EXPECT_TRUE(QFileInfo::exists(autostart));
    EXPECT_TRUE(QFileInfo::exists(unit));
    EXPECT_FALSE(QFileInfo::exists(fixture.destination));
    // The record goes together with the folder, so nothing is left that a second put-back could
    // act on.
    EXPECT_FALSE(Jobs::hasRecordedItems(fixture.destination, fixture.locations()));
    // The first three calls belong to the sweep, so mid(3) leaves those of the put-back. The
    // service is enabled again, while the autostart entry causes no call.
    EXPECT_EQ(systemd.calls().mid(3), QStringList({"EnableUnitFiles writer-sync.service", "Reload"}));
}

TEST_F(AppSweepJobsTest, NothingOutsideTheHomeIsMovedAndAnEmptySweepLeavesNoFolder)
{
    const QString outsideFile = fixture.write(fixture.outside + QStringLiteral("/shared.conf"), "shared");
    QDir().mkpath(fixture.home + QStringLiteral("/.config"));
    ASSERT_TRUE(QFile::link(fixture.outside, fixture.home + QStringLiteral("/.config/linked")));
    // By its text this path lies within the home, but the link in the middle leads out of it, so
    // comparing prefixes would not be enough to refuse it.
    const QString throughLink = fixture.home + QStringLiteral("/.config/linked/shared.conf");
    // A path with ".." in it is refused as well, and so is the home folder itself in the list
    // below.
    const QString escaping = fixture.home + QStringLiteral("/../user/.config/x");

    const auto result = sweep({FixtureHome::entry(outsideFile), FixtureHome::entry(throughLink),
                               FixtureHome::entry(escaping), FixtureHome::entry(fixture.home)});
    EXPECT_TRUE(result.failed);
    // One problem for each of the four entries: a refused entry does not keep the job from looking
    // at the next.
    EXPECT_EQ(result.problems.size(), 4);
    EXPECT_TRUE(result.problems.at(1).contains(QStringLiteral("not inside the home folder")));
    EXPECT_EQ(FixtureHome::read(outsideFile), "shared");
    // With nothing moved, no destination folder may be left behind.
    EXPECT_FALSE(QFileInfo::exists(fixture.destination));
}

TEST_F(AppSweepJobsTest, PutBackFollowsOnlyTheSweepsRecordNeverTheFolderContents)
{
    const QString settings = fixture.write(QStringLiteral(".config/writer/settings.conf"), "settings");
    ASSERT_FALSE(sweep({FixtureHome::entry(settings)}).failed);
    // Items that turn up in the sweep folder without having been swept.
    fixture.write(fixture.destination + fixture.outside + QStringLiteral("/planted"), "planted");
    // This one would land inside the home, so a check of the target path alone would let it
    // through; only the record tells that it was never swept.
    fixture.write(fixture.destination + fixture.home + QStringLiteral("/.profile"), "planted");
    fixture.write(fixture.destination + QStringLiteral("/etc/planted"), "planted");

    const auto back = putBack();
    // Unrecorded items are passed over without counting as a failure.
    EXPECT_FALSE(back.failed) << back.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FixtureHome::read(settings), "settings");
    EXPECT_FALSE(QFileInfo::exists(fixture.outside + QStringLiteral("/planted")));
    EXPECT_FALSE(QFileInfo::exists(fixture.home + QStringLiteral("/.profile")));
}

TEST_F(AppSweepJobsTest, AFolderWithoutARecordOrWithAForgedOneGivesNothingBack)
{
    fixture.write(fixture.destination + fixture.home + QStringLiteral("/.profile"), "planted");
    const auto unrecorded = putBack();
    // A missing record is a failure, unlike stray items that lie beside a valid one.
    EXPECT_TRUE(unrecorded.failed);
    EXPECT_FALSE(QFileInfo::exists(fixture.home + QStringLiteral("/.profile")));

    // A record that names a path outside the home, or leads through a link
    // planted in the sweep folder, is not followed either.
    FerloAppSweepRecord record(fixture.locations().recordFolder, fixture.destination);
    // The first path is outside the home. The second is inside it, but its swept copy could be
    // reached only through the link made below.
    record.setItems({{fixture.outside + QStringLiteral("/x"), 0}, {fixture.home + QStringLiteral("/.config/y"), 0}});
    ASSERT_TRUE(record.write(nullptr));
    // Both sources really exist, so the put-back fails because the paths are refused and not
    // because there is nothing to move.
    fixture.write(fixture.destination + fixture.outside + QStringLiteral("/x"), "x");
    const QString elsewhere = fixture.root.path() + QStringLiteral("/elsewhere");
    fixture.write(elsewhere + QStringLiteral("/y"), "y");
    QDir().mkpath(fixture.destination + fixture.home);
    // With this link in place, the stored copy of .config/y resolves to the file y in the other
    // folder.
    QFile::link(elsewhere, fixture.destination + fixture.home + QStringLiteral("/.config"));
    const auto forged = putBack();
    EXPECT_TRUE(forged.failed);
    EXPECT_FALSE(QFileInfo::exists(fixture.outside + QStringLiteral("/x")));
    EXPECT_FALSE(QFileInfo::exists(fixture.home + QStringLiteral("/.config/y")));
    // The file behind the link must also still be where it was, not moved away.
    EXPECT_EQ(FixtureHome::read(elsewhere + QStringLiteral("/y")), "y");
}

TEST_F(AppSweepJobsTest, APackageThatCannotGoBackStaysWholeAndNothingEntersTheExistingOne)
{
    const QString package = fixture.home + QStringLiteral("/Applications/Writer.AppDir");
    fixture.write(package + QStringLiteral("/AppRun"), "old run");
    fixture.write(package + QStringLiteral("/usr/lib/plugin.so"), "plugin");
    const QString unit = fixture.write(QStringLiteral(".config/systemd/user/writer.service"), "[Service]\n");
    ASSERT_FALSE(sweep({FixtureHome::entry(package),
                        FixtureHome::entry(unit, ComVantorel_FerloAppSweepEntry::LaunchdJob)}).failed);
    // The application came back, installed anew.
    fixture.write(package + QStringLiteral("/AppRun"), "new run");

    const auto back = putBack();
    EXPECT_TRUE(back.failed);
    // One problem for the whole package, not one for each file in it: the package is a single
    // item.
    ASSERT_EQ(back.problems.size(), 1);
    EXPECT_TRUE(back.problems.first().endsWith(QStringLiteral("File already exists.")));
    EXPECT_EQ(FixtureHome::read(package + QStringLiteral("/AppRun")), "new run");
    // The old plugin has no counterpart in the new package and would fit in without a clash, so
    // its absence shows that the two are not merged.
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/usr/lib/plugin.so")));
    EXPECT_EQ(FixtureHome::read(swept(package) + QStringLiteral("/usr/lib/plugin.so")), "plugin");
    // The job went back, but is not enabled after a failure.
    EXPECT_TRUE(QFileInfo::exists(unit));
    EXPECT_FALSE(systemd.calls().contains(QStringLiteral("EnableUnitFiles writer.service")));
    // The folder and the record keep what is left, for a later try.
    FerloAppSweepRecord record(fixture.locations().recordFolder, fixture.destination);
    ASSERT_TRUE(record.read(nullptr));
    // The unit went back and has left the record; the package stays in it, so a later try concerns
    // the package alone.
    EXPECT_EQ(record.items(), QList<FerloAppSweepRecord::Item>({{package, 0}}));
}

TEST_F(AppSweepJobsTest, UnknownEntryTypesAreSkipped)
{
    const QString file = fixture.write(QStringLiteral(".config/writer.conf"));
    // No handling exists for type 7, so the entry is neither moved nor reported as a problem.
    const auto result = sweep({FixtureHome::entry(file, 7)});
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(QFileInfo::exists(file));
}

} // namespace
