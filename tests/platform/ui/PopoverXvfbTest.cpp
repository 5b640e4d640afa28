// Popovers under a real pointer (Xvfb, xdotool):
// - a resizable one's grip dragged outwards makes it larger by as much as
//   the pointer moved, with its tail still on its anchor; dragged far
//   inwards it stops at the size its content needs;
// - a detachable one dragged by its frame follows the pointer off its
//   anchor, a press elsewhere leaves it open once its owner said so, and
//   its close button closes it.

#include "platform/ui/MotionSetting.h"
#include "platform/ui/Popover.h"
#include "platform/ui/PopoverResizeGrip.h"
#include "tests/support/widgets/RealInput.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using ferlotest::RealInput;
using platform::ui::Popover;

// A window with an "Open" button near its top-left corner, and a popover of
// a 200 x 120 content, still (reduced motion), opened on that button by open().
struct Stage {
    Stage()
    {
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, 700, 520);
        anchor = new QPushButton(QStringLiteral("Open"), &window);
        anchor->setGeometry(40, 30, 90, 28);
        still.setReduced(true);
        popover = new Popover(&window);
        popover->setMotionSetting(&still);
        auto* content = new QWidget;
        content->setMinimumSize(200, 120);
        popover->setContent(content);
    }

    // Shows the window and opens the popover; false when either did not happen.
    bool open()
    {
        window.show();
        if (!RealInput::focusWindow(&window))
            return false;
        popover->open(anchor);
        return RealInput::waitFor([this] { return popover->isVisible(); });
    }

    QWidget window;
    QPushButton* anchor = nullptr;
    platform::ui::MotionSetting still;
    Popover* popover = nullptr;
};

// Drags from `from` (a screen pixel) by `by` in the widgets' own units.
void dragBy(const QWidget* over, QPoint from, QPoint by)
{
    // The widgets' own pixels scale with the screen: so does the way moved.
    const qreal scale = over->devicePixelRatioF();
    ASSERT_TRUE(RealInput::run(RealInput::dragCommands(from, from + (QPointF(by) * scale).toPoint())));
    QApplication::processEvents();
}

void runResizeCases()
{
    Stage stage;
    Popover* popover = stage.popover;
    popover->setResizable(true);
    ASSERT_TRUE(stage.open());
    auto* grip = popover->findChild<platform::ui::PopoverResizeGrip*>();
    ASSERT_TRUE(grip && grip->isVisible());

    const QSize fitted = popover->bodySize();
    dragBy(grip, RealInput::globalCentre(grip), QPoint(80, 50));
    EXPECT_EQ(popover->bodySize(), fitted + QSize(80, 50));
    const QRect onAnchor(stage.anchor->pos(), stage.anchor->size());
    EXPECT_TRUE(onAnchor.adjusted(-1, -1, 1, 1).contains(popover->mapTo(&stage.window, popover->tailTip())));
    EXPECT_TRUE(stage.window.rect().contains(popover->geometry()));

    dragBy(grip, RealInput::globalCentre(grip), QPoint(-150, -100));
    EXPECT_EQ(popover->bodySize(), fitted);
    popover->dismiss();
}

void runDetachCases()
{
    Stage stage;
    Popover* popover = stage.popover;
    auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &stage.window);
    elsewhere->setGeometry(560, 460, 110, 28);
    popover->setDetachable(true);
    popover->setCloseButtonShown(true);
    QObject::connect(popover, &Popover::detached, popover, [popover] { popover->setClosesOnOutsideClick(false); });
    ASSERT_TRUE(stage.open());

    const QPoint start = popover->pos();
    // The frame below the content, halfway across.
    const QPoint frame(popover->width() / 2, popover->height() - 4);
    dragBy(popover, RealInput::screenPoint(popover, frame), QPoint(180, 140));
    ASSERT_TRUE(RealInput::waitFor([popover] { return popover->isDetached(); }));
    EXPECT_EQ(popover->pos(), start + QPoint(180, 140));
    EXPECT_TRUE(stage.window.rect().contains(popover->geometry()));

    ASSERT_TRUE(RealInput::click(elsewhere));
    QApplication::processEvents();
    EXPECT_TRUE(popover->isOpen()) << "a press elsewhere left the detached popover open";

    ASSERT_TRUE(RealInput::click(popover->closeButton()));
    EXPECT_TRUE(RealInput::waitFor([popover] { return !popover->isOpen(); }));
}

TEST(PopoverResizeXvfbTest, TheGripMakesThePopoverLargerButNeverSmallerThanItsContent)
{
    for (const char* scale : {"1", "2"})
        ferlotest::runWithRealInput("FERLO_POPOVER_RESIZE_CHILD", runResizeCases,
                                    QStringLiteral("PopoverResizeXvfbTest.*"), QString::fromLatin1(scale));
}

TEST(PopoverDetachXvfbTest, DraggedByItsFrameItLeavesItsAnchorAndClosesWithItsButton)
{
    for (const char* scale : {"1", "2"})
        ferlotest::runWithRealInput("FERLO_POPOVER_DETACH_CHILD", runDetachCases,
                                    QStringLiteral("PopoverDetachXvfbTest.*"), QString::fromLatin1(scale));
}

} // namespace
