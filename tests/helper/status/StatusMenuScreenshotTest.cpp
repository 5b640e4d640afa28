#include "StatusFixture.h"

#include "helper/status/FerloStatusItem.h"
#include "model/files/Folder.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

namespace {

// Set in the copy of this program that runs on the X server.
constexpr const char* childVariable = "FERLO_STATUS_MENU_SCREENSHOT_CHILD";

QString screenshotPath()
{
    return ferlotest::binaryDir() + QStringLiteral("/screens/status-menu.png");
}

class StatusMenuScreenshotTest : public StatusFixture {
protected:
    // The menu with its "Run Rules" submenu open, as a user sees it after a click on the icon.
    void writeScreenshot()
    {
        const auto folders = deploy({work + QStringLiteral("/Downloads"), work + QStringLiteral("/Desktop"),
                                     work + QStringLiteral("/Screenshots")});
        folders[1]->setPaused(true);
        platform::Array stored;
        for (const auto& folder : folders)
            stored.append(platform::Value(folder));
        ASSERT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(stored));
        scheduler->start();
        FerloStatusItem item(*model, QDBusConnection::sessionBus());
        QMenu* menu = item.menu();
        menu->popup(QPoint(20, 20));
        ASSERT_TRUE(waitUntil([menu] { return menu->isVisible(); }, 20));
        QAction* runRules = menu->actions()[3];
        menu->setActiveAction(runRules);
        QMenu* runMenu = runRules->menu();
        runMenu->popup(menu->geometry().topRight() + QPoint(0, menu->actionGeometry(runRules).top()));
        ASSERT_TRUE(waitUntil([runMenu] { return runMenu->isVisible(); }, 20));
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        const QRect shown = menu->geometry().united(runMenu->geometry()).adjusted(-10, -10, 10, 10);
        const QPixmap shot =
            menu->screen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height());
        ASSERT_TRUE(shot.save(screenshotPath(), "PNG")) << screenshotPath().toStdString();
        runMenu->hide();
        menu->hide();
    }
};

TEST_F(StatusMenuScreenshotTest, WritesTheMenuWithItsRunEntriesUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshot();
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    QDir().mkpath(QFileInfo(screenshotPath()).path());
    QFile::remove(screenshotPath());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    // The X platform's own libraries keep allocations until exit; the leak
    // check belongs to the offscreen runs.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 800x600x24"),
                          QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=StatusMenuScreenshotTest.*")});
    ASSERT_TRUE(child.waitForFinished(120000)) << child.readAll().toStdString();
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    const QImage image(screenshotPath());
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 200);
    EXPECT_GE(image.height(), 100);
}

} // namespace
