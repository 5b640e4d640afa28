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

// A contact sheet beside the pictures, so they can be looked at together.
void writeIndex(const QStringList& paths)
{
    QFile index(screensFolder() + QStringLiteral("/index.html"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QString html = QStringLiteral("<!DOCTYPE html><meta charset=\"utf-8\"><title>Widget kit</title>\n");
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        html += QStringLiteral("<figure><img src=\"%1\" style=\"max-width:100%\"><figcaption>%1</figcaption></figure>\n")
                    .arg(name);
    }
    index.write(html.toUtf8());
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
    const QByteArray formerScale = qgetenv("QT_SCALE_FACTOR");
    QStringList all;
    for (const QString& scale : scales) {
        qputenv("QT_SCALE_FACTOR", scale.toLatin1());
        QStringList paths;
        for (const QString& theme : themes)
            paths.append(screenPath(theme, scale));
        for (const QString& path : paths)
            QFile::remove(path);
        // The desktop's size, so that the doubled window fits on it.
        const ferlotest::XvfbRun run = ferlotest::runThisProgramUnderXvfb(
            childVariable, QStringLiteral("KitGalleryScreensTest.*"), QStringLiteral("1920x1200x24"));
        EXPECT_TRUE(run.succeeded) << run.output.toStdString();
        for (const QString& path : paths)
            EXPECT_GE(QImage(path).width(), 600 * scale.toInt()) << path.toStdString();
        all += paths;
    }
    if (formerScale.isNull())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", formerScale);
    writeIndex(all);
}

} // namespace
} // namespace platform::ui
