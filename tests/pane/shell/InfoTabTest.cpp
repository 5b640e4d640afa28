/*
 * Tests the info tab's live side: run state, update checks, the status bar switch and the debug
 * options. User actions go from the tab's controls to the fake helper over a private bus, and
 * answers come back through the event loop, so tests wait with processUntil(). Announcements the
 * fake does not send are put on the bus by the tests, or their handlers are called directly.
 * Settings are checked in the preference domain, and a second domain object on the same file plays
 * another program that changes them.
 */
#include "tests/pane/shell/PaneAlerts.h"
#include "tests/pane/shell/PaneFixture.h"

#include "model/engine/Helper.h"
#include "helper/upkeep/FerloUpdateChecker.h"
#include "pane/shell/DebugOptionsController.h"
#include "pane/shell/InfoTab.h"
#include "platform/ipc/DBusNotificationRelay.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QSystemTrayIcon>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using Info = ComVantorel_FerloInfoTab;

class InfoTabTest : public PaneFixture {
protected:
    // Uses the window a test has already made, or makes one; the main view is requested before the
    // tab is dereferenced.
    Info& tab()
    {
        Pref& pref = pref_ ? *pref_ : makePref();
        pref.mainView();
        return *pref.infoTab();
    }
};

TEST_F(InfoTabTest, TheRunStateFollowsTheHelper)
{
    FakeHelper& helper = startHelper();
    Info& info = tab();
    info.initializeRunStatusUI();
    // The question is still under way, so the button stays disabled until the answer comes and
    // cannot toggle an unknown state.
    EXPECT_FALSE(info.runButton()->isEnabled());
    ASSERT_TRUE(processUntil([&] { return info.runButton()->isEnabled(); }));
    EXPECT_EQ(info.runStateText(), QStringLiteral("Ferlo is running"));
    EXPECT_EQ(info.runButton()->text(), QStringLiteral("Stop Ferlo"));

    // The fake flips its state and answers false, which the tab shows as stopped.
    info.runButton()->click();
    ASSERT_TRUE(processUntil([&] { return info.runButton()->isEnabled(); }));
    EXPECT_FALSE(helper.running);
    EXPECT_EQ(info.runStateText(), QStringLiteral("Ferlo is stopped"));
    EXPECT_EQ(info.runButton()->text(), QStringLiteral("Start Ferlo"));

    // The fake still counts as stopped here, so the new text comes from the argument and not from
    // another question.
    info.runStatusChanged(true);
    EXPECT_EQ(info.runStateText(), QStringLiteral("Ferlo is running"));
}

TEST_F(InfoTabTest, AnUnreachableHelperShowsAsNotRunning)
{
    Info& info = tab();
    info.initializeRunStatusUI();
    // With no helper on the bus the result is there at once, without running the event loop, and
    // it reads "not running" instead of "stopped".
    EXPECT_EQ(info.runStateText(), QStringLiteral("Ferlo is not running"));
    EXPECT_EQ(info.runButton()->text(), QStringLiteral("Start Ferlo"));
}

TEST_F(InfoTabTest, UpdateIntervalsFollowTheStoredChoice)
{
    FakeHelper& helper = startHelper();
    Info& info = tab();
    info.refresh();
    EXPECT_EQ(info.frequencyPopUp()->currentData().toInt(), 2);
    info.syncUpdateFrequency();
    info.updateUpdateCheckFrequency(3);
    info.updateUpdateCheckFrequency(0);
    // Filtered, because other messages may be recorded too; only the three schedule requests
    // count.
    ASSERT_TRUE(processUntil([&] { return helper.calls.filter(QStringLiteral("scheduleUpdateCheck")).size() == 3; }));
    // The first comes from the choice 2 shown above: 604800 seconds is 7 × 86400, one week. The
    // last comes from choice 0, which sends 0.
    EXPECT_EQ(helper.calls.filter(QStringLiteral("scheduleUpdateCheck")),
              (QStringList{QStringLiteral("scheduleUpdateCheck 604800"), QStringLiteral("scheduleUpdateCheck 18144000"),
                           QStringLiteral("scheduleUpdateCheck 0")}));
    EXPECT_EQ(domain().integerValue(Pref::updateCheckFrequencyKey), 0);
}

TEST_F(InfoTabTest, TheCheckButtonComesBackWhenTheCheckEndsOrNoAnswerComes)
{
    startHelper();
    Info& info = tab();
    info.checkNowButton()->click();
    EXPECT_FALSE(info.checkNowButton()->isEnabled());
    EXPECT_TRUE(info.updateCheckTimer()->isActive());
    EXPECT_EQ(info.updateCheckTimer()->interval(), Info::updateCheckTimeoutMs);
    // The first way back: the end of the check is reported while the timer is still running.
    info.updateCheckCompleted();
    EXPECT_TRUE(info.checkNowButton()->isEnabled());

    info.checkNowButton()->click();
    // The second way back: restarting the timer with 0 lets the timeout happen on the next pass of
    // the event loop instead of after the full wait.
    info.updateCheckTimer()->start(0);
    ASSERT_TRUE(processUntil([&] { return info.checkNowButton()->isEnabled(); }));
}

// A check the helper could not make (no update feed in this copy, or an
// unreadable one) is told to the user who asked, with the helper's reason.
TEST_F(InfoTabTest, ACheckThatCouldNotBeMadeIsToldToTheUserWhoAsked)
{
    startHelper();
    Info& info = tab();
    info.initializeRunStatusUI();
    // A separate connection, so the signal crosses the bus as one from another process would.
    QDBusConnection helperSide = bus_.connect();
    // Sends the end of a check with a failure reason. The arguments must stay in this order, the
    // object first and then the map that holds the reason. A failed ASSERT leaves only this
    // lambda, not the test.
    const auto announceEnd = [&helperSide](const QString& failure) {
        using Announcements = ComVantorel_FerloHelper::Announcements;
        QDBusMessage signal = QDBusMessage::createSignal(ComVantorel_FerloCommon::helperObjectPath,
                                                         Announcements::interface,
                                                         Announcements::interactiveUpdateCheckCompleted);
        signal << Announcements::object << QVariantMap{{Announcements::updateCheckFailureKey, failure}};
        ASSERT_TRUE(helperSide.send(signal));
    };
    QStringList shown;
    QObject::connect(pref_.get(), &Pref::alertShown, &info, [&shown](const QString& title, const QString& text) {
        shown << title + QStringLiteral(": ") + text;
    });

    // Another window's check: not this tab's to tell. Heard on the pane's
    // own connection, it has reached the tab too.
    QObject listener;
    int heard = 0;
    platform::DBusNotificationRelay::listen(
        ComVantorel_FerloCommon::busConnection(), ComVantorel_FerloCommon::helperObjectPath,
        ComVantorel_FerloHelper::Announcements::interface,
        ComVantorel_FerloHelper::Announcements::interactiveUpdateCheckCompleted, &listener, [&heard] { ++heard; });
    announceEnd(QStringLiteral("Asked elsewhere."));
    ASSERT_TRUE(processUntil([&heard] { return heard == 1; }));
    // One more pass handles events still queued, so the checks for "no alert" do not simply come
    // too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_TRUE(shown.isEmpty());

    // The helper's own words when its bundle names no feed.
    const QString noFeed = FerloUpdateChecker::noFeedReason();
    // The click is what makes the next announcement this tab's own; the earlier one came without
    // it and was ignored.
    info.checkNowButton()->click();
    announceEnd(noFeed);
    ASSERT_TRUE(processUntil([] { return openAlert() != nullptr; }));
    EXPECT_EQ(openAlert()->text(), QStringLiteral("Could not check for updates"));
    EXPECT_EQ(openAlert()->informativeText(), noFeed);
    // Exactly one entry, so the other window's failure was not reported late either.
    EXPECT_EQ(shown, QStringList{QStringLiteral("Could not check for updates: ") + noFeed});
    savePaneScreen(openAlert(), QStringLiteral("update-check-without-feed"));
    EXPECT_TRUE(info.checkNowButton()->isEnabled());
    // A timer left running would outlive the check it was started for.
    EXPECT_FALSE(info.updateCheckTimer()->isActive());
    EXPECT_TRUE(answerAlert(QStringLiteral("OK")));
}

TEST_F(InfoTabTest, TheStatusBarSwitchIsStoredAndAnnounced)
{
    FakeHelper& helper = startHelper();
    Info& info = tab();
    info.statusBarCheckbox()->click();
    // Stored by the time the click returns; only the message to the helper needs the event loop.
    EXPECT_TRUE(domain().boolValue(Pref::showStatusInMenuBarKey));
    ASSERT_TRUE(processUntil([&] { return helper.calls.contains(QStringLiteral("syncStatusBarSetting")); }));
    // A switch without a click (an accessibility tool's Toggle) is stored too.
    info.statusBarCheckbox()->toggle();
    EXPECT_FALSE(domain().boolValue(Pref::showStatusInMenuBarKey));
}

// The offscreen platform, like a desktop without a tray, has nowhere to show
// the icon: the box says so beside it.
TEST_F(InfoTabTest, WithoutASystemTrayTheStatusBarSwitchSaysSo)
{
    // A precondition: with a tray available the note would have no reason to show, and the checks
    // below would mean nothing.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Info& info = tab();
    // The tab is not on screen in this test, so visibility is asked relative to it.
    EXPECT_TRUE(info.trayNote()->isVisibleTo(&info));
    EXPECT_TRUE(info.trayNote()->text().contains(QStringLiteral("no status bar area")));
    EXPECT_EQ(info.statusBarCheckbox()->accessibleDescription(), info.trayNote()->text());
}

} // namespace
} // namespace panetest

namespace panetest {
namespace {

TEST_F(InfoTabTest, ChangesByAnotherProgramShowUp)
{
    Info& info = tab();
    // Reads the settings once, so the box starts from a known unchecked state.
    info.refreshSettings();
    EXPECT_FALSE(info.statusBarCheckbox()->isChecked());
    // Another program (the helper's status menu) writes the shared file.
    platform::PreferenceDomain other(ComVantorel_FerloCommon::preferencesDomainName,
                                     QFileInfo(domain().filePath()).absolutePath());
    ASSERT_TRUE(other.setValue(Pref::showStatusInMenuBarKey, true));
    // Nothing asks the tab to refresh here; it has to notice the changed file by itself.
    ASSERT_TRUE(processUntil([&] { return info.statusBarCheckbox()->isChecked(); }));
}

TEST_F(InfoTabTest, TheHelpersStatusItemAnnouncementReadsTheSettingAgain)
{
    Info& info = tab();
    info.initializeRunStatusUI();
    platform::PreferenceDomain other(ComVantorel_FerloCommon::preferencesDomainName,
                                     QFileInfo(domain().filePath()).absolutePath());
    ASSERT_TRUE(other.setValue(Pref::showStatusInMenuBarKey, true));
    // Checked right after the call, without running the event loop, so the handler itself must
    // read the file again.
    info.syncShowRunStatus();
    EXPECT_TRUE(info.statusBarCheckbox()->isChecked());

    // The helper's announcement on the bus does the same.
    ASSERT_TRUE(other.setValue(Pref::showStatusInMenuBarKey, false));
    QDBusMessage announcement = QDBusMessage::createSignal(
        ComVantorel_FerloCommon::helperObjectPath, ComVantorel_FerloHelper::Announcements::interface,
        ComVantorel_FerloHelper::Announcements::statusItemVisibilityChanged);
    // Object and map are empty: the announcement carries no new value, so the tab has to look it
    // up in the settings.
    announcement << QString() << QVariantMap();
    ASSERT_TRUE(bus_.connect().send(announcement));
    ASSERT_TRUE(processUntil([&] { return !info.statusBarCheckbox()->isChecked(); }));
}

TEST_F(InfoTabTest, DebugOptionsKeepTheTagsWhileDebuggingIsOff)
{
    FakeHelper& helper = startHelper();
    domain().setValue(Pref::debugKey, 1);
    // Stored before the sheet opens, because the sheet fills its boxes from the settings.
    domain().setValue(QStringLiteral("LogTags"), platform::Array{QStringLiteral("PREDICTION")});
    Info& info = tab();
    info.showDebugOptions();
    ComVantorel_FerloDebugOptionsController& sheet = *info.debugOptionsController();
    EXPECT_TRUE(sheet.predictionCheckbox()->isChecked());
    sheet.debugCheckbox()->click();
    // Disabled but not cleared: switching debugging off must not lose the choice of tags.
    EXPECT_FALSE(sheet.predictionCheckbox()->isEnabled());
    sheet.confirm();
    // Compared as a whole value, so a missing key does not pass for a stored 0.
    EXPECT_EQ(domain().value(Pref::debugKey), platform::Value(0));
    EXPECT_EQ(domain().arrayValue(QStringLiteral("LogTags")).count(), 1);
    ASSERT_TRUE(processUntil([&] { return helper.calls.contains(QStringLiteral("updateDebugState")); }));
}

} // namespace
} // namespace panetest
