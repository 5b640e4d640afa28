// The action rows of each value page and their option panels drawn under
// Xvfb, light and dark, at scale 1 and 2 (build/<preset>/screens/editor-actions/).

#include "tests/pane/editor/rowviews/ActionRowGallery.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QDir>

using namespace rowviewstest;

namespace {

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_ACTION_ROWS_CHILD";

QString screensFolder()
{
    return ferlotest::screensFolder() + QStringLiteral("/editor-actions");
}

QStringList screenPaths(const QString& scale)
{
    QStringList paths;
    for (const QString& theme : ferlotest::screenshotThemes())
        paths.append(screensFolder() + QStringLiteral("/action-rows-%1-%2x.png").arg(theme, scale));
    return paths;
}

class ActionRowScreensTest : public ActionRowsTest {};

TEST_F(ActionRowScreensTest, WritesEachActionLayoutAndOptionPanelLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable)) {
        ASSERT_TRUE(QDir().mkpath(screensFolder()));
        const QStringList paths = screenPaths(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
        for (qsizetype i = 0; i < paths.count(); ++i) {
            ferlotest::applyScreenshotTheme(ferlotest::screenshotThemes().at(i));
            ActionRowGallery gallery;
            ASSERT_TRUE(ferlotest::grabWindowToFile(&gallery, paths.at(i)));
        }
        return;
    }
    QDir().mkpath(screensFolder());
    const QList<ferlotest::XvfbRun> runs = ferlotest::writeScreenshotsAtEachScale(
        childVariable, QStringLiteral("ActionRowScreensTest.*"), screenPaths, 800, QStringLiteral("1920x1200x24"));
    for (const ferlotest::XvfbRun& run : runs) {
        if (!run.available)
            GTEST_SKIP() << "xvfb-run is not installed";
        EXPECT_TRUE(run.succeeded) << run.output.toStdString();
    }
}

} // namespace
