// A resizable popover under a real pointer (Xvfb, xdotool): its grip
// dragged outwards makes it larger by as much as the pointer moved, with
// its tail still on its anchor; dragged far inwards it stops at the size
// its content needs.

#include "platform/ui/MotionSetting.h"
#include "platform/ui/Popover.h"
#include "platform/ui/PopoverResizeGrip.h"
#include "tests/support/widgets/RealInput.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

constexpr const char* childVariable = "FERLO_POPOVER_RESIZE_CHILD";
using ferlotest::RealInput;
using platform::ui::Popover;

void dragBy(QWidget* grip, QPoint by)
{
    const QPoint from = RealInput::globalCentre(grip);
    // The grip's own pixels scale with the screen: so does the way moved.
    const qreal scale = grip->devicePixelRatioF();
    ASSERT_TRUE(RealInput::run(RealInput::dragCommands(from, from + (QPointF(by) * scale).toPoint())));
    QApplication::processEvents();
}

void runResizeCases()
{
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 700, 520);
    auto* anchor = new QPushButton(QStringLiteral("Open"), &window);
    anchor->setGeometry(40, 30, 90, 28);
    window.show();
    ASSERT_TRUE(RealInput::focusWindow(&window));
    platform::ui::MotionSetting still;
    still.setReduced(true);
    auto* popover = new Popover(&window);
    popover->setMotionSetting(&still);
    auto* content = new QWidget;
    content->setMinimumSize(200, 120);
    popover->setContent(content);
    popover->setResizable(true);
    popover->open(anchor);
    ASSERT_TRUE(RealInput::waitFor([popover] { return popover->isVisible(); }));
    auto* grip = popover->findChild<platform::ui::PopoverResizeGrip*>();
    ASSERT_TRUE(grip && grip->isVisible());

    const QSize fitted = popover->bodySize();
    dragBy(grip, QPoint(80, 50));
    EXPECT_EQ(popover->bodySize(), fitted + QSize(80, 50));
    const QRect onAnchor(anchor->pos(), anchor->size());
    EXPECT_TRUE(onAnchor.adjusted(-1, -1, 1, 1).contains(popover->mapTo(&window, popover->tailTip())));
    EXPECT_TRUE(window.rect().contains(popover->geometry()));

    dragBy(grip, QPoint(-150, -100));
    EXPECT_EQ(popover->bodySize(), fitted);
    popover->dismiss();
}

TEST(PopoverResizeXvfbTest, TheGripMakesThePopoverLargerButNeverSmallerThanItsContent)
{
    for (const char* scale : {"1", "2"})
        ferlotest::runWithRealInput(childVariable, runResizeCases,
                                    QStringLiteral("PopoverResizeXvfbTest.*"), QString::fromLatin1(scale));
}

} // namespace
