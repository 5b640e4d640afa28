// The condition rows of each value type drawn under Xvfb, light and dark,
// at scale 1 and 2 (build/<preset>/screens/editor-rows/).

#include "tests/pane/editor/rowviews/ConditionRowGallery.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

using namespace rowviewstest;

namespace {

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_CONDITION_ROWS_CHILD";
const QStringList themes{QStringLiteral("light"), QStringLiteral("dark")};
const QStringList scales{QStringLiteral("1"), QStringLiteral("2")};

QString screensFolder()
{
    return ferlotest::screensFolder() + QStringLiteral("/editor-rows");
}

QString screenPath(const QString& theme, const QString& scale)
{
    return screensFolder() + QStringLiteral("/condition-rows-%1-%2x.png").arg(theme, scale);
}

QPalette darkPalette()
{
    QPalette palette;
    const QColor text(0xe8, 0xe8, 0xe8);
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x30));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1f, 0x22));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x28, 0x2b));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x35, 0x37, 0x3b));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xf0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Mid, QColor(0x55, 0x57, 0x5b));
    return palette;
}

void writeIndex(const QStringList& paths)
{
    QFile index(screensFolder() + QStringLiteral("/index.html"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QString html = QStringLiteral("<!DOCTYPE html><meta charset=\"utf-8\"><title>Condition rows</title>\n");
    for (const QString& path : paths)
        html += QStringLiteral("<figure><img src=\"%1\" style=\"max-width:100%\"><figcaption>%1</figcaption></figure>\n")
                    .arg(QFileInfo(path).fileName());
    index.write(html.toUtf8());
}

void writeScreenshots()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    ASSERT_TRUE(QDir().mkpath(screensFolder()));
    for (const QString& theme : themes) {
        QApplication::setPalette(theme == QLatin1String("dark") ? darkPalette()
                                                                : QApplication::style()->standardPalette());
        ConditionRowGallery gallery;
        ASSERT_TRUE(ferlotest::grabWindowToFile(&gallery, screenPath(theme, scale)));
    }
}

class ConditionRowScreensTest : public RowsTest {};

TEST_F(ConditionRowScreensTest, WritesOneRowOfEachValueTypeLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    const QByteArray formerScale = qgetenv("QT_SCALE_FACTOR");
    QStringList all;
    for (const QString& scale : scales) {
        qputenv("QT_SCALE_FACTOR", scale.toLatin1());
        QStringList paths;
        for (const QString& theme : themes)
            paths.append(screenPath(theme, scale));
        const ferlotest::XvfbRun run = ferlotest::writeScreenshotsUnderXvfb(
            childVariable, QStringLiteral("ConditionRowScreensTest.*"), paths, 600 * scale.toInt(),
            QStringLiteral("1920x1200x24"));
        if (!run.available)
            GTEST_SKIP() << "xvfb-run is not installed";
        EXPECT_TRUE(run.succeeded) << run.output.toStdString();
        all += paths;
    }
    if (formerScale.isNull())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", formerScale);
    writeIndex(all);
}

} // namespace
