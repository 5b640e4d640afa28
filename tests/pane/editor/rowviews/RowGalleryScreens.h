#pragma once

// The screenshot test of a gallery of rows: one window drawn in each
// theme, at each scale, under Xvfb (label "screens").

#include "tests/support/widgets/WidgetTestSupport.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

namespace rowviewstest {

// build/<preset>/screens/<area>/<name>-<theme>-<scale>x.png for each theme.
inline QStringList galleryScreenPaths(const QString& area, const QString& name, const QString& scale)
{
    QStringList paths;
    for (const QString& theme : ferlotest::screenshotThemes())
        paths.append(ferlotest::screensFolder() + QStringLiteral("/%1/%2-%3-%4x.png").arg(area, name, theme, scale));
    return paths;
}

// In the copy of the test program that `childVariable` marks, draws a new
// Gallery in each theme at the scale it was started with; in the calling
// test, starts that copy (the tests of `gtestFilter`) at each scale and
// checks that every picture is at least `minWidth` wide.
template <typename Gallery>
void writeGalleryScreens(const char* childVariable, const QString& gtestFilter, const QString& area,
                         const QString& name, int minWidth)
{
    const QString folder = ferlotest::screensFolder() + QLatin1Char('/') + area;
    ASSERT_TRUE(QDir().mkpath(folder));
    if (qEnvironmentVariableIsSet(childVariable)) {
        const QStringList paths
            = galleryScreenPaths(area, name, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
        for (qsizetype i = 0; i < paths.count(); ++i) {
            ferlotest::applyScreenshotTheme(ferlotest::screenshotThemes().at(i));
            Gallery gallery;
            ASSERT_TRUE(ferlotest::grabWindowToFile(&gallery, paths.at(i)));
        }
        return;
    }
    const auto pathsAt = [&](const QString& scale) { return galleryScreenPaths(area, name, scale); };
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable, gtestFilter, pathsAt, minWidth))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace rowviewstest
