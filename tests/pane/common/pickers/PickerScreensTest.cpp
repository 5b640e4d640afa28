// The pop-up pickers and the kind and attribute pickers drawn under Xvfb,
// light and dark, at scale 1 and 2 (build/<preset>/screens/editor-pickers/),
// and walked with Tab.

#include "PickerGallery.h"

#include "pane/common/pickers/PickerTableView.h"

#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>

using pickerstest::PickerGallery;

namespace {

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_PICKERS_CHILD";

QString screensFolder()
{
    return ferlotest::screensFolder() + QStringLiteral("/editor-pickers");
}

QStringList screenPaths(const QString& scale)
{
    QStringList paths;
    for (const char* shot : {"attribute-picker", "kind-picker"})
        for (const QString& theme : ferlotest::screenshotThemes())
            paths.append(screensFolder() + QStringLiteral("/%1-%2-%3x.png").arg(QString::fromUtf8(shot), theme, scale));
    return paths;
}

void writeScreenshots()
{
    ASSERT_TRUE(QDir().mkpath(screensFolder()));
    const QStringList paths = screenPaths(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    const qsizetype themes = ferlotest::screenshotThemes().count();
    for (qsizetype i = 0; i < paths.count(); ++i) {
        ferlotest::applyScreenshotTheme(ferlotest::screenshotThemes().at(i % themes));
        PickerGallery gallery;
        gallery.show();
        if (i < themes)
            gallery.openAttributePicker();
        else
            gallery.openKindPicker();
        ASSERT_TRUE(ferlotest::grabWindowToFile(&gallery, paths.at(i)));
    }
}

TEST(PickerScreensTest, WritesThePickersLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    QDir().mkpath(screensFolder());
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable,
                                                   QStringLiteral("PickerScreensTest.*"), screenPaths, 600))
        GTEST_SKIP() << "xvfb-run is not installed";
}

// Every control of the pickers is named and reached with Tab, the open
// attribute picker's search field and table included.
TEST(PickerAccessibilityTest, EveryControlIsNamedAndReachedWithTab)
{
    PickerGallery gallery;
    gallery.show();
    gallery.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
    QSet<QWidget*> stops = ferlotest::visibleTabStops(&gallery);
    ASSERT_EQ(stops.size(), 5);
    ferlotest::expectNamedAndReached(stops, ferlotest::tabWalk(*stops.begin(), int(stops.size()) + 2));

    // The open picker takes the focus and keeps Tab inside itself.
    gallery.openAttributePicker();
    QWidget* popover = gallery.findChild<platform::ui::Popover*>();
    ASSERT_TRUE(popover);
    stops = ferlotest::visibleTabStops(popover);
    ASSERT_GE(stops.size(), 2);
    ferlotest::expectNamedAndReached(stops, ferlotest::tabWalk(*stops.begin(), int(stops.size()) + 2));
}

} // namespace
