/*
 * Draws the sweeper window in each tab style and leaves the pictures in the screens folder, using
 * two processes. The outer test deletes old pictures, starts this same program under a virtual X
 * server with childVariable set, and then checks what it wrote. The inner run finds the variable,
 * builds the windows and grabs them. The picture files and the run's result are all that the outer
 * test judges by, so both sides must build the same file names.
 */
#include "SweepFixture.h"

#include "../../support/TestSupport.h"
#include "helper/sweep/FerloSweeperWindowController.h"
#include "helper/sweep/FerloSweeperWindowControllerDelegate.h"
#include "helper/tabbar/FerloTabView.h"
#include "helper/tabbar/PSMTabBarControl.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QImage>

namespace {

using sweeptest::FixtureHome;

// Set in the copy of this program that runs on the X server.
constexpr const char* childVariable = "FERLO_SWEEPER_SCREENSHOT_CHILD";
// Each name also makes a file name in lower case: "Unified" gives sweeper-window-unified.png. The
// first style is the one that also yields the gizmo picture.
const QStringList styles{QStringLiteral("Unified"), QStringLiteral("Aqua"), QStringLiteral("Metal")};

using ferlotest::screensFolder;

// The third tab selected: one name in three folders and a login item.
QString gizmoShot()
{
    return screensFolder() + QStringLiteral("/sweeper-window-gizmo.png");
}

// The controller wants a delegate to tell when it is finished; a picture has no use for the news.
class IgnoringDelegate : public FerloSweeperWindowControllerDelegate {
public:
    void sweeperWindowDidFinish(FerloSweeperWindowController*) override {}
};

// The window with three applications' tabs (the last one shown: one name in
// three folders), drawn by the real X server.
void writeScreenshots()
{
    // One home serves all the styles. Each round writes the same paths again, and opening for
    // writing truncates, so the sizes shown don't grow from style to style.
    FixtureHome fixture;
    IgnoringDelegate delegate;
    for (const QString& style : styles) {
        // A new controller for each style, so every picture starts from an empty window and has
        // exactly three tabs.
        FerloSweeperWindowController controller(&delegate);
        // The fontconfig entry is made with suggested off, so the picture has an unchecked row
        // beside the checked ones.
        controller.addTabForUninstalledFile(
            QStringLiteral("/home/user/Applications/Writer.AppImage"), QStringLiteral("Writer"), QIcon(),
            {FixtureHome::entry(fixture.write(QStringLiteral(".config/writer/settings.conf"), QByteArray(2048, 'x'))),
             FixtureHome::entry(fixture.write(QStringLiteral(".local/share/Writer/library.db"), QByteArray(250000, 'x'))),
             FixtureHome::entry(fixture.write(QStringLiteral(".config/autostart/writer.desktop"), "[Desktop Entry]\n"),
                                ComVantorel_FerloAppSweepEntry::LoginItem),
             FixtureHome::entry(fixture.write(QStringLiteral(".cache/fontconfig-writer"), "x"), 0, false)},
            QString(), {});
        controller.addTabForUninstalledFile(
            QStringLiteral("/home/user/Applications/Painter.AppImage"), QStringLiteral("Painter"), QIcon(),
            {FixtureHome::entry(fixture.write(QStringLiteral(".config/Painter/brushes.json"), QByteArray(9000, 'x'))),
             FixtureHome::entry(fixture.write(QStringLiteral(".config/systemd/user/painter-sync.service"), "[Unit]\n"),
                                ComVantorel_FerloAppSweepEntry::LaunchdJob)},
            QString(), {});
        // One name in three folders, as a new user met it.
        controller.addTabForUninstalledFile(
            QStringLiteral("/home/user/Applications/gizmo.AppImage"), QStringLiteral("Gizmo"), QIcon(),
            {FixtureHome::entry(fixture.write(QStringLiteral(".cache/gizmo"), QByteArray(70000, 'x'))),
             FixtureHome::entry(fixture.write(QStringLiteral(".config/gizmo"), QByteArray(1200, 'x'))),
             FixtureHome::entry(fixture.write(QStringLiteral(".local/share/gizmo"), QByteArray(300000, 'x'))),
             FixtureHome::entry(fixture.write(QStringLiteral(".config/autostart/gizmo.desktop"), "[Desktop Entry]\n"),
                                ComVantorel_FerloAppSweepEntry::LoginItem)},
            QString(), {});
        controller.tabBar()->setStyleNamed(style);
        QWidget* window = controller.window();
        const QString path = screensFolder() + QStringLiteral("/sweeper-window-%1.png").arg(style.toLower());
        // A failed ASSERT returns from this function at once, which is why it is void; the
        // remaining styles are then not drawn.
        ASSERT_TRUE(ferlotest::grabWindowToFile(window, path)) << path.toStdString();
        if (style == styles.first()) {
            FerloTabView* tabs = controller.tabView();
            // Tab indexes start at 0, so with three tabs this selects index 2, the Gizmo tab added
            // last.
            ASSERT_TRUE(tabs->selectTabViewItem(tabs->tabViewItemAtIndex(tabs->numberOfTabViewItems() - 1)));
            ASSERT_TRUE(ferlotest::grabWindowToFile(window, gizmoShot())) << gizmoShot().toStdString();
        }
        window->hide();
    }
}

TEST(SweeperScreenshotTest, WritesTheWindowWithThreeTabsInEachStyleUnderXvfb)
{
    // This must come first: the inner run would otherwise delete the pictures and start yet
    // another copy of the program.
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    // Old pictures go first, so one found after the run was written by it and not by an earlier
    // one.
    for (const QString& style : styles)
        QFile::remove(screensFolder() + QStringLiteral("/sweeper-window-%1.png").arg(style.toLower()));
    QFile::remove(gizmoShot());
    const ferlotest::XvfbRun run =
        ferlotest::runThisProgramUnderXvfb(childVariable, QStringLiteral("SweeperScreenshotTest.*"));
    // Without the X server there is nothing to judge, so the test is skipped and not failed. The
    // old pictures are gone by then.
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    ASSERT_TRUE(run.succeeded) << run.output.toStdString();
    for (const QString& style : styles) {
        // A missing or unreadable file loads as a null image. The size limits only rule out a tiny
        // window; what is drawn is left to the eye.
        const QImage image(screensFolder() + QStringLiteral("/sweeper-window-%1.png").arg(style.toLower()));
        ASSERT_FALSE(image.isNull()) << style.toStdString();
        EXPECT_GE(image.width(), 400);
        EXPECT_GE(image.height(), 300);
    }
    EXPECT_FALSE(QImage(gizmoShot()).isNull());
}

} // namespace
