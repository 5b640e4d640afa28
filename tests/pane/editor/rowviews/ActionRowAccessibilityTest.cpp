// Every control of the action rows and their option panels is reached with
// Tab and named after its row.

#include "tests/pane/editor/rowviews/ActionRowGallery.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "pane/editor/rowviews/ActionValueArea.h"

#include "platform/ui/ValueDisplay.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace rowviewstest;

namespace {

// Follows keyboard focus with Tab, first over a whole gallery of rows and option panels and then
// over a single row. Both tests show and activate their window and wait until it is active,
// because Qt reports no focus widget for a window that is not.
class ActionRowAccessibilityTest : public ActionRowsTest {};

TEST_F(ActionRowAccessibilityTest, TabReachesEveryControlOfRowsAndPanelsAndEachIsNamed)
{
    ActionRowGallery gallery;
    gallery.show();
    gallery.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
    const QSet<QWidget*> stops = ferlotest::visibleTabStops(&gallery);
    // An empty or nearly empty set would let the next check pass without proving anything, so the
    // gallery must supply at least 31 stops.
    ASSERT_GT(stops.size(), 30);
    ferlotest::expectNamedAndReached(stops, ferlotest::tabWalk(gallery.rows().front().content->kindPopUp(),
                                                               int(stops.size()) + 2));
}

TEST_F(ActionRowAccessibilityTest, TabGoesFromTheKindToTheFolderPopUpAndBack)
{
    OpenAction open = openAction(nullptr);
    open.content->show();
    open.content->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(open.content.get()));
    const ComVantorel_FerloActionValueArea& area = *open.content->valueArea();
    // The first control stands at the end again because the row has just two stops: the second Tab
    // has to wrap round to the kind pop-up.
    const QWidget* order[] = {open.content->kindPopUp(), area.folderPopUp(), open.content->kindPopUp()};
    open.content->kindPopUp()->setFocus(Qt::TabFocusReason);
    for (const QWidget* expected : order) {
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->accessibleName().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(open.content->kindPopUp()->accessibleName(), "Action: Move to folder: None");
}

} // namespace
