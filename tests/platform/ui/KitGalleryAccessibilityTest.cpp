#include "tests/platform/ui/KitGallery.h"

#include "platform/ui/Popover.h"

#include <QApplication>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// The Tab stops of `root` that can be seen.
QSet<QWidget*> tabStops(QWidget* root)
{
    QSet<QWidget*> stops;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            stops.insert(widget);
    }
    return stops;
}

// Where Tab goes from `start`, until it comes back or has gone too far.
QSet<QWidget*> tabWalk(QWidget* start, int bound)
{
    QSet<QWidget*> seen;
    start->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < bound; ++step) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || seen.contains(focus))
            break;
        seen.insert(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return seen;
}

void expectNamedAndReached(const QSet<QWidget*>& stops, const QSet<QWidget*>& reached)
{
    for (QWidget* stop : stops) {
        EXPECT_FALSE(stop->accessibleName().isEmpty()) << stop->metaObject()->className();
        EXPECT_TRUE(reached.contains(stop)) << stop->metaObject()->className() << " is not reached by Tab";
    }
}

TEST(KitGalleryAccessibilityTest, TabReachesEveryControlAndEachHasAName)
{
    KitGallery gallery;
    gallery.show();
    gallery.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
    Popover* popover = gallery.findChild<Popover*>();
    ASSERT_NE(popover, nullptr);
    QSet<QWidget*> stops = tabStops(&gallery);
    ASSERT_GT(stops.size(), 10);
    expectNamedAndReached(stops, tabWalk(*stops.begin(), int(stops.size()) + 2));

    gallery.openPopover();
    stops = tabStops(popover);
    ASSERT_EQ(stops.size(), 2);
    const QSet<QWidget*> reached = tabWalk(*stops.begin(), 10);
    expectNamedAndReached(stops, reached);
    EXPECT_EQ(reached, stops) << "Tab stays in the popover";
}

} // namespace
} // namespace platform::ui
