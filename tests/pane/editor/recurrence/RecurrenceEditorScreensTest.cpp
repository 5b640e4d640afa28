// The recurrence editor's menu drawn open on its button under Xvfb, with a
// grid's submenu open beside it, light and dark, at scale 1 and 2
// (build/<preset>/screens/editor-recurrence/).

#include "tests/pane/editor/recurrence/RecurrenceEditorTestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QWindow>

using namespace recurrencetest;

namespace {

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_RECURRENCE_EDITOR_CHILD";

// Which grid's submenu is open, with the value shown.
struct Shot {
    const char* name;
    QAction* (Editor::*gridAction)() const;
    std::shared_ptr<Recurrence> value;
};

const Shot shots[] = {
    {"weekdays", &Editor::daysOfTheWeekAction, recurrence(8, 30, 1, {2, 4, 6})},
    {"monthdays", &Editor::daysOfTheMonthAction, recurrence(23, 0, 1, {}, {1, 15}, {1, 7})},
    {"months", &Editor::monthsAction, recurrence(12, 0, 2, {}, {}, {3, 4, 5})},
};

QString screensFolder()
{
    return ferlotest::screensFolder() + QStringLiteral("/editor-recurrence");
}

QStringList screenPaths(const QString& scale)
{
    QStringList paths;
    for (const QString& theme : ferlotest::screenshotThemes())
        for (const Shot& shot : shots)
            paths.append(screensFolder() + QStringLiteral("/recurrence-%1-%2-%3x.png").arg(shot.name, theme, scale));
    return paths;
}

bool waitExposed(QWidget* window)
{
    return ferlotest::processEventsUntil([window] {
        return window->windowHandle() && window->windowHandle()->isExposed();
    });
}

// The row's two controls in a window, the menu open below the button and
// the grid's submenu beside the menu; the part of the screen holding all
// three is saved.
bool shootOpenMenu(const Shot& shot, const QString& path)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    WiredEditor wired;
    layout->addWidget(wired.popUp.get());
    layout->addWidget(wired.timePicker.get());
    layout->addStretch(1);
    wired.editor->setObjectValue(platform::Value(shot.value));
    row.resize(420, row.sizeHint().height());
    row.move(20, 20);
    row.show();
    if (!waitExposed(&row))
        return false;
    QMenu* menu = wired.editor->menu();
    menu->popup(wired.popUp->mapToGlobal(QPoint(0, wired.popUp->height())));
    if (!waitExposed(menu))
        return false;
    QAction* gridItem = (wired.editor.get()->*shot.gridAction)();
    menu->setActiveAction(gridItem);
    const QRect itemRect = menu->actionGeometry(gridItem);
    gridItem->menu()->popup(menu->mapToGlobal(itemRect.topRight()));
    if (!waitExposed(gridItem->menu()))
        return false;
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    const QRect area = row.frameGeometry().united(menu->frameGeometry()).united(gridItem->menu()->frameGeometry());
    const bool saved = row.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path, "PNG");
    gridItem->menu()->close();
    menu->close();
    layout->removeWidget(wired.popUp.get());
    layout->removeWidget(wired.timePicker.get());
    wired.popUp->setParent(nullptr);
    wired.timePicker->setParent(nullptr);
    return saved;
}

class RecurrenceEditorScreensTest : public ::testing::Test {};

TEST_F(RecurrenceEditorScreensTest, WritesTheMenuOpenOnItsButtonWithEachGridLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable)) {
        ASSERT_TRUE(QDir().mkpath(screensFolder()));
        const QStringList paths = screenPaths(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
        qsizetype next = 0;
        for (const QString& theme : ferlotest::screenshotThemes()) {
            ferlotest::applyScreenshotTheme(theme);
            for (const Shot& shot : shots)
                EXPECT_TRUE(shootOpenMenu(shot, paths.at(next++))) << shot.name;
        }
        return;
    }
    QDir().mkpath(screensFolder());
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable,
                                                   QStringLiteral("RecurrenceEditorScreensTest.*"), screenPaths, 300))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace
