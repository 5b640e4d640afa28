#include "tests/pane/lists/DragDropFixture.h"

#include "tests/support/TestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

namespace {

// Set in the copy of this program that runs on the X server.
constexpr const char* childVariable = "FERLO_DRAG_SCREENSHOT_CHILD";

QString screenPath()
{
    return ferlotest::screensFolder() + QStringLiteral("/folders-tab-rule-drag-over-folder.png");
}

} // namespace

// A picture of a rule drag resting on another folder's row, for review of
// the drop highlight.
class DragScreenshotTest : public DragDropFixture {
protected:
    void writeScreenshot()
    {
        tab->setWindowTitle(QStringLiteral("Ferlo"));
        tab->resize(760, 460);
        const auto downloads = addToTab(QStringLiteral("Downloads"), 0);
        addToTab(QStringLiteral("Desktop"), 1);
        addToTab(QStringLiteral("Pictures"), 0);
        for (const QString& name : {QStringLiteral("Sort invoices into Documents"), QStringLiteral("Tag receipts"),
                                    QStringLiteral("Move photos to Pictures")})
            tab->rules().addRuleForFolder(ruletest::stampRule(name, QStringLiteral("x")), downloads);
        tab->folders().setCurrentFolder(downloads);
        // The row stays closed while the picture is taken.
        tab->folderDrops().setSpringLoadDelay(-1);
        const auto mime = dragRules({1, 2});
        hover(tab->folderView(), mime.get(), pointAt(tab->folderView(), 2, false));
        ASSERT_TRUE(ferlotest::grabWindowToFile(tab.get(), screenPath())) << screenPath().toStdString();
        leave(tab->folderView());
    }
};

TEST_F(DragScreenshotTest, WritesARuleDragOverAFolderRowUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshot();
    const ferlotest::XvfbRun run = ferlotest::writeScreenshotsUnderXvfb(
        childVariable, QStringLiteral("DragScreenshotTest.*"), {screenPath()}, 600);
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    EXPECT_TRUE(run.succeeded) << run.output.toStdString();
}
