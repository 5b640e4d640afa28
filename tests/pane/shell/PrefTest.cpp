/*
 * Takes the settings pane through first run, later runs, delayed saving and quitting, and checks
 * what it stores, what it tells the helper and which alerts it opens. A test fills the preference
 * domain first, then makes the pane, loads its main view and selects it. That order matters,
 * because the welcome that loading prepares is shown only at selection. Alerts are found by
 * searching the application's widgets, so one left open by an earlier step would show up in later
 * comparisons. The preference domain is also what carries state from one pane to the next within a
 * test.
 */
#include "tests/pane/shell/PaneFixture.h"
#include "tests/pane/shell/PaneAlerts.h"

#include "pane/shell/AlertHelper.h"

#include <QApplication>
#include <QMessageBox>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;

// The main texts of the alerts now visible, which is where the pane puts their titles. Tests
// compare the result with a list of one title, which also proves that no second alert is open.
QStringList openAlertTitles()
{
    QStringList titles;
    // allWidgets also returns hidden widgets, so a box that was closed but not yet deleted has to
    // be sorted out by its visibility.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->objectName() == ComVantorel_FerloAlertHelper::alertObjectName && box->isVisible())
            titles.append(box->text());
    return titles;
}

// The informative texts of the open alerts.
QStringList openAlertTexts()
{
    QStringList texts;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->objectName() == ComVantorel_FerloAlertHelper::alertObjectName && box->isVisible())
            texts.append(box->informativeText());
    return texts;
}

// Closes message boxes whatever their object name, unlike the two lists above, which accept only
// the pane's alerts. Events that the closing posted are handled before it returns.
void closeAlerts()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            box->done(0);
    QCoreApplication::processEvents();
}

using PrefTest = PaneFixture;

TEST_F(PrefTest, FirstRunWatchesDownloadsShowsStatusItemAndWelcomesOnceShown)
{
    FakeHelper& helper = startHelper();
    Pref& pref = makePref();
    pref.mainViewDidLoad();

    EXPECT_TRUE(domain().boolValue(Pref::showStatusInMenuBarKey));
    // The calls reach the helper through the event loop, so they cannot be checked right after the
    // load.
    ASSERT_TRUE(processUntil([&] { return helper.calls.contains(QStringLiteral("scheduleUpdateCheck 604800")); }));
    // This one is not waited for: it must have arrived by the time the update check was seen.
    EXPECT_TRUE(helper.calls.contains(QStringLiteral("syncStatusBarSetting")));
    ASSERT_EQ(pref.folderList().folders().size(), 1);
    EXPECT_EQ(pref.folderList().folders().first()->path(), downloads());
    EXPECT_EQ(ComVantorel_FerloCommon::sourceFolders().count(), 1);
    EXPECT_TRUE(pref.ruleSet());
    EXPECT_TRUE(pref.isNewVersion());
    EXPECT_TRUE(domain().contains(Pref::lastRunVersionKey));
    EXPECT_FALSE(ComVantorel_FerloCommon::uuid().isEmpty());

    // The welcome waits until the window is shown.
    EXPECT_TRUE(openAlertTitles().isEmpty());
    pref.didSelect();
    EXPECT_EQ(openAlertTitles(), QStringList{QStringLiteral("Welcome to Ferlo")});
    closeAlerts();
}

TEST_F(PrefTest, TheWelcomeOffersTheSampleRulesAndSaysWhetherTheyWereLoaded)
{
    const struct {
        const char* answer;
        bool loads;
        int loaderCalls;
        const char* followUp;
    } cases[] = {
        {"Yes", true, 1, "Rules Loaded"},
        {"Yes", false, 1, "Rules Not Loaded"}, // no sample file: never reported as loaded
        {"No", true, 0, "Rules Not Loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.loads ? " loading" : " failing"));
        // Each round must be a first run again. The round before stored its version, and with that
        // in place no welcome would open.
        domain().removeValue(Pref::lastRunVersionKey);
        Pref& pref = makePref();
        int loaderCalls = 0;
        // The loader refers to this round's case and counter, so it may run only before the round
        // ends.
        pref.setSampleRulesLoader([&] {
            ++loaderCalls;
            return c.loads;
        });
        pref.mainViewDidLoad();
        pref.didSelect();
        ASSERT_EQ(openAlertTitles(), QStringList{QStringLiteral("Welcome to Ferlo")});
        ASSERT_TRUE(answerAlert(QString::fromLatin1(c.answer)));
        EXPECT_EQ(loaderCalls, c.loaderCalls);
        EXPECT_EQ(openAlertTitles(), QStringList{QString::fromLatin1(c.followUp)});
        // The count is needed besides the flag: in the "No" case loads is true, but the loader is
        // never called, so loaderCalls is 0 and the hint is still expected.
        if (!c.loads || loaderCalls == 0) {
            // It sends the user to the menu by the name the folders tab gives it.
            ASSERT_EQ(openAlertTexts().size(), 1);
            EXPECT_TRUE(openAlertTexts().front().contains(QStringLiteral("\"Rule Actions\" menu")))
                << openAlertTexts().front().toStdString();
        }
        // The follow-up has to be gone before the next round, which expects the welcome as the
        // only open alert.
        ASSERT_TRUE(answerAlert(QStringLiteral("OK")));
        EXPECT_TRUE(openAlertTitles().isEmpty());
    }
}

TEST_F(PrefTest, OnAFreshHomeTheFirstRunMakesTheDownloadsFolderAndWatchesIt)
{
    ASSERT_TRUE(QDir(downloads()).removeRecursively());
    Pref& pref = makePref();
    pref.mainViewDidLoad();
    EXPECT_TRUE(QFileInfo(downloads()).isDir());
    ASSERT_EQ(pref.folderList().folders().size(), 1);
    EXPECT_EQ(pref.folderList().folders().first()->path(), downloads());
    EXPECT_EQ(ComVantorel_FerloCommon::sourceFolders().count(), 1);
}

TEST_F(PrefTest, StoredEmptyFolderListStaysEmptyAndLaterRunsDoNotWelcome)
{
    // The list is stored but empty, which is not the same as missing: a first run without a stored
    // list watches the downloads folder.
    domain().setValue(ComVantorel_FerloCommon::sourceDirectoriesKey, platform::Array());
    domain().setValue(Pref::lastRunVersionKey, ComVantorel_FerloCommon::ferloVersion());
    Pref& pref = makePref();
    pref.mainViewDidLoad();
    pref.didSelect();
    EXPECT_TRUE(pref.folderList().folders().isEmpty());
    EXPECT_FALSE(pref.isNewVersion());
    // Asks whether the key exists, not for its value, because a default written as false would
    // also be wrong here.
    EXPECT_FALSE(domain().contains(Pref::showStatusInMenuBarKey));
    EXPECT_TRUE(openAlertTitles().isEmpty());
}

TEST_F(PrefTest, WritesWithinTheDelayShareOneSyncThatKeepsItsInterval)
{
    Pref& pref = makePref();
    EXPECT_TRUE(pref.setPreferenceValue(true, QStringLiteral("AlwaysShowRunPeriodically")));
    EXPECT_EQ(pref.pendingSyncIntervalMs(), Pref::delayedSyncMs);
    // The preference write above already scheduled a sync. Marking rules twice adds their bit once
    // to the mask and leaves the interval at delayedSyncMs.
    pref.dirty(Pref::rulesDirtyBit);
    pref.dirty(Pref::rulesDirtyBit);
    EXPECT_EQ(pref.pendingSyncIntervalMs(), Pref::delayedSyncMs);
    EXPECT_EQ(pref.dirtyMask(), Pref::preferencesDirtyBit | Pref::rulesDirtyBit);

    // Calls the timer's handler directly, so the test does not have to wait out the delay.
    pref.timerSyncSettings();
    EXPECT_EQ(pref.dirtyMask(), 0u);
    EXPECT_FALSE(pref.hasPendingSync());
    EXPECT_TRUE(domain().boolValue(QStringLiteral("AlwaysShowRunPeriodically")));

    // With nothing pending, a rules change picks immediateSyncMs. The longer interval above
    // therefore came from the preference write that scheduled the sync, and rules only joined it.
    pref.dirty(Pref::rulesDirtyBit);
    EXPECT_EQ(pref.pendingSyncIntervalMs(), Pref::immediateSyncMs);
}

TEST_F(PrefTest, FailedRulesFlushTellsTheUserAndIsTriedAgainByTheNextSync)
{
    domain().setValue(Pref::lastRunVersionKey, ComVantorel_FerloCommon::ferloVersion());
    Pref& pref = makePref();
    pref.mainViewDidLoad();
    closeAlerts();
    const ComVantorel_FerloRuleSetPtr set = pref.ruleSet();
    ASSERT_TRUE(set);
    // Writes whatever the load left pending, so that the next sync has only the change made below
    // to save.
    pref.syncSettings();

    // A folder where the rules file goes makes the write fail, even as root.
    const QString rulesFile = ComVantorel_FerloRuleSet::_ruleSetFilePathForFolder(*set->folder());
    // The result is ignored because there may be no file yet. If one stayed behind, mkpath would
    // fail and stop the test.
    QFile::remove(rulesFile);
    ASSERT_TRUE(QDir().mkpath(rulesFile));
    set->setRules(platform::Array{platform::Value(ComVantorel_FerloRule::initWithName(QStringLiteral("Tidy")))});
    set->dirty();
    QStringList alerts;
    QObject::connect(&pref, &Pref::alertShown, [&](const QString& title) { alerts.append(title); });
    pref.syncSettings();
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Could not save rules")});
    EXPECT_EQ(pref.dirtyMask() & Pref::rulesDirtyBit, Pref::rulesDirtyBit);
    closeAlerts();

    // The path is freed but the set is not marked again: the rules bit kept from the failed sync
    // must be enough to make the next one write.
    ASSERT_TRUE(QDir(rulesFile).removeRecursively());
    pref.syncSettings();
    EXPECT_EQ(pref.dirtyMask(), 0u);
    EXPECT_TRUE(QFileInfo(rulesFile).isFile());
}

TEST_F(PrefTest, CallbacksDeferredWhileHiddenRunOnceInOrderOnTheNextSelect)
{
    Pref& pref = makePref();
    QStringList ran;
    pref.performWhenSelected([&] { ran.append(QStringLiteral("first")); });
    pref.performWhenSelected([&] { ran.append(QStringLiteral("second")); });
    EXPECT_TRUE(ran.isEmpty());
    pref.didSelect();
    // The second selection would run both callbacks again if the first had not emptied the queue.
    pref.didUnselect();
    pref.didSelect();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // The pane is selected now, so the callback runs inside the call instead of waiting.
    pref.performWhenSelected([&] { ran.append(QStringLiteral("now")); });
    EXPECT_EQ(ran.last(), QStringLiteral("now"));
}

TEST_F(PrefTest, UnselectAndQuitRememberTheTabAndFolder)
{
    domain().setValue(Pref::lastRunVersionKey, ComVantorel_FerloCommon::ferloVersion());
    {
        Pref& pref = makePref();
        pref.mainViewDidLoad();
        pref.selectTabWithIdentifier(Pref::infoTabIdentifier);
        pref.appWillTerminate();
        EXPECT_EQ(domain().stringValue(Pref::lastSelectedPaneKey), Pref::infoTabIdentifier);
        EXPECT_EQ(domain().stringValue(Pref::lastSelectedFolderIDKey), pref.folderList().currentFolder()->identifier());
    }
    // A new pane can know the tab only from the preference domain, where the first one stored it
    // on quitting.
    Pref& again = makePref();
    again.mainViewDidLoad();
    EXPECT_EQ(again.currentTabIdentifier(), Pref::infoTabIdentifier);
}

} // namespace
} // namespace panetest
