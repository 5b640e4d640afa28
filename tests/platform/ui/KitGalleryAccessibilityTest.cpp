/*
 * Walks the gallery with Tab, first the whole window and then the open popover, and compares the
 * controls reached with the visible tab stops.
 */
#include "tests/platform/ui/KitGallery.h"

#include "platform/ui/Popover.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

using ferlotest::expectNamedAndReached;
using ferlotest::tabWalk;
using ferlotest::visibleTabStops;

TEST(KitGalleryAccessibilityTest, TabReachesEveryControlAndEachHasAName)
{
    KitGallery gallery;
    gallery.show();
    gallery.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
    Popover* popover = gallery.findChild<Popover*>();
    ASSERT_NE(popover, nullptr);
    QSet<QWidget*> stops = visibleTabStops(&gallery);
    // Guards against a nearly empty gallery, for which the walk would prove little.
    ASSERT_GT(stops.size(), 10);
    expectNamedAndReached(stops, tabWalk(*stops.begin(), int(stops.size()) + 2));

    gallery.openPopover();
    stops = visibleTabStops(popover);
    ASSERT_EQ(stops.size(), 2);
    // Ten steps over two stops go round several times, so focus that escaped the popover would add
    // a third widget to the set.
    const QSet<QWidget*> reached = tabWalk(*stops.begin(), 10);
    expectNamedAndReached(stops, reached);
    EXPECT_EQ(reached, stops) << "Tab stays in the popover";
}

} // namespace
} // namespace platform::ui
