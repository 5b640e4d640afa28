/*
 * Takes a picture of the status menu with its submenu open, by running this same program a second
 * time on a virtual X server. The parent removes the old picture and starts the child with an
 * environment variable set; the child enters the same test, opens the menus and saves the screen
 * area. The parent then checks that a picture of plausible size was written.
 */
#include "StatusFixture.h"

#include "helper/status/FerloStatusItem.h"
#include "model/files/Folder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace {

// Set in the copy of this program that runs on the X server.
constexpr const char* childVariable = "FERLO_STATUS_MENU_SCREENSHOT_CHILD";

// Parent and child both ask here, which is how they agree on the file.
QString screenshotPath()
{
    return ferlotest::screensFolder() + QStringLiteral("/status-menu.png");
}

class StatusMenuScreenshotTest : public StatusFixture {
protected:
    // The menu with its "Run Rules" submenu open, as a user sees it after a click on the icon.
    void writeScreenshot()
    {
        const auto folders = deploy({work + QStringLiteral("/Downloads"), work + QStringLiteral("/Desktop"),
                                     work + QStringLiteral("/Screenshots")});
        folders[1]->setPaused(true);
        storeFolders(folders);
        scheduler->start();
        FerloStatusItem item(*model, QDBusConnection::sessionBus());
        QMenu* menu = item.menu();
        // popup() returns at once, where exec() would hold the test until the menu closed.
        menu->popup(QPoint(20, 20));
        ASSERT_TRUE(waitUntil([menu] { return menu->isVisible(); }));
        QAction* runRules = menu->actions()[3];
        // Opened the way a hover opens it, which also highlights "Run Rules".
        menu->setActiveAction(runRules);
        QMenu* runMenu = runRules->menu();
        // Visible only means that the window was told to show; exposed means that it is on the
        // screen and can be painted.
        ASSERT_TRUE(waitUntil(
            [runMenu] { return runMenu->isVisible() && runMenu->windowHandle()->isExposed(); }, 20));
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        // The smallest rectangle around both menus, widened by 10 pixels on each side.
        const QRect shown = menu->geometry().united(runMenu->geometry()).adjusted(-10, -10, 10, 10);
        // Window 0 stands for the whole screen, which is needed because menu and submenu are
        // separate windows.
        const QPixmap shot =
            menu->screen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height());
        ASSERT_TRUE(shot.save(screenshotPath(), "PNG")) << screenshotPath().toStdString();
        runMenu->hide();
        menu->hide();
    }
};

TEST_F(StatusMenuScreenshotTest, WritesTheMenuWithItsRunEntriesUnderXvfb)
{
    // The child has to branch off before the launch below, or it would start a further child.
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshot();
    // A picture left by an earlier run could otherwise pass the checks below.
    QFile::remove(screenshotPath());
    const ferlotest::XvfbRun run = ferlotest::runThisProgramUnderXvfb(
        childVariable, QStringLiteral("StatusMenuScreenshotTest.*"), QStringLiteral("800x600x24"));
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    ASSERT_TRUE(run.succeeded) << run.output.toStdString();
    const QImage image(screenshotPath());
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 200);
    EXPECT_GE(image.height(), 100);
}

} // namespace
