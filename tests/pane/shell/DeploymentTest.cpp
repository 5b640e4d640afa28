/*
 * Checks how the settings window decides which watched folders the helper works on, stores their
 * identifiers in the preferences and tells the helper. The fixture stores three folders with
 * different rule sets before a test creates the window object. A test then validates or removes
 * folders, which notes pending actions, and a sync turns these into the stored list and the D-Bus
 * messages. Results are read back from the preference domain and from the fake helper's recorded
 * calls; the latter arrive through the event loop, so tests wait for them.
 */
#include "tests/pane/shell/PaneFixture.h"

#include "model/files/TrashFolder.h"

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using FolderPtr = ComVantorel_FerloFolder::Ptr;

class DeploymentTest : public PaneFixture {
protected:
    // Watched folders "a", "b" and "c"; "a" has an active rule, "c" only the
    // duplicate purge, "b" nothing that needs the helper.
    void SetUp() override
    {
        PaneFixture::SetUp();
        platform::Array list;
        for (const char* name : {"a", "b", "c"}) {
            QDir().mkpath(path(QStringLiteral("home/") + QLatin1String(name)));
            FolderPtr folder = ComVantorel_FerloFolder::folderWithPath(path(QStringLiteral("home/") + QLatin1String(name)));
            // A fatal failure here leaves SetUp at once, and GoogleTest then skips the test body,
            // so the tests can index folders_ without checking its size.
            ASSERT_TRUE(folder);
            folders_.append(folder);
            list.append(folder);
        }
        ASSERT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(list));
        const auto setA = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folders_[0]);
        const auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Tidy"));
        setA->setRules(platform::Array{platform::Value(rule)});
        setA->setRuleActive(rule, true);
        ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folders_[1]);
        ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folders_[2])
            ->setOption(true, ComVantorel_FerloRuleSet::purgeDupesOption);
        ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
        // The stored version equals the current one, so a window made by a test counts as an
        // ordinary start unless loadNewVersion() overwrites the value.
        domain().setValue(Pref::lastRunVersionKey, ComVantorel_FerloCommon::ferloVersion());
    }

    // Reads the stored list instead of asking the window, so a test sees what really reached the
    // preferences, in stored order.
    QStringList deployed() const
    {
        QStringList identifiers;
        for (const platform::Value& item : domain().arrayValue(Pref::deployedFolderIDsKey))
            identifiers.append(item.toString());
        return identifiers;
    }

    QString id(int index) const { return folders_[index]->identifier(); }

    // The window of a new version loaded where "a" was deployed by the last one.
    Pref& loadNewVersion()
    {
        // Both values have to be stored before the window loads, since loading is what compares
        // the versions and picks up the earlier deployments.
        domain().setValue(Pref::lastRunVersionKey, QStringLiteral("0.0.1"));
        domain().setValue(Pref::deployedFolderIDsKey, platform::Array{id(0)});
        Pref& pref = makePref();
        pref.mainViewDidLoad();
        return pref;
    }

    // In the order "a", "b", "c", which the tests rely on when they use the indexes 0, 1 and 2.
    QList<FolderPtr> folders_;
};

TEST_F(DeploymentTest, ValidatingAllDeploysExactlyTheFoldersThatNeedTheHelper)
{
    FakeHelper& helper = startHelper();
    // One identifier belongs to no folder and the other to "b", which has no work, so both must
    // drop out while "a" and "c" come in.
    domain().setValue(Pref::deployedFolderIDsKey, platform::Array{QStringLiteral("gone-1"), id(1)});
    Pref& pref = makePref();
    pref.validateAllDeployments();
    // Validating only schedules a sync; the explicit call below runs it without waiting for the
    // timer.
    EXPECT_EQ(pref.pendingSyncIntervalMs(), Pref::immediateSyncMs);
    pref.syncSettings();

    EXPECT_EQ(deployed(), (QStringList{id(0), id(2)}));
    ASSERT_TRUE(processUntil([&] { return helper.calls.size() >= 2; }));
    // The tickle list is empty because "a" and "c" were not deployed before, which leaves the bare
    // method name and a space.
    EXPECT_EQ(helper.calls, (QStringList{QStringLiteral("syncFolderScheduling"), QStringLiteral("tickleFolders ")}));
}

TEST_F(DeploymentTest, DeployingADeployedFolderTicklesItAndRemovedFoldersDropOut)
{
    FakeHelper& helper = startHelper();
    domain().setValue(Pref::deployedFolderIDsKey, platform::Array{id(0), id(2)});
    Pref& pref = makePref();
    pref.validateDeploymentForFolder(folders_[0]);
    // "c" still has its purge option on, so only the explicit removal can take it off the list.
    pref.removeDeploymentForFolder(folders_[2]);
    EXPECT_EQ(pref.pendingDeploymentForFolder(folders_[2]), Pref::removeAction);
    EXPECT_TRUE(pref.syncWatcherDeployments());

    EXPECT_EQ(deployed(), QStringList{id(0)});
    ASSERT_TRUE(processUntil([&] { return helper.calls.size() >= 2; }));
    // Only "a" was deployed before and stays deployed, so its identifier stands alone in the
    // message.
    EXPECT_EQ(helper.calls.last(), QStringLiteral("tickleFolders ") + id(0));
}

TEST_F(DeploymentTest, TheTrashIsDeployedLastWhileAnyTrashSwitchIsOn)
{
    startHelper();
    Pref& pref = makePref();
    const QString trash = ComVantorel_FerloFolder::trashFolder()->identifier();
    pref.enableAppSweep(true);
    pref.syncSettings();
    EXPECT_EQ(deployed().last(), trash);

    pref.enableTrashSizePurging(true);
    // The second switch goes on before the first goes off, so the sync sees one reason for the
    // trash replaced by another and must keep it listed.
    pref.enableAppSweep(false);
    pref.syncSettings();
    EXPECT_EQ(deployed().last(), trash);

    pref.enableTrashSizePurging(false);
    pref.syncSettings();
    EXPECT_FALSE(deployed().contains(trash));
}

TEST_F(DeploymentTest, ANewVersionRedeploysWithoutTickling)
{
    FakeHelper& helper = startHelper();
    Pref& pref = loadNewVersion();
    ASSERT_TRUE(pref.isNewVersion());
    helper.calls.clear();
    pref.syncAllDeployments();
    // "c" would qualify by its purge option but was not in the stored list, so redeploying for a
    // new version does not add it.
    EXPECT_EQ(deployed(), QStringList{id(0)});
    ASSERT_TRUE(processUntil([&] { return helper.calls.contains(QStringLiteral("tickleFolders ")); }));
}

// A folder switched on while every folder is validated again in the same
// batch (a new version's first session, the window's second pass after it
// opened) stays switched on: the validation must not swallow the request.
TEST_F(DeploymentTest, ANewVersionKeepsAFolderSwitchedOnInTheSameBatchAsValidatingAll)
{
    FakeHelper& helper = startHelper();
    Pref& pref = loadNewVersion();
    ASSERT_TRUE(pref.isNewVersion());
    const auto setB = ComVantorel_FerloRuleSet::ruleSetForFolder(folders_[1]);
    const auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Sort"));
    setB->setRules(platform::Array{platform::Value(rule)});
    setB->setRuleActive(rule, true);
    // The single request comes first, so validating all folders afterwards has the chance to
    // overwrite it.
    pref.validateDeploymentForFolder(folders_[1]);
    pref.validateAllDeployments();
    helper.calls.clear();
    pref.syncSettings();

    // "a" comes from the stored list and "b" from its own request; "c" has neither and stays out.
    EXPECT_EQ(deployed(), (QStringList{id(0), id(1)}));
    ASSERT_TRUE(processUntil([&] { return helper.calls.size() >= 2; }));
    // Newly deployed, so nothing to tickle.
    EXPECT_TRUE(helper.calls.contains(QStringLiteral("tickleFolders "))) << helper.calls.join(QLatin1Char('|')).toStdString();
}

TEST_F(DeploymentTest, WithoutAHelperTheListIsStoredButTheSyncReportsFailure)
{
    Pref& pref = makePref();
    pref.validateDeploymentForFolder(folders_[0]);
    // No helper was started, so the messages have no receiver; the list is stored all the same, as
    // the next check shows.
    EXPECT_FALSE(pref.syncWatcherDeployments());
    EXPECT_EQ(deployed(), QStringList{id(0)});
}

TEST_F(DeploymentTest, ADeploymentThatCouldNotBeStoredIsStoredByTheNextSync)
{
    startHelper();
    Pref& pref = makePref();
    // The folder list is read while the file is sound.
    pref.validateDeploymentForFolder(folders_[1]);
    pref.syncSettings();
    QFile file(domain().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Kept byte for byte, so the file can be repaired later with exactly the settings it had.
    const QByteArray intact = file.readAll();
    file.close();
    // A damaged file refuses every write until it is repaired.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a property list");
    file.close();
    pref.validateDeploymentForFolder(folders_[0]);
    pref.syncSettings();
    // The failed write must leave both the pending action and the dirty bit in place, as they are
    // all the next sync has to go by.
    EXPECT_EQ(pref.pendingDeploymentForFolder(folders_[0]), Pref::deployAction);
    EXPECT_EQ(pref.dirtyMask() & Pref::deploymentsDirtyBit, Pref::deploymentsDirtyBit);

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(intact);
    file.close();
    // The folder is not validated again: the action left over from the failed sync is enough to
    // store it, and the mask then drops to zero.
    pref.syncSettings();
    EXPECT_EQ(deployed(), QStringList{id(0)});
    EXPECT_EQ(pref.dirtyMask(), 0u);
}

TEST_F(DeploymentTest, PausedFoldersAndFoldersWithoutWorkAreNotDeployed)
{
    Pref& pref = makePref();
    EXPECT_TRUE(pref.shouldDeployFolder(folders_[0]));
    EXPECT_FALSE(pref.shouldDeployFolder(folders_[1]));
    EXPECT_TRUE(pref.shouldDeployFolder(folders_[2]));
    // "a" keeps its active rule, so the pause alone turns the answer around.
    folders_[0]->setPaused(true);
    EXPECT_FALSE(pref.shouldDeployFolder(folders_[0]));
}

} // namespace
} // namespace panetest
