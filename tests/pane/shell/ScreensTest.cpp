/*
 * Puts the settings pane into the state each picture needs, grabs the widget and saves it as a PNG
 * file. The tests fail when a state cannot be reached or a file cannot be written, but they do not
 * judge how a picture looks. Tabs go through one shared routine, while the two sheets are opened,
 * grabbed and closed one after the other over the same main view. Answers from the helper and the
 * notifier arrive through the event loop, so it is run before a grab.
 */
#include "tests/pane/shell/PaneFixture.h"

#include "model/engine/TrashSettings.h"
#include "pane/shell/InfoTab.h"
#include "pane/shell/NotificationOptionsController.h"
#include "pane/shell/SystemProfileController.h"
#include "pane/shell/TrashTab.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QPixmap>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using Keys = ComVantorel_FerloTrashSettings;

// Pictures of every tab, empty and with realistic settings, written to
// <build>/screens for people to look at (the Xvfb run of this program
// renders them as a desktop would).
class ScreensTest : public PaneFixture {
protected:
    // Saves one tab as pane-<name>.png. A failed ASSERT leaves only this function, so the calling
    // loop still goes on to the next tab.
    void shoot(Pref& pref, const QString& tab, const QString& name)
    {
        QWidget* view = pref.mainView();
        ASSERT_TRUE(pref.selectTabWithIdentifier(tab));
        view->resize(760, 560);
        view->show();
        pref.willSelect();
        // The host asks the helper a second after the view loads; ask now so
        // that the picture shows the answer rather than the question.
        if (pref.infoTab()->runStateText().startsWith(QStringLiteral("Asking")))
            pref.infoTab()->initializeRunStatusUI();
        // An enabled run button is the sign that the answer is in. The result is not checked, so a
        // button that stays disabled does not fail the test.
        processUntil([&] { return pref.infoTab()->runButton()->isEnabled(); });
        QCoreApplication::processEvents();
        const QString folder = ferlotest::screensFolder();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/pane-") + name + QStringLiteral(".png");
        EXPECT_TRUE(view->grab().save(file)) << file.toStdString();
        // The view is shared by all shots of a test, and each shot shows it again.
        view->hide();
    }
};

TEST_F(ScreensTest, EveryTabEmpty)
{
    Pref& pref = makePref();
    for (const QString& tab : {Pref::foldersTabIdentifier, Pref::trashTabIdentifier, Pref::infoTabIdentifier})
        shoot(pref, tab, tab.toLower() + QStringLiteral("-empty"));
}

TEST_F(ScreensTest, EveryTabWithSettings)
{
    startHelper();
    // Stored before the pane is made, so that its views load with these values.
    domain().setValue(Keys::purgeOldFilesKey, 1);
    domain().setValue(Keys::maintainMaxSizeKey, 1);
    domain().setValue(Keys::uninstallAppsKey, 1);
    domain().setValue(Keys::secureDeleteKey, true);
    domain().setValue(Pref::showStatusInMenuBarKey, true);
    domain().setValue(Pref::updateCheckFrequencyKey, 1);
    Pref& pref = makePref();
    pref.mainView();
    // The units are picked by their position in the lists: reordering a list would change the
    // pictured unit without failing the test.
    pref.updateMaxTrashFileAge(std::make_shared<ComVantorel_PemmetMeasurement>(
        3, ComVantorel_PemmetUnit::timeUnits().at(4)));
    pref.updateMaxTrashSize(std::make_shared<ComVantorel_PemmetMeasurement>(
        5, ComVantorel_PemmetUnit::dataCapacityUnits().at(3)));
    for (const QString& tab : {Pref::foldersTabIdentifier, Pref::trashTabIdentifier, Pref::infoTabIdentifier})
        shoot(pref, tab, tab.toLower() + QStringLiteral("-settings"));
}

TEST_F(ScreensTest, NotificationAndProfileSheets)
{
    domain().setValue(ComVantorel_FerloNotificationOptionsController::notificationCategoriesKey,
                      platform::Array{QStringLiteral("Error"), QStringLiteral("Trash Event")});
    Pref& pref = makePref();
    QWidget* view = pref.mainView();
    view->resize(760, 560);
    view->show();
    const QString folder = ferlotest::screensFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    pref.showNotificationOptions();
    ComVantorel_FerloNotificationOptionsController* notifications = pref.notificationOptionsController();
    ASSERT_TRUE(notifications);
    // The sheet opens while the notifier is still being asked, and a grab at that moment would
    // picture the question.
    processUntil([&] { return !notifications->isAskingNotifier(); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(notifications->sheet()->grab().save(folder + QStringLiteral("/pane-notification-options.png")));
    notifications->cancel();

    pref.infoTab()->showSystemProfile();
    ComVantorel_FerloSystemProfileController* profile = pref.infoTab()->systemProfileController();
    ASSERT_TRUE(profile);
    // The new size takes effect in the layout before the grab because events are run in between.
    profile->sheet()->resize(520, 420);
    QCoreApplication::processEvents();
    EXPECT_TRUE(profile->sheet()->grab().save(folder + QStringLiteral("/pane-system-profile.png")));
    profile->sheet()->reject();
    view->hide();
}

} // namespace
} // namespace panetest
