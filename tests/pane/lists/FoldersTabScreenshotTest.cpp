/*
 * Draws the folders tab in three states and saves each as a picture: empty, filled with three
 * folders, and with a rule search typed. The test runs twice: the outer run deletes old pictures
 * and starts this same program under Xvfb with a variable set, and the inner run sees that
 * variable and does the drawing. The outer run then judges the saved files.
 */
#include "tests/pane/lists/ListsFixture.h"

#include "pane/lists/FoldersTab.h"
#include "pane/lists/RuleSearchReveal.h"
#include "tests/support/TestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>

namespace {

// Set in the copy of this program that runs on the X server.
constexpr const char* childVariable = "FERLO_FOLDERS_TAB_SCREENSHOT_CHILD";
// The order matters: the drawing code picks its file names by index, 0 for empty, 1 for the
// folders and 2 for the search.
const QStringList shots{QStringLiteral("folders-tab-empty"), QStringLiteral("folders-tab-three-folders"),
                        QStringLiteral("folders-tab-rule-search")};

QString screenPath(const QString& name)
{
    return ferlotest::screensFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
}

} // namespace

class FoldersTabScreenshotTest : public ListsFixture {
protected:
    // A failed grab leaves only this function, so the caller carries on with the next picture. The
    // tab is hidden after a successful one and must be shown again before further use.
    void shoot(ComVantorel_FerloFoldersTab& tab, const QString& name)
    {
        tab.resize(760, 460);
        ASSERT_TRUE(ferlotest::grabWindowToFile(&tab, screenPath(name))) << screenPath(name).toStdString();
        tab.hide();
    }

    void writeScreenshots()
    {
        {
            ComVantorel_FerloFoldersTab empty(pane);
            empty.setWindowTitle(QStringLiteral("Ferlo"));
            shoot(empty, shots[0]);
        }
        ComVantorel_FerloFoldersTab tab(pane);
        tab.setWindowTitle(QStringLiteral("Ferlo"));
        const auto downloads = watchedFolder(QStringLiteral("Downloads"));
        const auto desktop = watchedFolder(QStringLiteral("Desktop"));
        const auto pictures = watchedFolder(QStringLiteral("Pictures"));
        for (const auto& folder : {downloads, desktop, pictures})
            tab.folders().insertFolder(folder, -1);
        const QStringList names{QStringLiteral("Sort invoices into Documents"), QStringLiteral("Tag receipts"),
                                QStringLiteral("Move photos to Pictures"), QStringLiteral("Delete old disk images"),
                                QStringLiteral("Archive screenshots")};
        for (const QString& name : names)
            tab.rules().addRuleForFolder(ruletest::stampRule(name, QStringLiteral("x")), downloads);
        // Index 3 needs at least four rules in the folder; five were just added.
        auto broken = ComVantorel_FerloRuleSet::ruleSetForFolder(downloads)->ruleList()[3];
        broken->setCriteria(platform::Array());
        tab.rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Clean up"), QStringLiteral("x")), desktop);
        // The pause call takes the folder list and not a folder, so the current folder is set
        // first, then moved back to Downloads for the rule rows below.
        tab.folders().setCurrentFolder(desktop);
        tab.store().toggleFolderPause(tab.folders());
        tab.folders().setCurrentFolder(downloads);
        tab.rules().toggleActive(1, false, false);
        tab.rules().selectVisibleRows({2});
        shoot(tab, shots[1]);
        // The search field shown from its button, with a search typed.
        tab.show();
        tab.toggleRuleSearchField();
        tab.ruleSearchReveal()->finish();
        tab.searchField()->setText(QStringLiteral("documents pictures"));
        shoot(tab, shots[2]);
    }
};

TEST_F(FoldersTabScreenshotTest, WritesTheTabEmptyAndWithThreeFoldersUnderXvfb)
{
    // Ends the inner run here; without this branch it would start yet another copy of itself.
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    // Old pictures must go first, or one left from an earlier run could pass the checks below.
    for (const QString& name : shots)
        QFile::remove(screenPath(name));
    const ferlotest::XvfbRun run =
        ferlotest::runThisProgramUnderXvfb(childVariable, QStringLiteral("FoldersTabScreenshotTest.*"));
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    ASSERT_TRUE(run.succeeded) << run.output.toStdString();
    for (const QString& name : shots) {
        const QImage image(screenPath(name));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        // The tab is sized 760 wide before each grab, so 600 leaves some room while still catching
        // a tiny image.
        EXPECT_GE(image.width(), 600);
    }
}
