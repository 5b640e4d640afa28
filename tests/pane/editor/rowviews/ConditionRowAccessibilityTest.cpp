// Every control of the condition rows is reached with Tab and named after
// its row.

#include "tests/pane/editor/rowviews/ConditionRowGallery.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "pane/common/fields/UnitField.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>

using namespace rowviewstest;

namespace {

class ConditionRowAccessibilityTest : public RowsTest {};

TEST_F(ConditionRowAccessibilityTest, TabReachesEveryControlAndEachIsNamedByItsRow)
{
    // The gallery gives one window with many kinds of row, so a single walk covers their controls
    // together.
    ConditionRowGallery gallery;
    gallery.show();
    gallery.activateWindow();
    // Keyboard focus needs an active window; without this wait the Tab walk could start before
    // focus can move.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
    const QSet<QWidget*> stops = ferlotest::visibleTabStops(&gallery);
    // An empty or nearly empty set would make the next check pass without testing much, and
    // begin() needs at least one element.
    ASSERT_GT(stops.size(), 30);
    // A QSet has no order, so the walk starts at an arbitrary stop. Two steps more than there are
    // stops leave room to come round to the start.
    ferlotest::expectNamedAndReached(stops, ferlotest::tabWalk(*stops.begin(), int(stops.size()) + 2));
}

TEST_F(ConditionRowAccessibilityTest, ControlNamesFollowTheEditedRow)
{
    const OpenRow open = openRow(leaf("name", "string ends with", "pdf"));
    SimpleContent& content = open.simple();
    EXPECT_EQ(content.attributePopUp()->accessibleName(), "Attribute: Name ends with pdf");
    // The typed "x" turns "pdf" into "pdfx" without Return or a change of focus, and the
    // operator's name must follow although only the value was edited.
    QTest::keyClicks(open.area().stringField(), QStringLiteral("x"));
    EXPECT_EQ(content.operatorPopUp()->accessibleName(), "Operator: Name ends with pdfx");
    EXPECT_EQ(open.area().stringField()->accessibleName(), "Value: Name ends with pdfx");
}

TEST_F(ConditionRowAccessibilityTest, TabGoesFromAttributeToOperatorToEachValueControlInReadingOrder)
{
    const OpenRow open = openRow(leaf("sizeObject", "bytes greater", 2000000));
    open.content->show();
    open.content->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(open.content.get()));
    // A size has two value controls, the amount and its unit, which makes four stops in this row.
    const QWidget* order[] = {open.simple().attributePopUp(), open.simple().operatorPopUp(),
                              open.area().sizeField()->amountField(), open.area().sizeField()->unitPopUp()};
    open.simple().attributePopUp()->setFocus(Qt::TabFocusReason);
    for (const QWidget* expected : order) {
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->accessibleName().toStdString();
        // The key goes to the widget that really has focus, so the walk follows the actual Tab
        // order even after a mismatch.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

} // namespace
