/*
 * Loads the settings pane over settings as an older Ferlo or an older system left them, and checks
 * what the load converts, drops or asks the helper for. The stored versions decide which of this
 * happens, so each test writes them and the sizes first and then builds a pane and loads it. The
 * load changes the settings, while the alert about sizes waits until the pane is selected. A load
 * also replaces the stored system version, so a test that wants a second conversion has to store
 * the old one again.
 */
#include "tests/pane/shell/PaneAlerts.h"
#include "tests/pane/shell/PaneFixture.h"

#include "model/engine/TrashSettings.h"
#include "model/rules/Rule.h"
#include "pemmet/FileAlias.h"
#include "pemmet/Measurement.h"
#include "pemmet/SystemVersion.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/Expression.h"

#include <QApplication>
#include <QMessageBox>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using Keys = ComVantorel_FerloTrashSettings;
using Cmp = platform::ComparisonPredicate;
using Measurement = ComVantorel_PemmetMeasurement;
using Unit = ComVantorel_PemmetUnit;

constexpr qint64 mebibyte = qint64(1) << 20;

class UpgradeTest : public PaneFixture {
protected:
    // Alerts that a load or a selection left open are closed before the fixture's own teardown
    // runs.
    void TearDown() override
    {
        closeAlerts();
        PaneFixture::TearDown();
    }

    // Loads the pane as an upgrade from an older Ferlo, recording its alerts.
    Pref& loadUpgrade(const platform::Value& lastRunOSVersion)
    {
        // A last run of 3.0 makes the load an upgrade, yet is recent enough that the settings
        // retired after the first major version are not dropped.
        domain().setValue(Pref::lastRunVersionKey, QStringLiteral("3.0"));
        // A null value stands for an account that never stored a system version, so the key is
        // removed and not written.
        if (lastRunOSVersion.isNull())
            domain().removeValue(Pref::lastRunOSVersionKey);
        else
            domain().setValue(Pref::lastRunOSVersionKey, lastRunOSVersion);
        // Titles of an earlier load are forgotten, so a count in a test speaks of this load alone.
        alerts_.clear();
        Pref& pref = makePref();
        // The connection is made before the load, so that an alert shown during it would be
        // recorded too.
        QObject::connect(&pref, &Pref::alertShown, [this](const QString& title, const QString&) { alerts_.append(title); });
        pref.mainViewDidLoad();
        return pref;
    }

    // The Downloads folder with one rule whose condition is "size > `bytes`".
    ComVantorel_FerloRuleSetPtr watchDownloadsWithSizeRule(qint64 bytes)
    {
        const auto folder = ComVantorel_FerloFolder::folderWithPath(downloads());
        EXPECT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(platform::Array{platform::Value(folder)}));
        auto set = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
        // With 0 bytes the folder gets a rule set without rules, for tests that need no size
        // condition.
        if (bytes > 0) {
            auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Large files"));
            const platform::PredicatePtr size = Cmp::make(
                platform::Expression::expressionForKeyPath(QStringLiteral("sizeObject")),
                platform::Expression::expressionForConstantValue(platform::Value(bytes)), Cmp::Direct, Cmp::GreaterThan, 0);
            rule->setCriteria(platform::Array{platform::Value(std::static_pointer_cast<platform::Object>(size))});
            set->rules().append(platform::Value(std::static_pointer_cast<platform::Object>(rule)));
        }
        // The sets are flushed before a caller loads the pane, so that the upgrade meets rules
        // that were there beforehand.
        EXPECT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
        return set;
    }

    // Reads the right side of the first condition of the first rule, so the set needs at least one
    // of each. A condition that is no comparison gives a null value, which fails the caller's
    // check.
    static platform::Value sizeInRule(const ComVantorel_FerloRuleSetPtr& set)
    {
        const auto condition = std::dynamic_pointer_cast<Cmp>(set->ruleList().at(0)->criteriaList().at(0));
        return condition ? condition->rightExpression()->constantValue() : platform::Value();
    }

    // Reads back what storeTrashMaxSize writes, an archived measurement. Callers check the result
    // for null before using it, and a limit stored as a plain byte count is read from the domain
    // directly.
    std::shared_ptr<Measurement> storedTrashMaxSize() const
    {
        const platform::Value stored = domain().value(Keys::maxSizeKey);
        return platform::KeyedUnarchiver::unarchivedObject(stored.toData(), {Measurement::archivedClassName()})
            .as<Measurement>();
    }

    void storeTrashMaxSize(double amount, const std::shared_ptr<Unit>& unit)
    {
        domain().setValue(Keys::maxSizeKey,
                          platform::KeyedArchiver::archivedData(platform::Value(std::make_shared<Measurement>(amount, unit))));
    }

    QStringList alerts_;
};

const QString sizesAlertTitle = QStringLiteral("Update concerning file and disk sizes");

TEST_F(UpgradeTest, AnOlderSystemVersionAsksForOneBackgroundCheckASecondLater)
{
    const QString running = ComVantorel_PemmetSystemVersion::runningVersion();
    if (running.isEmpty())
        GTEST_SKIP() << "this system's os-release names no version";
    FakeHelper& helper = startHelper();
    struct Case {
        platform::Value stored;
        bool checks;
        // Equal versions are left as they are; everything else becomes the running one.
        bool kept;
    };
    // Versions are compared by their parts: if the running one is 12, then 12.0 is equal and stays
    // as stored, while 12.1 is newer and is replaced without a check. Only the older 0.9 asks for
    // one. A missing version and a plain number cannot be compared, so they are just replaced.
    const Case cases[] = {
        {platform::Value(running), false, true},
        {platform::Value(running + QStringLiteral(".0")), false, true},
        {platform::Value(QStringLiteral("0.9")), true, false},
        {platform::Value(running + QStringLiteral(".1")), false, false},
        {platform::Value(QStringLiteral("999")), false, false},
        {platform::Value(), false, false},
        {platform::Value(4000), false, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.stored.isString() ? testCase.stored.toString().toStdString() : "not a string");
        Pref& pref = loadUpgrade(testCase.stored);
        QTimer* timer = pref.osUpdateCheckTimer();
        // There may be no timer at all when no check is due, hence the test for null first.
        EXPECT_EQ(timer && timer->isActive(), testCase.checks);
        EXPECT_EQ(domain().value(Pref::lastRunOSVersionKey), testCase.kept ? testCase.stored : platform::Value(running));
        if (!testCase.checks)
            continue;
        EXPECT_EQ(timer->interval(), Pref::osUpdateCheckDelayMs);
        EXPECT_TRUE(timer->isSingleShot());
        // The interval has been checked, so the timer is restarted with 0 and fires on the next
        // pass of the event loop, sparing the test the real delay.
        timer->start(0);
        ASSERT_TRUE(processUntil([&] { return helper.calls.contains(QStringLiteral("checkForUpdatesInBackground")); }));
        EXPECT_EQ(helper.calls.count(QStringLiteral("checkForUpdatesInBackground")), 1);
    }
    // The helper is shared by all cases and its calls add up, so a count of 1 here shows that the
    // cases after 0.9 asked for nothing.
    EXPECT_EQ(helper.calls.count(QStringLiteral("checkForUpdatesInBackground")), 1);
}

TEST_F(UpgradeTest, SizesOfABinaryCountingSystemMoveToSIUnitsWithAnAlertOnceShown)
{
    // 1 TiB becomes 10^12 bytes, which is still a whole number of KiB: a
    // second move would shrink it again.
    const auto set = watchDownloadsWithSizeRule(qint64(1) << 40);
    // 2 GiB, or 2147483648 bytes, stored as a bare number and expected to become 2 GB, or
    // 2000000000.
    domain().setValue(Keys::maxSizeKey, qint64(2) << 30);
    // 4191 still counts as a binary-counting system; a test below shows that 4192 no longer does.
    Pref& pref = loadUpgrade(platform::Value(4191));

    // The rule held 1099511627776 bytes. The new value is 976562500 times 1024, so its size alone
    // would not tell that it has already been moved.
    const platform::Value tera(qint64(1000000000000));
    EXPECT_EQ(sizeInRule(ComVantorel_FerloRuleSet::ruleSetForFolder(set->folder())), tera);
    // A plain byte count of older versions stays a plain byte count.
    EXPECT_EQ(domain().value(Keys::maxSizeKey), platform::Value(qint64(2000000000)));
    EXPECT_FALSE(alerts_.contains(sizesAlertTitle));
    pref.didSelect();
    EXPECT_EQ(alerts_.count(sizesAlertTitle), 1);

    // The stored system version is no number now: the next load moves nothing.
    EXPECT_FALSE(domain().value(Pref::lastRunOSVersionKey).isNumber());
    // A second load must find the sizes settled, because the first one replaced the number by a
    // version string.
    makePref().mainViewDidLoad();
    EXPECT_EQ(sizeInRule(ComVantorel_FerloRuleSet::ruleSetForFolder(set->folder())), tera);
    EXPECT_EQ(domain().value(Keys::maxSizeKey), platform::Value(qint64(2000000000)));
}

TEST_F(UpgradeTest, ATrashLimitInBinaryUnitsMovesToSIUnitsAndAShareOfTheDiskStays)
{
    watchDownloadsWithSizeRule(0);
    domain().setValue(Keys::maintainMaxSizeKey, 1);
    // Index 3 is the giga step: 3 GiB are 3221225472 bytes, and the move keeps the amount 3 but
    // changes the unit, giving 3000000000.
    storeTrashMaxSize(3, Unit::binaryDataCapacityUnits().at(3));
    Pref& pref = loadUpgrade(platform::Value(4100));
    std::shared_ptr<Measurement> stored = storedTrashMaxSize();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->unit()->dimension(), Unit::siDataCapacityDimension);
    EXPECT_EQ(stored->canonicalValue(), std::optional<double>(3e9));
    // The field of the Trash tab has to show the converted limit and not the one stored before the
    // load.
    EXPECT_EQ(pref.trashTab()->sizeField()->measurement()->canonicalValue(), std::optional<double>(3e9));
    pref.didSelect();
    EXPECT_EQ(alerts_.count(sizesAlertTitle), 1);

    // 50 % of the disk is no byte count: converting it would wipe the limit.
    storeTrashMaxSize(50, ComVantorel_FerloCommon::diskPercentageUnit());
    // The first load left a version string behind, so the old number is stored again; otherwise
    // the percentage would stay merely because no move was tried.
    loadUpgrade(platform::Value(4100));
    stored = storedTrashMaxSize();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->amount(), 50);
    EXPECT_EQ(stored->unit()->dimension(), ComVantorel_FerloCommon::diskPercentageUnit()->dimension());
}

TEST_F(UpgradeTest, NothingMovesWithoutSizesOrAfterABinaryCountingSystem)
{
    // 5 MiB are 5242880 bytes. The same set serves all cases, so a move made wrongly in one of
    // them would show at once.
    const auto set = watchDownloadsWithSizeRule(5 * mebibyte);
    struct Case {
        const char* name;
        bool upgrade;
        platform::Value lastRunOSVersion;
    };
    // Each case lacks one condition for a move: the first has an old enough system but no earlier
    // Ferlo, the second a system number just past the limit, the third no number at all.
    const Case cases[] = {
        {"first run", false, platform::Value(4000)},
        {"a later system", true, platform::Value(4192)},
        {"a version string", true, platform::Value(QStringLiteral("10.5"))},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (!testCase.upgrade) {
            // loadUpgrade would store a last Ferlo version, so the first run is set up by hand
            // without one.
            domain().removeValue(Pref::lastRunVersionKey);
            domain().setValue(Pref::lastRunOSVersionKey, testCase.lastRunOSVersion);
            alerts_.clear();
            makePref().mainViewDidLoad();
        } else {
            loadUpgrade(testCase.lastRunOSVersion);
        }
        pref_->didSelect();
        EXPECT_EQ(sizeInRule(ComVantorel_FerloRuleSet::ruleSetForFolder(set->folder())), platform::Value(5 * mebibyte));
        EXPECT_FALSE(alerts_.contains(sizesAlertTitle));
    }

    // No size rule and no Trash limit: no alert, no change.
    ComVantorel_FerloRuleSet::ruleSetForFolder(set->folder())->rules().clear();
    // This limit of 1 GB is already in SI units, so even the system number 4000, which would move
    // binary sizes, leaves it at 1000000000.
    storeTrashMaxSize(1, Unit::dataCapacityUnits().at(3));
    loadUpgrade(platform::Value(4000));
    pref_->didSelect();
    EXPECT_FALSE(alerts_.contains(sizesAlertTitle));
    EXPECT_EQ(storedTrashMaxSize()->canonicalValue(), std::optional<double>(1e9));
}

} // namespace
} // namespace panetest

namespace panetest {
namespace {

TEST_F(UpgradeTest, SettingsOfTheFirstMajorVersionAreDroppedAndAliasesRegeneratedOnlyDuringTheLoad)
{
    const QStringList retired{QStringLiteral("DestinationDirectories"), QStringLiteral("LastUpdateCheckDate"),
                              QStringLiteral("LastUpdateVersion")};
    struct Case {
        const char* lastRun;
        bool dropped;
    };
    // The boundary lies at 2.0, which keeps its settings; 1.9.2 and 0.8 come before it and lose
    // them.
    const Case cases[] = {{"1.9.2", true}, {"0.8", true}, {"2.0", false}, {"3.2", false}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.lastRun);
        for (const QString& key : retired)
            domain().setValue(key, QStringLiteral("old"));
        domain().setValue(Pref::lastRunVersionKey, QString::fromLatin1(testCase.lastRun));
        makePref().mainViewDidLoad();
        for (const QString& key : retired)
            EXPECT_EQ(domain().contains(key), !testCase.dropped) << key.toStdString();
        // The mode is shared by the whole program and not held by one pane, so it must be off
        // again when the load returns, whether or not settings were dropped.
        EXPECT_FALSE(ComVantorel_PemmetFileAlias::regenerateBookmarksMode());
    }
}

} // namespace
} // namespace panetest
