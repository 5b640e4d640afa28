// Whole worker runs on the Trash: purge by age, oversize items, the trim to
// the size limit, secure removal, the size limit itself and other users'
// uninstalls. trash-cli's trash-list must see the same Trash before and after.

#include "tests/support/CoreApplication.h"
#include "tests/worker/TrashUpkeepFixture.h"

#include "tests/support/FakeSweeper.h"
#include "tests/support/PrivateBus.h"

#include "model/engine/RuleEngine.h"
#include "model/engine/SoftwareManager.h"
#include "model/engine/Sweeper.h"
#include "platform/system/UserAccount.h"

#include <QCoreApplication>

using platform::Dictionary;
using platform::Value;

namespace {

class TrashUpkeepTest : public TrashUpkeepFixture {
protected:
    // Opens the database file anew, so it shows what the run wrote to disk, not what is in memory.
    // An empty result means that the item has no record or that no database could be opened.
    Dictionary trashRecord(const QString& name) const
    {
        const QString dbPath = ComVantorel_FerloCommon::ferloApplicationSupportPath() + QStringLiteral("/trash-")
                               + ComVantorel_FerloRuleEngine::trashFolderIDForPath(trashFiles)
                               + QStringLiteral(".ferlodb");
        const auto database = ComVantorel_FerloFileDB::initWithPath(trashFiles, dbPath);
        if (!database)
            return {};
        return database->root().value(Keys::contents).toDictionary().value(name).toDictionary();
    }
    // Turns an offset from the test's start into the absolute seconds in which fire times are
    // stored.
    double at(double offset) const { return start.timeIntervalSinceReferenceDate() + offset; }
};

TEST_F(TrashUpkeepTest, ItemsOlderThanTheAgeLimitGoWithTheirInfoFilesAndTheRestGetTheirFireTimes)
{
    // Seconds, so that the limit is the same length of time across a change of daylight saving time.
    setPreference(QStringLiteral("TrashPurgeOldFiles"), true);
    setPreference(QStringLiteral("TrashOldFilesMaxAge"), archived(7 * day, ComVantorel_PemmetUnit::timeUnits().at(0)));
    // The three ages lie around the limit of 7 days: a day past it, 10 seconds past it, and 100
    // seconds short of it.
    trashItem(QStringLiteral("old.txt"), 10, 8 * day);
    trashItem(QStringLiteral("old folder"), 10, 7 * day + 10, true);
    trashItem(QStringLiteral("young.txt"), 10, 7 * day - 100);
    // The directory sizes cache lists folders only, so of the three items just "old folder" has an
    // entry. It must be gone after the purge too.
    ASSERT_EQ(platform::TrashDirectorySizes::read(QFileInfo(trashFiles).path(), nullptr)->size(), 1);
    expectTrashCliAgrees();

    ASSERT_TRUE(runWorker());
    EXPECT_EQ(trashedNames(), QStringList{QStringLiteral("young.txt")});
    EXPECT_FALSE(QFileInfo::exists(infoPath(QStringLiteral("old.txt"))));
    EXPECT_FALSE(QFileInfo::exists(infoPath(QStringLiteral("old folder"))));
    EXPECT_TRUE(platform::TrashDirectorySizes::read(QFileInfo(trashFiles).path(), nullptr)->isEmpty());
    expectTrashCliAgrees();
    // Deleted at start - (7 days - 100 s), so the 7 days are up at start + 100 s.
    EXPECT_EQ(trashRecord(QStringLiteral("young.txt")).value(Keys::predictedProcessTime).toReal(), at(100));
    // The scheduler is asked to come back at that same moment, since young.txt is the one item
    // still waiting.
    EXPECT_EQ(scheduler->metrics->value(QStringLiteral("requestedSchedulingTime")).toDate().timeIntervalSinceReferenceDate(),
              at(100));
    EXPECT_TRUE(trashRecord(QStringLiteral("old.txt")).isEmpty());
}

TEST_F(TrashUpkeepTest, TheHomeTrashTakesOverTheDatabaseEarlierVersionsSharedAcrossItsVolume)
{
    setMaxAgeInDays(7);
    trashItem(QStringLiteral("young.txt"), 10, 100);
    // This first run creates the database under its present name; the steps below turn it into the
    // older layout.
    ASSERT_TRUE(runWorker());
    const QString support = ComVantorel_FerloCommon::ferloApplicationSupportPath() + QStringLiteral("/trash-");
    const QString own = support + ComVantorel_FerloRuleEngine::trashFolderIDForPath(trashFiles) + QStringLiteral(".ferlodb");
    // Earlier versions named every Trash of a volume after its items folder.
    const QString shared = support + ComVantorel_FerloRuleEngine::volumeIdentityForPath(trashFiles)
                           + QStringLiteral("-files.ferlodb");
    // If the two names were equal, the checks on which file exists would prove nothing.
    EXPECT_NE(own, shared);

    // The database as an earlier version left it, with a mark only it holds.
    const auto earlier = ComVantorel_FerloFileDB::initWithPath(trashFiles, own);
    ASSERT_TRUE(earlier);
    const platform::Date mark(start.timeIntervalSinceReferenceDate() - 1234);
    // The nested dictionaries share their storage with the root, so setting a value here changes
    // what writeToFile saves below.
    earlier->root().value(Keys::contents).toDictionary().value(QStringLiteral("young.txt")).toDictionary().setValue(
        Keys::uninstallPromptedDate, mark);
    // The contents are already in memory, so the file can go. The next run then finds the database
    // under the shared name only.
    ASSERT_TRUE(QFile::remove(own));
    ASSERT_TRUE(earlier->writeToFile(shared));

    ASSERT_TRUE(runWorker());
    EXPECT_FALSE(QFileInfo::exists(shared)) << "read once, then replaced";
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_EQ(trashRecord(QStringLiteral("young.txt")).value(Keys::uninstallPromptedDate).toDate(), mark);
}

TEST_F(TrashUpkeepTest, ADeletionDateInTheFutureCountsAsNowSoAClockSetBackDeletesNothingEarlyOrLate)
{
    setPreference(QStringLiteral("TrashPurgeOldFiles"), true);
    setPreference(QStringLiteral("TrashOldFilesMaxAge"), archived(7 * day, ComVantorel_PemmetUnit::timeUnits().at(0)));
    // Trashed while the clock was a month ahead; the clock has been put right since.
    trashItem(QStringLiteral("from the future.txt"), 10, -30 * day);
    trashItem(QStringLiteral("old.txt"), 10, 8 * day);

    ASSERT_TRUE(runWorker());
    EXPECT_EQ(trashedNames(), QStringList{QStringLiteral("from the future.txt")});
    // Kept for the whole age limit from now, not from a month ahead.
    const double fireTime = trashRecord(QStringLiteral("from the future.txt")).value(Keys::predictedProcessTime).toReal();
    EXPECT_GE(fireTime, at(7 * day));
    // The minute of leeway allows for pauses during the run, which move the test clock on.
    EXPECT_LE(fireTime, at(7 * day + 60));
}

// big.bin alone exceeds the limit of 10000 and, with the default oversize behaviour of 0, stays
// although it is the oldest. It doesn't count towards the trim either: the other three make about
// 12000, and removing "a", the oldest of them, leaves 8000, which fits. Were big.bin counted,
// b.bin and c.bin would have to go as well.
TEST_F(TrashUpkeepTest, TheTrimRemovesTheOldestItemsUntilTheTrashFitsAndNeverAnOversizeOne)
{
    setMaxSizeInBytes(10000);
    trashItem(QStringLiteral("big.bin"), 20000, 5 * day);
    trashItem(QStringLiteral("a"), 4000, 3 * day, true);
    trashItem(QStringLiteral("b.bin"), 4000, 2 * day);
    trashItem(QStringLiteral("c.bin"), 4000, 1 * day);
    expectTrashCliAgrees();

    ASSERT_TRUE(runWorker());
    EXPECT_EQ(trashedNames(), (QStringList{QStringLiteral("b.bin"), QStringLiteral("big.bin"), QStringLiteral("c.bin")}));
    EXPECT_FALSE(QFileInfo::exists(infoPath(QStringLiteral("a"))));
    EXPECT_TRUE(platform::TrashDirectorySizes::read(QFileInfo(trashFiles).path(), nullptr)->isEmpty());
    EXPECT_TRUE(trashRecord(QStringLiteral("a")).isEmpty());
    expectTrashCliAgrees();
}

TEST_F(TrashUpkeepTest, OversizeItemsGoThreeHundredSecondsAfterTheyWereTrashed)
{
    // Behaviour 1 has items that are larger than the limit removed, where the default of 0 keeps
    // them.
    setMaxSizeInBytes(1000, 1);
    trashItem(QStringLiteral("huge.bin"), 5000, 400);
    trashItem(QStringLiteral("fresh.bin"), 5000, 100);
    trashItem(QStringLiteral("small.bin"), 10, 400);

    ASSERT_TRUE(runWorker());
    EXPECT_EQ(trashedNames(), (QStringList{QStringLiteral("fresh.bin"), QStringLiteral("small.bin")}));
    // Trashed at start - 100 s, so its 300 seconds end at start + 200 s.
    EXPECT_EQ(trashRecord(QStringLiteral("fresh.bin")).value(Keys::predictedProcessTime).toReal(), at(200));
    expectTrashCliAgrees();
}

TEST_F(TrashUpkeepTest, SecureRemovalOverwritesAndRemovesTheItemWithItsInfoFile)
{
    setPreference(QStringLiteral("TrashSecureDelete"), true);
    setPreference(QStringLiteral("TrashPurgeOldFiles"), true);
    setPreference(QStringLiteral("TrashOldFilesMaxAge"), archived(1, ComVantorel_PemmetUnit::timeUnits().at(3)));
    const QString trashed = trashItem(QStringLiteral("secret.txt"), 100, 2 * day);
    // A second name of the same data: overwriting would destroy it, so only this name goes.
    const QString other = work + QStringLiteral("/other name.txt");
    // A hard link shares the data with the trashed name, so any overwriting would show when the
    // file is read through this name.
    ASSERT_EQ(::link(QFile::encodeName(trashed).constData(), QFile::encodeName(other).constData()), 0);

    ASSERT_TRUE(runWorker());
    EXPECT_TRUE(trashedNames().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(infoPath(QStringLiteral("secret.txt"))));
    EXPECT_EQ(readAll(other), QByteArray(100, 'x'));
}

TEST_F(TrashUpkeepTest, RecordsChangedByFailedTrimRemovalsAreWrittenEvenWhenTheUninstallLogFindsNothing)
{
    // Each item fits the limit by itself, but together they make 1200, so the trim has to remove
    // something.
    setMaxSizeInBytes(1000);
    setPreference(QStringLiteral("TrashUninstallApps"), true);
    setPreference(QStringLiteral("UninstallLogEnabled"), true);
    trashItem(QStringLiteral("p.bin"), 600, 2 * day);
    trashItem(QStringLiteral("q.bin"), 600, 1 * day);
    // An info file that cannot be removed makes each removal fail.
    for (const QString& name : {QStringLiteral("p.bin"), QStringLiteral("q.bin")}) {
        // A folder with something in it takes the info file's place, because it can't be removed
        // the way a file is. Both items get one, so the trim can't succeed with q.bin after
        // failing with p.bin.
        ASSERT_TRUE(QFile::remove(infoPath(name)));
        ASSERT_TRUE(QDir().mkpath(infoPath(name) + QStringLiteral("/x")));
    }

    ASSERT_TRUE(runWorker());
    const Dictionary record = trashRecord(QStringLiteral("p.bin"));
    // trashRecord reads from disk, so the error of the failed removal and the prompt date must
    // both have been written, although no uninstall was logged.
    EXPECT_TRUE(record.value(Keys::lastErrorMessage).isString()) << Value(record).description().toStdString();
    EXPECT_TRUE(record.contains(Keys::uninstallPromptedDate));
}

TEST_F(TrashUpkeepTest, TheSizeLimitIsBytesForByteUnitsAndAShareOfTheVolumeForAPercentage)
{
    const auto& binary = ComVantorel_PemmetUnit::binaryDataCapacityUnits();
    const auto percent = ComVantorel_FerloCommon::diskPercentageUnit();
    struct Case {
        Value stored;
        std::optional<quint64> limit; // none: a share of the volume
    };
    // Byte units count in thousands (10 x 1000) and binary units in 1024s (2 x 1024), while a
    // plain number is taken as bytes. Both 100 and 0 percent mean no limit, given as the largest
    // quint64. What 50 percent comes to depends on the disk, so that case is only checked to lie
    // between the two extremes.
    const std::vector<Case> cases = {
        {archived(10, ComVantorel_PemmetUnit::dataCapacityUnits().at(1)), 10000},
        // Older settings in 1024-based units are byte counts too, not a percentage.
        {archived(2, binary.at(1)), 2048},
        {Value(5000), 5000},
        {archived(100, percent), ~quint64(0)},
        {archived(0, percent), ~quint64(0)},
        {archived(50, percent), std::nullopt},
    };
    for (const Case& c : cases) {
        setPreference(QStringLiteral("TrashMaxSize"), c.stored);
        // Clears what the process keeps between runs, as runWorker does, so that one case can't
        // affect the next.
        ComVantorel_FerloFolder::resetProcessState();
        // The run is set up but never started, so only the limit is computed and the Trash stays
        // as it is.
        ComVantorel_FerloWorkerRun run(folder->identifier(), false, scheduler, std::make_shared<RecordingSleeper>(clock));
        ASSERT_TRUE(run.setUpWorker());
        run.computeTrashSizeLimit(trashFiles);
        if (c.limit) {
            EXPECT_EQ(run.trashSizeLimit(), *c.limit) << c.stored.description().toStdString();
        } else {
            EXPECT_GT(run.trashSizeLimit(), 0u);
            EXPECT_LT(run.trashSizeLimit(), ~quint64(0));
        }
    }
}

} // namespace

namespace {

// Applications that other users uninstalled, as the uninstall log tells.
class UninstallLogRunTest : public TrashUpkeepFixture {
protected:
    static void SetUpTestSuite()
    {
        // Qt's event delivery needs an application object, which must exist before the first test
        // uses the bus.
        ferlotest::ensureCoreApplication("test_worker");
    }
    void TearDown() override
    {
        // The connection is shared by the whole process, while the private bus ends with the test
        // body. It is dropped here so that it is also reset when an assertion ends the test early.
        ComVantorel_FerloCommon::setBusConnection(std::nullopt);
        TrashUpkeepFixture::TearDown();
    }
};

TEST_F(UninstallLogRunTest, TwoUninstallsOfOneApplicationMakeTwoFoldersButOnlyTheLaterIsOffered)
{
    ferlotest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    ferlotest::FakeSweeper sweeper(bus.connect());
    ASSERT_TRUE(sweeper.publish()) << sweeper.errorString().toStdString();
    // The worker gets a connection of its own, so its offer travels over the bus to the fake
    // sweeper.
    ComVantorel_FerloCommon::setBusConnection(bus.connect());

    const QString application = dataHome + QStringLiteral("/applications/org.acme.Writer.desktop");
    ASSERT_TRUE(writeFile(application, "[Desktop Entry]\nType=Application\nName=Writer\nExec=acme-writer\n"));
    const QString settings = base + QStringLiteral("/config/org.acme.Writer");
    ASSERT_TRUE(writeFile(settings + QStringLiteral("/settings.conf"), "x"));
    auto& manager = ComVantorel_FerloSoftwareManager::sharedInstance();
    std::optional<Dictionary> entry;
    // The log entry has to be made while the desktop file still exists, hence before its removal
    // below.
    manager.associatedFilesForSoftwareAtPath(application, &entry);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(QFile::remove(application)); // uninstalled machine-wide
    platform::Array entries;
    for (const QString& user : {QStringLiteral("ann"), QStringLiteral("bob"), platform::UserAccount::userName()}) {
        // A plain copy would share its storage, and all three entries would end up with the last
        // user's name.
        Dictionary copy = entry->deepCopy();
        copy.setValue(QStringLiteral("User"), user);
        entries.append(copy);
    }
    // The order in the log matters: bob's entry comes after ann's, which makes his the later
    // uninstall. The current user's own entry gets no folder.
    ASSERT_TRUE(manager.appendUninstallLogEntries(entries));
    setPreference(QStringLiteral("TrashUninstallApps"), true);
    setPreference(QStringLiteral("UninstallLogEnabled"), true);

    ASSERT_TRUE(runWorker());
    // The call arrives through the event loop, so it may not be there yet when the run returns.
    ASSERT_TRUE(sweeper.waitForCalls(1));
    // Both folders want the same name, so the second one gets " 2" added.
    EXPECT_EQ(trashedNames(), (QStringList{QStringLiteral("Writer Support Files"), QStringLiteral("Writer Support Files 2")}));
    ASSERT_EQ(sweeper.uninstallCalls.size(), 1);
    platform::Error error;
    const auto offer = ComVantorel_FerloSweeper::decodeUninstall(sweeper.uninstallCalls.at(0), &error);
    ASSERT_TRUE(offer) << error.toString().toStdString();
    EXPECT_EQ(offer->user, QStringLiteral("bob"));
    EXPECT_EQ(offer->directory, trashFiles + QStringLiteral("/Writer Support Files 2"));
    ASSERT_EQ(offer->entries.size(), 1);
    // The entry names the place the settings came from, not their place in the Trash.
    EXPECT_EQ(offer->entries.at(0)->path(), settings);
    EXPECT_TRUE(QFileInfo::exists(infoPath(QStringLiteral("Writer Support Files 2"))));
}

} // namespace
