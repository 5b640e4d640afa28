/*
 * Checks where the tab bar puts its cells and how it answers to menus, clicks, keys and tab
 * changes. Most tests build a BarWindow, add tabs and compare the bar's cells with exact pixel
 * values or the view's selection with the expected tab. Widths are given as the room for the cells
 * plus the margins, so the expected numbers can be worked out by hand. Animations are moved along
 * by setting their time, so no test has to wait.
 */
#include "TabBarFixture.h"

#include "helper/tabbar/PSMOverflowPopUpButton.h"
#include "helper/tabbar/PSMRolloverButton.h"
#include "helper/tabbar/PSMTabStyle.h"

#include <QMenu>
#include <QVariantAnimation>

namespace {

using tabbartest::BarWindow;

// Unified margins: 5 left, 24 right.
constexpr int unifiedMargins = 29;

// `available` is the room left for cells once the margins are taken off, `visible` how many cells
// stay in the bar, and `width` the width of each of those.
struct LayoutCase {
    int tabs;
    int available;
    int visible;
    double width;
};

class TabBarLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TabBarLayoutTest, CellsShareTheRoomDownToTheMinimumAndTheRestOverflow)
{
    const LayoutCase& layout = GetParam();
    // The bar gets its margins on top of the room wanted: 471 + 29 makes a window 500 wide.
    BarWindow window(layout.available + unifiedMargins);
    window.bar->setCellOptimumWidth(150);
    for (int tab = 0; tab < layout.tabs; ++tab)
        window.addTab(QStringLiteral("Tab %1").arg(tab));

    ASSERT_EQ(window.bar->availableCellWidth(), layout.available);
    // When tabs overflow, the bar's own number is one higher than the cells that stay: 12 tabs
    // with 4 in the bar give 5, while 4 tabs that all fit give 4.
    EXPECT_EQ(window.bar->numberOfVisibleTabs(), layout.visible + (layout.tabs > layout.visible ? 1 : 0));
    // Cells start at the left margin of 5 and touch each other, so with a width of 117 they begin
    // at 5, 122, 239 and 356.
    double x = 5;
    for (int index = 0; index < layout.tabs; ++index) {
        const PSMTabBarCell& cell = *window.bar->cells()[std::size_t(index)];
        EXPECT_EQ(cell.isInOverflowMenu(), index >= layout.visible) << index;
        if (index < layout.visible) {
            EXPECT_EQ(cell.frame(), QRectF(x, 0, layout.width, 22)) << index;
            x += layout.width;
        }
    }
    QMenu* menu = window.bar->overflowMenu();
    if (layout.tabs == layout.visible) {
        EXPECT_EQ(menu, nullptr);
        return;
    }
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), layout.tabs - layout.visible);
    // Tab numbers start at 0, so the first tab that doesn't fit has the number of visible ones:
    // with 4 in the bar, the menu begins at "Tab 4".
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Tab %1").arg(layout.visible));
    // The button takes up the right margin: in a bar 500 wide its left edge is at 500 - 24 + 1 =
    // 477.
    EXPECT_EQ(window.bar->overflowPopUpButton()->geometry(),
              QRect(layout.available + unifiedMargins - 24 + 1, 0, 24, 22));
    EXPECT_FALSE(window.bar->addTabButton()->isVisible());
}

// In 471, three cells keep the wanted 150 (450 in all). Four would need 600, so they share the
// room: 471 / 4 is 117.75, cut to 117. Five would get only 94 each, which is too narrow, so the
// fifth overflows and four stay at 117. In 300, three cells of 100 are still accepted. In 150, two
// would get 75, so one cell has it all.
INSTANTIATE_TEST_SUITE_P(Widths, TabBarLayoutTest,
                         ::testing::Values(LayoutCase{1, 471, 1, 150}, LayoutCase{3, 471, 3, 150},
                                           LayoutCase{4, 471, 4, 117}, LayoutCase{5, 471, 4, 117},
                                           LayoutCase{12, 471, 4, 117}, LayoutCase{1, 300, 1, 150},
                                           LayoutCase{3, 300, 3, 100}, LayoutCase{12, 300, 3, 100},
                                           LayoutCase{1, 150, 1, 150}, LayoutCase{3, 150, 1, 150},
                                           LayoutCase{12, 150, 1, 150}));

TEST(TabBarOverflowTest, ListsCountsAndSelectsThroughTheMenu)
{
    // 179 less the margins of 29 leaves 150, room for just one cell, so the second tab has to go
    // into the menu.
    BarWindow window(179);
    window.bar->setCellOptimumWidth(150);
    window.addTab(QStringLiteral("First"));
    window.addTab(QStringLiteral("Counted"), 3);
    QMenu* menu = window.bar->overflowMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Counted (3)"));
    // The first tab is still the selected one, so the entry for the second has no check mark.
    EXPECT_FALSE(menu->actions().first()->isChecked());

    menu->actions().first()->trigger();
    EXPECT_EQ(window.view->selectedTabViewItem(), window.view->tabViewItemAtIndex(1));
    // The menu is asked for again, since selecting a tab may have laid out the bar anew and
    // replaced the one held in `menu`.
    ASSERT_NE(window.bar->overflowMenu(), nullptr);
    EXPECT_TRUE(window.bar->overflowMenu()->actions().first()->isChecked());
}

TEST(TabBarHidingTest, ASingleTabHidesTheBarAndTheWindowGivesUpItsHeight)
{
    BarWindow window(400, 300);
    window.bar->setHideForSingleTab(true);
    window.addTab(QStringLiteral("Only"));
    EXPECT_TRUE(window.bar->isTabBarHidden());
    EXPECT_FALSE(window.bar->isVisible());
    // The bar's 22 pixels are taken off the window and not handed to the tab view. They come back
    // with the second tab.
    EXPECT_EQ(window.window->height(), 300 - 22);

    window.addTab(QStringLiteral("Second"));
    EXPECT_FALSE(window.bar->isTabBarHidden());
    EXPECT_TRUE(window.bar->isVisible());
    EXPECT_EQ(window.window->height(), 300);

    // It is the number of tabs that counts: removing the first leaves "Second" alone, and the bar
    // hides again.
    window.view->removeTabViewItem(window.view->tabViewItemAtIndex(0));
    EXPECT_TRUE(window.bar->isTabBarHidden());
    EXPECT_EQ(window.window->height(), 300 - 22);
}

TEST(TabBarHidingTest, OnceActiveTheBarSlidesUnlessLessMotionIsAsked)
{
    BarWindow window(400, 300);
    window.bar->setHideForSingleTab(true);
    platform::ui::MotionSetting motion;
    // The animation is allowed from the start, so the missing slide below can only come from the
    // window not having been active.
    motion.setDesktopAllowsAnimations(true);
    window.bar->setMotionSetting(&motion);
    window.addTab(QStringLiteral("Only"));
    EXPECT_EQ(window.bar->slideAnimation(), nullptr) << "not before the window was first active";
    EXPECT_EQ(window.window->height(), 300 - 22);
    // The event is sent by hand to tell the bar that activation changed, so the test doesn't
    // depend on the platform giving the window focus.
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(window.bar, &activation);

    window.addTab(QStringLiteral("Second"));
    QVariantAnimation* slide = window.bar->slideAnimation();
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration(), 150);
    EXPECT_FALSE(window.bar->isTabBarHidden());
    EXPECT_TRUE(window.bar->isVisible());
    // Halfway through the 150 ms the bar has half its height, 11 of 22, and the window has given
    // up the other half: 300 - 11 = 289.
    slide->setCurrentTime(75);
    EXPECT_EQ(window.bar->height(), 11);
    EXPECT_EQ(window.window->height(), 300 - 11);
    // At its end the bar lets go of the animation, so `slide` mustn't be used after this until it
    // is fetched again.
    slide->setCurrentTime(150);
    EXPECT_EQ(window.bar->slideAnimation(), nullptr);
    EXPECT_EQ(window.bar->height(), 22);
    EXPECT_EQ(window.window->height(), 300);

    // Hiding slides the other way, and ends hidden.
    window.view->removeTabViewItem(window.view->tabViewItemAtIndex(0));
    slide = window.bar->slideAnimation();
    ASSERT_NE(slide, nullptr);
    slide->setCurrentTime(150);
    EXPECT_FALSE(window.bar->isVisible());
    EXPECT_EQ(window.window->height(), 300 - 22);

    platform::ui::MotionSetting lessMotion;
    // With reduced motion the bar goes to its full height at once, and there is no animation to
    // step through.
    lessMotion.setReduced(true);
    window.bar->setMotionSetting(&lessMotion);
    window.addTab(QStringLiteral("Third"));
    EXPECT_EQ(window.bar->slideAnimation(), nullptr);
    EXPECT_TRUE(window.bar->isVisible());
    EXPECT_EQ(window.window->height(), 300);
}

TEST(TabBarCloseTest, TheOnlyTabCannotBeClosedUnlessAllowed)
{
    BarWindow window(500);
    window.addTab(QStringLiteral("Only"));
    const PSMTabBarCell* cell = window.bar->cells().front().get();
    EXPECT_TRUE(cell->isCloseButtonSuppressed());
    // The button's rectangle is valid even while the button is suppressed, so the click lands
    // where it would be and the tab stays because closing is refused, not because the click
    // missed.
    const QPointF close = window.bar->style().closeButtonRectForTabCell(*cell).center();
    EXPECT_TRUE(window.bar->style().closeButtonRectForTabCell(*cell).isValid());
    tabbartest::sendMouse(window.bar, QEvent::MouseButtonPress, close, Qt::LeftButton);
    tabbartest::sendMouse(window.bar, QEvent::MouseButtonRelease, close, Qt::NoButton);
    EXPECT_EQ(window.view->numberOfTabViewItems(), 1);

    window.addTab(QStringLiteral("Second"));
    // Adding a tab may rebuild the cells, so the pointer is taken again. The click point is kept:
    // the first cell's button is still there.
    cell = window.bar->cells().front().get();
    EXPECT_FALSE(cell->isCloseButtonSuppressed());
    tabbartest::sendMouse(window.bar, QEvent::MouseButtonPress, close, Qt::LeftButton);
    tabbartest::sendMouse(window.bar, QEvent::MouseButtonRelease, close, Qt::NoButton);
    ASSERT_EQ(window.view->numberOfTabViewItems(), 1);
    // The count alone wouldn't show which tab went; the remaining title proves that it was the
    // first.
    EXPECT_EQ(window.bar->cells().front()->stringValue(), QStringLiteral("Second"));
}

TEST(TabBarClickTest, AClickSelectsAndArrowKeysMoveTheSelection)
{
    BarWindow window(500);
    window.addTab(QStringLiteral("A"));
    window.addTab(QStringLiteral("B"));
    const QPointF onB = window.bar->cells()[1]->frame().center();
    tabbartest::sendMouse(window.bar, QEvent::MouseButtonPress, onB, Qt::LeftButton);
    tabbartest::sendMouse(window.bar, QEvent::MouseButtonRelease, onB, Qt::NoButton);
    EXPECT_EQ(window.view->selectedTabViewItem()->label(), QStringLiteral("B"));
    EXPECT_TRUE(window.bar->cells()[1]->isSelected());
    EXPECT_FALSE(window.bar->cells()[0]->isSelected());

    // The selection is on B, the last tab, so moving right wraps round to A.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(window.bar, &right);
    EXPECT_EQ(window.view->selectedTabViewItem()->label(), QStringLiteral("A"));
}

// Content that asks for every part a cell can show: an icon, a count and the progress indicator.
class BusyContent : public FerloTabContent {
public:
    // The desktop's icon theme may have no "folder", and a null icon would leave that part out, so
    // a plain red square steps in.
    QIcon icon() const override { return QIcon::fromTheme(QStringLiteral("folder")).isNull() ? fallback() : QIcon::fromTheme(QStringLiteral("folder")); }
    int objectCount() const override { return 3; }
    bool isProcessing() const override { return true; }

private:
    static QIcon fallback()
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    }
};

TEST(TabStyleTest, NamesSelectStylesAndAFullCellNeedsEveryPartsWidth)
{
    EXPECT_EQ(PSMTabStyle::styleNamed(QStringLiteral("Aqua"))->name(), QStringLiteral("Aqua"));
    EXPECT_EQ(PSMTabStyle::styleNamed(QStringLiteral("Unified"))->name(), QStringLiteral("Unified"));
    // A name that isn't known falls back to Metal instead of giving no style.
    EXPECT_EQ(PSMTabStyle::styleNamed(QStringLiteral("Glass"))->name(), QStringLiteral("Metal"));
    EXPECT_EQ(PSMTabStyle::styleNamed(QStringLiteral("Metal"))->leftMarginForTabBarControl(), 10);
    EXPECT_EQ(PSMTabStyle::styleNamed(QStringLiteral("Aqua"))->leftMarginForTabBarControl(), 0);

    BarWindow window(500);
    // The item is built by hand, since BarWindow::addTab() can only make content with a count.
    auto* item = new FerloTabViewItem(QStringLiteral("Busy"), new QWidget, new BusyContent);
    item->content()->setParent(item);
    window.view->addTabViewItem(item);
    // A second tab is needed because the close button of an only tab is suppressed, and its width
    // is part of the sum below.
    window.addTab(QStringLiteral("Other"));
    const PSMTabBarCell& cell = *window.bar->cells().front();
    // The sum below holds only if all the parts are present, so this is checked before any width
    // is.
    ASSERT_TRUE(cell.hasCloseButton() && !cell.isCloseButtonSuppressed() && cell.hasIcon() && cell.isIndicatorShown());
    const QRectF badge = window.bar->style().objectCounterRectForTabCell(cell);
    EXPECT_GE(badge.width(), 20);
    EXPECT_EQ(badge.height(), 14);
    // The fixed terms come to 6 + 20 + 30 + 20 + 6 = 82, and the two gaps of 4 make it 90. The
    // widths of the close button and the badge are added to that, and the result is rounded up to
    // a whole pixel.
    const double expected = 6 + (PSMTabStyle::closeButtonSize.width() + 4) + 20 + 30 + (badge.width() + 4) + 20 + 6;
    EXPECT_EQ(cell.minimumWidthOfCell(), std::ceil(expected));
    // The badge stands left of the indicator, both at the cell's right end.
    const QRectF indicator = window.bar->style().indicatorRectForTabCell(cell);
    EXPECT_EQ(indicator.right(), cell.frame().right() - 6);
    EXPECT_EQ(badge.right(), indicator.left() - 4);
}

} // namespace

namespace {

TEST(TabBarSizeToFitTest, CellsTakeTheirTitlesWidthWithinTheLimitsAndTheRowFits)
{
    // The same room of 471 as in the cases above, but here each cell follows its own title instead
    // of a shared width.
    BarWindow window(471 + unifiedMargins);
    window.bar->setSizeCellsToFit(true);
    window.addTab(QStringLiteral("A"));
    const double shortWidth = window.bar->cells().front()->width();
    EXPECT_EQ(shortWidth, window.bar->cells().front()->desiredWidthOfCell());
    window.addTab(QString(200, QLatin1Char('W')));
    // 200 wide letters would need far more than the bar has; the cell stops at the upper limit of
    // 280.
    EXPECT_EQ(window.bar->cells()[1]->width(), 280);
    // Four more make six tabs, too many for the row at these widths, so some have to overflow.
    for (int tab = 0; tab < 4; ++tab)
        window.addTab(QStringLiteral("A rather long tab title %1").arg(tab));

    double total = 0;
    int visible = 0;
    for (const auto& cell : window.bar->cells()) {
        if (cell->isInOverflowMenu())
            continue;
        ++visible;
        total += cell->width();
        // A cell may be narrower than 100 only down to what the short title takes: if "A" needs 60
        // the floor is 60, and if it needs 130 the floor is 100.
        EXPECT_GE(cell->width(), std::min(shortWidth, 100.0));
    }
    EXPECT_LE(total, 471);
    EXPECT_LT(visible, 6);
    ASSERT_NE(window.bar->overflowMenu(), nullptr);
    // Each tab is either in the row or in the menu: with four visible, the menu has two entries.
    EXPECT_EQ(window.bar->overflowMenu()->actions().size(), 6 - visible);
}

} // namespace
