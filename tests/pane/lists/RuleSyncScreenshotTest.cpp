/*
 * Renders the sync options sheet and the conflict alert to image files on a virtual X server. The
 * single test plays two parts: the parent run deletes old pictures and starts this same program
 * under Xvfb with an environment variable set, and the child run finds that variable and writes
 * the pictures. The parent then checks that both files hold a readable image.
 */
#include "tests/pane/lists/ListsFixture.h"

#include "pane/lists/FoldersTab.h"
#include "pane/lists/RuleSyncController.h"
#include "pane/lists/SyncOptionsController.h"
#include "platform/ui/MessageBoxAlertService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>

namespace {

// Set in the copy of this program that runs on the X server.
constexpr const char* childVariable = "FERLO_RULE_SYNC_SCREENSHOT_CHILD";
// Used by position as well as by name: the first entry is the sheet's picture, the second the
// alert's.
const QStringList shots{QStringLiteral("sync-options-sheet"), QStringLiteral("sync-conflict-alert")};

QString screenPath(const QString& name)
{
    return ferlotest::screensFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
}

} // namespace

// The sync options sheet of a folder that syncs, and the alert of a conflict,
// as a desktop renders them.
class RuleSyncScreenshotTest : public ListsFixture {
protected:
    void writeScreenshots()
    {
        ComVantorel_FerloFoldersTab tab(pane);
        tab.setWindowTitle(QStringLiteral("Ferlo"));
        tab.resize(760, 460);
        const auto downloads = watchedFolder(QStringLiteral("Downloads"));
        tab.folders().insertFolder(downloads, -1);
        tab.rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Sort invoices"), QStringLiteral("x")), downloads);
        tab.folders().setCurrentFolder(downloads);
        tab.show();
        platform::ui::MessageBoxAlertService boxes;
        ComVantorel_FerloRuleSyncController sync(tab, boxes, [&tab] { return tab.window(); });
        ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/Sync")));
        sync.applySyncChoice(downloads, work + QStringLiteral("/Sync/Downloads.ferlorules"), true);
        // Pending events are handled before each step that depends on them, so windows are laid
        // out and painted when they are grabbed.
        QCoreApplication::processEvents();

        sync.showSyncOptions();
        QDialog* sheet = sync.syncOptions().sheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        QCoreApplication::processEvents();
        ASSERT_TRUE(ferlotest::grabWindowToFile(sheet, screenPath(shots[0]))) << screenPath(shots[0]).toStdString();
        sheet->reject();

        boxes.ask(tab.window(),
                  {Sync::conflictTitle(), Sync::conflictText(), {Sync::useSyncedButton(), Sync::keepLocalButton()}}, {});
        QCoreApplication::processEvents();
        // The message box is looked up by its object name among the window's children, so the
        // alert needs the tab's window as its parent.
        auto* box = tab.window()->findChild<QMessageBox*>(platform::ui::MessageBoxAlertService::objectName);
        ASSERT_TRUE(box);
        ASSERT_TRUE(ferlotest::grabWindowToFile(box, screenPath(shots[1]))) << screenPath(shots[1]).toStdString();
        box->reject();
    }

    using Sync = ComVantorel_FerloRuleSyncController;
};

TEST_F(RuleSyncScreenshotTest, WritesTheSyncSheetAndAConflictAlertUnderXvfb)
{
    // This has to come first: a child that went on would start another child.
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    // Without this, pictures left by an earlier run would let the check at the end pass.
    for (const QString& name : shots)
        QFile::remove(screenPath(name));
    const ferlotest::XvfbRun run =
        ferlotest::runThisProgramUnderXvfb(childVariable, QStringLiteral("RuleSyncScreenshotTest.*"));
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    ASSERT_TRUE(run.succeeded) << run.output.toStdString();
    // A null image covers both a missing file and one that cannot be decoded.
    for (const QString& name : shots)
        EXPECT_FALSE(QImage(screenPath(name)).isNull()) << name.toStdString();
}
