// The file info panel drawn under Xvfb, open on its anchor with realistic
// rows (a matched name, a failed comment, captured tokens), light and
// dark, at scale 1 and 2 (build/<preset>/screens/preview/fileinfo-*.png).

#include "FileInfoTestSupport.h"

#include "pane/preview/FileInfoController.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace fileinfotest;

namespace {

// Set, it makes the test at the end draw the pictures in its own process. Unset, the test passes
// this name and its own filter to expectScreenshotsAtEachScale instead.
constexpr const char* childVariable = "FERLO_FILEINFO_CHILD";

// The matching rule chosen, then a rule that failed on an empty comment.
QStringList screenPaths(const QString& scale)
{
    // The order counts: writeScreenshots takes the first themes.count() paths for the first name
    // and the later ones for the second. With two themes, i = 0 and 1 draw fileinfo, 2 and 3 draw
    // fileinfo-failed.
    const QStringList shots = {QStringLiteral("fileinfo"), QStringLiteral("fileinfo-failed")};
    return ferlotest::screenshotPaths(QStringLiteral("preview"), shots, scale);
}

void writeScreenshots()
{
    ASSERT_TRUE(QDir().mkpath(ferlotest::screensFolder() + QStringLiteral("/preview")));
    // The file names carry the scale Qt itself reads from this variable, so a picture and its name
    // agree; unset counts as 1.
    const QStringList paths = screenPaths(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    FileFixture fixture;
    auto rule = std::make_shared<FakeRule>();
    auto client = std::make_shared<FakeToken>(QStringLiteral("Client"));
    client->capture(QStringLiteral("Acme Ltd"), std::nullopt);
    auto matched = record(rule, fixture.file, {true, true, {"name", "extension"}, {}, {}});
    matched->recordValuesForTokens({client});
    // One rule object serves all four records, which differ only in their verdicts. The second
    // one, at index 1, is the failed comment that the later pictures select.
    const QList<ComVantorel_FerloFileInfoController::RecordPtr> records
        = {matched, record(rule, fixture.file, {true, false, {"name"}, {"finderComment"}, {}}),
           record(rule, fixture.file, {true, false, {}, {"tags"}, QStringLiteral("Tags unreadable")}),
           record(rule, fixture.file, {})};
    const qsizetype themes = ferlotest::screenshotThemes().count();
    for (qsizetype i = 0; i < paths.count(); ++i) {
        ferlotest::applyScreenshotTheme(ferlotest::screenshotThemes().at(i % themes));
        // Window and controller are built anew for each picture, after the theme is set. The
        // controller is declared last and so destroyed first, while its anchor button still
        // exists.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton(QStringLiteral("Info"), &window);
        layout->addWidget(button, 0, Qt::AlignLeft);
        layout->addStretch();
        window.resize(720, 560);
        window.show();
        ComVantorel_FerloFileInfoController controller(nullptr, source());
        controller.showFileInfo(fixture.file, records, button);
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !controller.isLoading(); }));
        if (i >= themes) {
            // setCurrentIndex alone does not emit activated, which QComboBox keeps for a user's
            // choice, so the test emits it by hand.
            controller.panel()->rulePopUp()->setCurrentIndex(1);
            emit controller.panel()->rulePopUp()->activated(1);
            ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !controller.isLoading(); }));
        }
        // Waits 100 ms beyond the fade-in, or the panel could be caught half transparent.
        QTest::qWait(platform::ui::Popover::fadeInMs + 100);
        ASSERT_TRUE(ferlotest::grabWindowToFile(&window, paths.at(i)));
    }
}

TEST(FileInfoScreensTest, WritesThePanelLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    QDir().mkpath(ferlotest::screensFolder() + QStringLiteral("/preview"));
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable,
                                                   QStringLiteral("FileInfoScreensTest.*"), screenPaths, 600))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace
