/*
 * Draws the gallery window in each screenshot theme and saves one picture per theme and scale. The
 * single test plays two parts: without the child variable it hands the work to
 * expectScreenshotsAtEachScale, and with it set it only draws and writes. Both parts get their
 * file names from screenPaths, so the child writes to the very paths the parent passes on.
 */
#include "tests/platform/ui/KitGallery.h"

#include "tests/support/widgets/WidgetTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_KIT_GALLERY_CHILD";

QString screensFolder()
{
    return ferlotest::screensFolder() + QStringLiteral("/ui");
}

QStringList screenPaths(const QString& scale)
{
    QStringList paths;
    for (const QString& theme : ferlotest::screenshotThemes())
        paths.append(screensFolder() + QStringLiteral("/kit-gallery-") + theme + QStringLiteral("-") + scale
                     + QStringLiteral("x.png"));
    return paths;
}

void writeScreenshots()
{
    ASSERT_TRUE(QDir().mkpath(screensFolder()));
    const QStringList paths = screenPaths(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    // Paths and themes are paired by index, which holds because screenPaths appends one path per
    // theme in the order of screenshotThemes().
    for (qsizetype i = 0; i < paths.count(); ++i) {
        ferlotest::applyScreenshotTheme(ferlotest::screenshotThemes().at(i));
        KitGallery gallery;
        gallery.show();
        gallery.openPopover();
        ASSERT_TRUE(ferlotest::grabWindowToFile(&gallery, paths.at(i)));
    }
}

TEST(KitGalleryScreensTest, WritesTheGalleryLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    QDir().mkpath(screensFolder());
    // The desktop's size, so that the doubled window fits on it.
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable,
                                                   QStringLiteral("KitGalleryScreensTest.*"), screenPaths, 600))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace
} // namespace platform::ui
