#include "tests/platform/ui/KitGallery.h"

#include "tests/support/widgets/ScreenPalettes.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPalette>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_KIT_GALLERY_CHILD";
const QStringList themes{QStringLiteral("light"), QStringLiteral("dark")};
const QStringList scales{QStringLiteral("1"), QStringLiteral("2")};

QString screensFolder()
{
    return ferlotest::screensFolder() + QStringLiteral("/ui");
}

QString screenPath(const QString& theme, const QString& scale)
{
    return screensFolder() + QStringLiteral("/kit-gallery-") + theme + QStringLiteral("-") + scale
         + QStringLiteral("x.png");
}

void writeScreenshots()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    ASSERT_TRUE(QDir().mkpath(screensFolder()));
    for (const QString& theme : themes) {
        QApplication::setPalette(theme == QLatin1String("dark") ? ferlotest::darkPalette() : QApplication::style()->standardPalette());
        KitGallery gallery;
        gallery.show();
        gallery.openPopover();
        ASSERT_TRUE(ferlotest::grabWindowToFile(&gallery, screenPath(theme, scale)));
    }
}

TEST(KitGalleryScreensTest, WritesTheGalleryLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    const QStringList failures = ferlotest::writeScreenshotsAtScales(
        childVariable, QStringLiteral("KitGalleryScreensTest.*"), scales,
        [](const QString& scale) {
            QStringList paths;
            for (const QString& theme : themes)
                paths.append(screenPath(theme, scale));
            return paths;
        },
        600, QStringLiteral("Widget kit"));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace platform::ui
