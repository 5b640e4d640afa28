/*
 * Follows the trash settings between the tab's controls, the pane's getters and the preference
 * domain. Switching a control stores a value under its key and marks the trash folder for
 * deployment, while the getters turn stored or absent values into settings. Ages and sizes are
 * stored as archived measurements, which the tests unarchive to compare. Tests of the controls
 * build the main view before they use the tab, and most refresh it so that it shows what is
 * stored. The last test turns to download options, which live in the selected folder's rule set.
 */
#include "tests/pane/shell/PaneFixture.h"

#include "model/engine/TrashSettings.h"
#include "model/files/TrashFolder.h"
#include "pane/shell/TrashTab.h"
#include "pemmet/Measurement.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QCheckBox>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using Keys = ComVantorel_FerloTrashSettings;
using Measurement = ComVantorel_PemmetMeasurement;

// Only the measurement class is allowed to be unarchived. Callers dereference the result at once,
// so the key must hold a measurement archive by then.
std::shared_ptr<Measurement> storedMeasurement(const platform::Value& value)
{
    return platform::KeyedUnarchiver::unarchivedObject(value.toData(), {Measurement::archivedClassName()})
        .as<Measurement>();
}

using TrashSettingsTest = PaneFixture;

TEST_F(TrashSettingsTest, AbsentKeysReadAsTheirDefaultsAndTheMeasurementsAreStored)
{
    Pref& pref = makePref();
    EXPECT_FALSE(pref.doPurgeOldTrashFiles());
    EXPECT_FALSE(pref.doLimitTrashSize());
    EXPECT_FALSE(pref.useSecureDelete());
    EXPECT_FALSE(pref.isAppSweepEnabled());
    EXPECT_FALSE(pref.isMultiuserSweepEnabled());
    EXPECT_EQ(pref.trashOversizeFilePurgeBehavior(), 0);

    // Seven days in seconds, 604800. The archive is read after the getter and has to hold the same
    // amount.
    EXPECT_EQ(pref.maxTrashFileAge()->canonicalValue(), 7 * 86400.0);
    EXPECT_EQ(storedMeasurement(domain().value(Keys::oldFilesMaxAgeKey))->canonicalValue(), 7 * 86400.0);
    // The size comes back as a general value, since it may be a measurement or a plain byte count;
    // here it is a measurement of 1e9 bytes.
    EXPECT_EQ(pref.maxTrashSize().as<Measurement>()->canonicalValue(), 1e9);
    EXPECT_EQ(storedMeasurement(domain().value(Keys::maxSizeKey))->canonicalValue(), 1e9);
}

TEST_F(TrashSettingsTest, AZeroOrUnreadableSizeIsReplacedAndAnOldByteCountKept)
{
    Pref& pref = makePref();
    // One value of each bad kind: a number that makes no sense as a limit, and data that does not
    // unarchive.
    for (const platform::Value& bad : {platform::Value(0), platform::Value(QByteArray("not an archive"))}) {
        domain().setValue(Keys::maxSizeKey, bad);
        EXPECT_EQ(pref.maxTrashSize().as<Measurement>()->canonicalValue(), 1e9);
        // The replacement is written back and not just returned: after the 0, the key has to hold
        // archive data.
        EXPECT_TRUE(domain().value(Keys::maxSizeKey).isData());
    }
    // A plain number other than 0 is a valid limit in bytes and comes back as a number, not as a
    // measurement.
    domain().setValue(Keys::maxSizeKey, 5000000);
    EXPECT_EQ(pref.maxTrashSize().toInteger(), 5000000);
}

TEST_F(TrashSettingsTest, EachControlWritesItsKey)
{
    Pref& pref = makePref();
    pref.mainView();
    ComVantorel_FerloTrashTab& tab = *pref.trashTab();
    tab.refresh();
    EXPECT_FALSE(tab.ageField()->isEnabled());
    EXPECT_FALSE(tab.multiuserCheckbox()->isEnabled());

    tab.ageCheckbox()->click();
    tab.sizeCheckbox()->click();
    tab.appSweepCheckbox()->click();
    // Overwriting cannot promise the data is gone, and the choice says so.
    EXPECT_TRUE(tab.secureDeleteGroup()->button(1)->text().contains(QStringLiteral("best effort")));
    tab.secureDeleteGroup()->button(1)->click();
    // click() does nothing on a disabled button, so the oversize choices have to be enabled by
    // now, after the size limit was switched on above.
    tab.oversizeGroup()->button(1)->click();

    const auto stored = [&](const QString& key) { return domain().value(key); };
    // The boxes and the oversize choice are stored as numbers, the secure delete choice as a
    // boolean.
    EXPECT_EQ(stored(Keys::purgeOldFilesKey), platform::Value(1));
    EXPECT_EQ(stored(Keys::maintainMaxSizeKey), platform::Value(1));
    EXPECT_EQ(stored(Keys::uninstallAppsKey), platform::Value(1));
    EXPECT_EQ(stored(Keys::secureDeleteKey), platform::Value(true));
    EXPECT_EQ(stored(Keys::oversizeFileBehaviorKey), platform::Value(1));
    EXPECT_TRUE(tab.ageField()->isEnabled());
    EXPECT_EQ(tab.oversizeExplanation()->text(), Keys::oversizeExplanation(1, true));
    EXPECT_EQ(pref.pendingDeploymentForFolder(ComVantorel_FerloFolder::trashFolder()), Pref::deployAction);

    // With the sweep off again the age and size limits are still on, so the folder has to stay
    // marked for deployment.
    tab.appSweepCheckbox()->click();
    EXPECT_EQ(pref.pendingDeploymentForFolder(ComVantorel_FerloFolder::trashFolder()), Pref::deployAction);
}

// An accessibility tool's Toggle or the keyboard's switch of a box sends no
// click: the setting must be stored and the dependent controls follow all the same.
TEST_F(TrashSettingsTest, ControlsSwitchedWithoutAClickStoreTheirSettingsToo)
{
    Pref& pref = makePref();
    pref.mainView();
    ComVantorel_FerloTrashTab& tab = *pref.trashTab();
    tab.refresh();

    tab.ageCheckbox()->toggle();
    tab.sizeCheckbox()->setChecked(true);
    tab.appSweepCheckbox()->toggle();
    tab.secureDeleteGroup()->button(1)->toggle();
    // The button's id in the group is the number stored: 2 here, 1 in the test above.
    tab.oversizeGroup()->button(2)->setChecked(true);

    const auto stored = [&](const QString& key) { return domain().value(key); };
    EXPECT_EQ(stored(Keys::purgeOldFilesKey), platform::Value(1));
    EXPECT_EQ(stored(Keys::maintainMaxSizeKey), platform::Value(1));
    EXPECT_EQ(stored(Keys::uninstallAppsKey), platform::Value(1));
    EXPECT_EQ(stored(Keys::secureDeleteKey), platform::Value(true));
    EXPECT_EQ(stored(Keys::oversizeFileBehaviorKey), platform::Value(2));
    EXPECT_TRUE(tab.ageField()->isEnabled());
    EXPECT_TRUE(tab.sizeField()->isEnabled());
    EXPECT_TRUE(tab.oversizeGroup()->button(1)->isEnabled());

    // Switching off stores 0 instead of removing the key, and the age field follows.
    tab.ageCheckbox()->setChecked(false);
    EXPECT_EQ(stored(Keys::purgeOldFilesKey), platform::Value(0));
    EXPECT_FALSE(tab.ageField()->isEnabled());
}

// Other users' support files cannot be found from a per-user uninstall log:
// the box stays off and disabled whatever is stored, says why, and neither
// showing the tab nor the sweep's switch changes the stored choice.
TEST_F(TrashSettingsTest, TheOtherUsersBoxIsOffDisabledAndSaysWhyKeepingTheStoredChoice)
{
    for (const int storedChoice : {0, 1}) {
        domain().setValue(Keys::uninstallLogEnabledKey, storedChoice);
        // The sweep is stored as on, so the other users' box cannot be disabled merely because the
        // sweep is off.
        domain().setValue(Keys::uninstallAppsKey, 1);
        Pref& pref = makePref();
        pref.mainView();
        ComVantorel_FerloTrashTab& tab = *pref.trashTab();
        tab.refresh();
        QCheckBox* box = tab.multiuserCheckbox();
        EXPECT_FALSE(box->isChecked()) << storedChoice;
        EXPECT_FALSE(box->isEnabled()) << storedChoice;
        EXPECT_EQ(tab.multiuserExplanation()->text(), ComVantorel_FerloTrashTab::multiuserUnavailableText());
        // isVisible() would also depend on the parents being shown, which this test does not do;
        // isHidden() asks about the label alone.
        EXPECT_FALSE(tab.multiuserExplanation()->isHidden());
        EXPECT_EQ(box->accessibleDescription(), ComVantorel_FerloTrashTab::multiuserUnavailableText());
        // Two clicks take the sweep off and on again, so both directions are tried against the
        // stored choice.
        tab.appSweepCheckbox()->click();
        tab.appSweepCheckbox()->click();
        box->click();
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(domain().value(Keys::uninstallLogEnabledKey), platform::Value(storedChoice));
    }
}

TEST_F(TrashSettingsTest, ThePercentageTakesFractionsAndDataUnitsWholeAmounts)
{
    Pref& pref = makePref();
    pref.mainView();
    ComVantorel_FerloUnitField& size = *pref.trashTab()->sizeField();
    size.unitPopUp()->setCurrentIndex(2);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice by the
    // user, so the test sends it by hand.
    emit size.unitPopUp()->activated(2);
    size.amountField()->setValue(0.5);
    EXPECT_DOUBLE_EQ(size.measurement()->amount(), 0.5);
    size.amountField()->setValue(2.75);
    size.unitPopUp()->setCurrentIndex(1);
    emit size.unitPopUp()->activated(1);
    // The fraction is cut off and not rounded: 2.75 becomes 2, where rounding would give 3.
    EXPECT_DOUBLE_EQ(size.measurement()->amount(), 2.0);
    pref.updateMaxTrashSize(size.measurement());
    // Index 1 is the unit of 1e9 bytes, so an amount of 2 is stored as 2e9.
    EXPECT_EQ(storedMeasurement(domain().value(Keys::maxSizeKey))->canonicalValue(), 2e9);
}

TEST_F(TrashSettingsTest, DownloadOptionsGoIntoTheSelectedFoldersRuleSet)
{
    Pref& pref = makePref();
    pref.mainViewDidLoad();
    // The rule set is dereferenced below, so the test stops here if loading the view selected no
    // folder with one.
    ASSERT_TRUE(pref.ruleSet());
    EXPECT_FALSE(pref.doPurgeDupes());
    pref.enableDupePurging(true);
    pref.enablePartialDownloadPurging(true);
    EXPECT_TRUE(pref.ruleSet()->options().value(ComVantorel_FerloRuleSet::purgeDupesOption).toBool());
    EXPECT_TRUE(pref.doPurgePartialDownloads());
    EXPECT_EQ(pref.maxPartialDownloadAge()->canonicalValue(), 7 * 86400.0);
    // The folder marked is the selected one, not the trash folder as with the settings above.
    EXPECT_EQ(pref.pendingDeploymentForFolder(pref.folderList().currentFolder()), Pref::deployAction);
}

} // namespace
} // namespace panetest
