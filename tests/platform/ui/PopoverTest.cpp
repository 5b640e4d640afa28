/*
 * Drives popovers in a small shown window with simulated keys and mouse, and checks their place,
 * focus, closing, animation, resizing and detaching. The fixture lays out five buttons as anchors;
 * makePopover builds a popover with content and openFrom opens it from a button. Motion starts out
 * reduced, so opening, closing and resizing take effect within the call. Tests about animation
 * turn motion on and then either process events or set the animation's time by hand. The tail's
 * tip is mapped from the popover into the window before it is compared with an anchor.
 */
#include "platform/ui/MotionSetting.h"
#include "platform/ui/Popover.h"
#include "platform/ui/PopoverResizeGrip.h"

#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

namespace platform::ui {
namespace {

// A window with a button near each edge and in the middle; popovers hold a
// line edit and a button.
class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(500, 360);
        // Tests pick a button by its index here: 0 top left, 1 top right, 2 bottom left, 3 bottom
        // right, 4 in the middle. Moving or reordering them changes the side on which popovers
        // open.
        const QPoint places[] = {{10, 10}, {400, 10}, {10, 320}, {400, 320}, {220, 170}};
        for (const QPoint& place : places) {
            auto* button = new QPushButton(QStringLiteral("Open"), window_.get());
            button->setGeometry(QRect(place, QSize(80, 28)));
            buttons_.append(button);
        }
        motion_.setReduced(true);
        window_->show();
        window_->activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks would fail without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // The popover belongs to the window and goes with it. edit_ and inner_ point into the popover
    // made last, so a test with two popovers must save the first one's pointers before the second
    // call. The edit is created before the button, which gives the tab order the tests count on.
    Popover* makePopover(QWidget* inWindow)
    {
        auto* popover = new Popover(inWindow);
        auto* content = new QWidget;
        content->setMinimumSize(160, 70);
        edit_ = new QLineEdit(content);
        edit_->setGeometry(8, 8, 140, 24);
        inner_ = new QPushButton(QStringLiteral("Inner"), content);
        inner_->setGeometry(8, 38, 80, 24);
        popover->setContent(content);
        popover->setMotionSetting(&motion_);
        return popover;
    }

    void openFrom(Popover* popover, QPushButton* button)
    {
        // The button has the focus before the popover opens, so a test can see the focus move into
        // the popover and come back.
        button->setFocus();
        popover->open(button);
    }

    std::unique_ptr<QWidget> window_;
    QList<QPushButton*> buttons_;
    QLineEdit* edit_ = nullptr;
    QPushButton* inner_ = nullptr;
    MotionSetting motion_;
};

TEST_F(PopoverTest, OpensInsideTheWindowWithItsTailOnTheAnchorAndTakesTheFocus)
{
    Popover* popover = makePopover(window_.get());
    // The same popover serves all five anchors, so each opening must work out side and tail
    // afresh.
    for (QPushButton* button : buttons_) {
        openFrom(popover, button);
        ASSERT_TRUE(popover->isVisible());
        EXPECT_EQ(popover->parentWidget(), window_.get());
        EXPECT_TRUE(window_->rect().contains(popover->geometry()));
        const QRect anchor(button->mapTo(window_.get(), QPoint()), button->size());
        EXPECT_FALSE(popover->geometry().intersects(anchor));
        const QPoint tip = popover->mapTo(window_.get(), popover->tailTip());
        // The tip may stand one pixel outside the anchor, on the row or column next to its edge,
        // hence the rectangle widened by one.
        EXPECT_TRUE(anchor.adjusted(-1, -1, 1, 1).contains(tip)) << tip.x() << "," << tip.y();
        EXPECT_EQ(QApplication::focusWidget(), edit_);
        popover->dismiss();
    }
}

TEST_F(PopoverTest, EscapeClosesItAndTheFocusGoesBackToTheOpeningControl)
{
    Popover* popover = makePopover(window_.get());
    int closings = 0;
    QObject::connect(popover, &Popover::closed, [&closings] { ++closings; });
    openFrom(popover, buttons_[4]);
    // The key goes to the line edit that has the focus, as it would from a user typing there, and
    // must still close the popover around it.
    QTest::keyClick(edit_, Qt::Key_Escape);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(popover->isOpen());
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(QApplication::focusWidget(), buttons_[4]);
}

TEST_F(PopoverTest, AClickOutsideClosesItButAClickInsideDoesNot)
{
    Popover* popover = makePopover(window_.get());
    openFrom(popover, buttons_[0]);
    auto* label = new QLabel(QStringLiteral("Label"), popover->content());
    label->setGeometry(100, 38, 50, 24);
    // Qt does not show a child added to a parent that is already visible, so the label needs its
    // own show().
    label->show();
    // A button takes the press; a label and empty room pass it on to the window.
    const struct {
        const char* place;
        QWidget* widget;
        // The point is in the widget's own coordinates. (150, 66) lies within the content's 160 by
        // 70 but past the line edit, which ends at x 147, and past the button and the label, which
        // end at y 61.
        QPoint at;
    } inside[] = {
        {"a button", inner_, inner_->rect().center()},
        {"a label", label, label->rect().center()},
        {"empty room", popover->content(), QPoint(150, 66)},
    };
    for (const auto& c : inside) {
        SCOPED_TRACE(c.place);
        QTest::mouseClick(c.widget, Qt::LeftButton, {}, c.at);
        EXPECT_TRUE(popover->isOpen());
    }
    // (480, 200) is empty window: the buttons on the right end at x 479 and stand at the top and
    // the bottom.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(480, 200));
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), buttons_[0]);
}

TEST_F(PopoverTest, TabStaysInsideTheOpenPopover)
{
    Popover* popover = makePopover(window_.get());
    openFrom(popover, buttons_[4]);
    // Opening gave the focus to the line edit. The first Tab reaches the inner button, and the
    // second must wrap to the edit instead of going on to the window's buttons.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), inner_);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edit_);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), inner_);
}

TEST_F(PopoverTest, AChildPopoverClosesAloneOrWithItsParent)
{
    Popover* parent = makePopover(window_.get());
    openFrom(parent, buttons_[4]);
    // The next makePopover() overwrites inner_, and this button is needed as the child's anchor.
    QPushButton* parentInner = inner_;
    Popover* child = makePopover(parentInner);
    // The focus is in the parent's line edit at this point, not on parentInner. The check after
    // Escape therefore shows that the focus returns to the child's anchor, not to the widget that
    // had it before.
    child->open(parentInner);
    ASSERT_EQ(child->parentPopover(), parent);
    EXPECT_EQ(child->parentWidget(), window_.get());

    // inner_ is now the child's button. A press inside the child must not count as a press outside
    // the parent, though it is outside the parent's own frame.
    QTest::mouseClick(inner_, Qt::LeftButton);
    EXPECT_TRUE(child->isOpen());
    EXPECT_TRUE(parent->isOpen());
    QTest::mouseClick(child->content(), Qt::LeftButton, {}, QPoint(150, 66));
    EXPECT_TRUE(child->isOpen()) << "a press on the child's empty room";
    EXPECT_TRUE(parent->isOpen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(child->isOpen());
    EXPECT_TRUE(parent->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), parentInner);

    child->open(parentInner);
    // One press outside both closes the whole chain. The focus ends on the window's button, since
    // parentInner is hidden along with the parent.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(5, 200));
    EXPECT_FALSE(child->isOpen());
    EXPECT_FALSE(parent->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), buttons_[4]);
}

TEST_F(PopoverTest, FadesInAndOutUnlessMotionIsReduced)
{
    motion_.setReduced(false);
    Popover* popover = makePopover(window_.get());
    openFrom(popover, buttons_[4]);
    // The graphics effect is there only while the popover fades, so its removal is the sign that
    // the fade in has ended.
    EXPECT_NE(popover->graphicsEffect(), nullptr);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return popover->graphicsEffect() == nullptr; }));
    popover->dismiss();
    // The fade out runs on after dismiss() returns, so the popover is still visible here, but the
    // focus has already gone back.
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), buttons_[4]);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !popover->isVisible(); }));

    // The setting is changed after the popover was made and used, and the next opening must
    // already follow it.
    motion_.setReduced(true);
    openFrom(popover, buttons_[4]);
    EXPECT_EQ(popover->graphicsEffect(), nullptr);
    popover->dismiss();
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(PopoverTest, FollowsTheWindowWhenItIsResized)
{
    Popover* popover = makePopover(window_.get());
    openFrom(popover, buttons_[3]);
    window_->resize(700, 500);
    buttons_[3]->move(600, 460);
    // Moving the button does not resize the window. One more pixel of width makes the popover look
    // for its anchor again, now at the button's new place.
    window_->resize(701, 500);
    EXPECT_TRUE(window_->rect().contains(popover->geometry()));
    const QRect anchor(buttons_[3]->pos(), buttons_[3]->size());
    EXPECT_TRUE(anchor.adjusted(-1, -1, 1, 1).contains(popover->mapTo(window_.get(), popover->tailTip())));
}

TEST_F(PopoverTest, GrowsAndShrinksToItsContentOverAnAnimationUnlessMotionIsReduced)
{
    Popover* popover = makePopover(window_.get());
    openFrom(popover, buttons_[0]);
    QWidget* content = popover->content();
    // Motion is turned on only after opening, so no fade is running when the size starts to
    // animate.
    motion_.setReduced(false);
    struct Step {
        int contentHeight;
        bool grows;
    };
    // The steps depend on their order: the second shrinks from the size at which the first one
    // ended.
    for (const Step step : {Step{150, true}, Step{70, false}}) {
        const QRect before = popover->geometry();
        content->setMinimumSize(160, step.contentHeight);
        popover->resizeToContent();
        QVariantAnimation* animation = popover->resizeAnimation();
        ASSERT_NE(animation, nullptr) << step.contentHeight;
        EXPECT_EQ(popover->geometry(), before) << "it starts where it was";
        EXPECT_EQ(animation->startValue().toRect(), before);
        const QRect end = animation->endValue().toRect();
        EXPECT_EQ(end.height() > before.height(), step.grows);
        EXPECT_EQ(end.top(), before.top()) << "below its anchor it keeps its top edge";
        // The time is set by hand, so the check needs no waiting and does not depend on the
        // machine's speed. Halfway, the height must lie strictly between start and end, whichever
        // way it goes.
        animation->setCurrentTime(animation->duration() / 2);
        EXPECT_TRUE(popover->height() > std::min(before.height(), end.height())
                    && popover->height() < std::max(before.height(), end.height()));
        animation->setCurrentTime(animation->duration());
        EXPECT_EQ(popover->geometry(), end);
    }

    motion_.setReduced(true);
    const QRect before = popover->geometry();
    content->setMinimumSize(160, 150);
    popover->resizeToContent();
    EXPECT_EQ(popover->resizeAnimation(), nullptr);
    EXPECT_GT(popover->height(), before.height()) << "at once";
}

// While its size animates, the tail belongs to the frame the popover stands
// in, not to the one it ends in: its tip is on the current edge facing the
// anchor and on the anchor, above, below and beside it.
TEST_F(PopoverTest, ItsTailStaysOnItsEdgeAndItsAnchorWhileItsSizeAnimates)
{
    // button is an index into buttons_, side the one the popover must open on and keep, and grown
    // the content's minimum size that starts the animation.
    struct Case {
        const char* name;
        int button;
        PopoverSide preferred;
        PopoverSide side;
        QSize grown;
    };
    // Button 3 ends at y 347 in a window 360 high, so a popover wanted below it opens above. The
    // centred case grows from 160 to 360 wide around the middle button: its left edge moves while
    // it grows, so the tip's x within the popover has to move the other way.
    const Case cases[] = {
        {"above", 3, PopoverSide::Below, PopoverSide::Above, {160, 200}},
        {"below, centred", 4, PopoverSide::Below, PopoverSide::Below, {360, 70}},
        {"right", 4, PopoverSide::Right, PopoverSide::Right, {160, 200}},
        {"left", 1, PopoverSide::Left, PopoverSide::Left, {260, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        motion_.setReduced(true);
        Popover* popover = makePopover(window_.get());
        popover->setPreferredSide(c.preferred);
        openFrom(popover, buttons_[c.button]);
        ASSERT_EQ(popover->side(), c.side);
        motion_.setReduced(false);
        popover->content()->setMinimumSize(c.grown);
        popover->resizeToContent();
        QVariantAnimation* animation = popover->resizeAnimation();
        ASSERT_NE(animation, nullptr);
        // The side belongs to the end position and is known before the first frame; a change of
        // side would make the edge checks below meaningless.
        ASSERT_EQ(popover->side(), c.side) << "it grows on the same side";
        const QRect anchor(buttons_[c.button]->pos(), buttons_[c.button]->size());
        for (const int percent : {25, 50, 75, 100}) {
            animation->setCurrentTime(animation->duration() * percent / 100);
            const QRect now = popover->geometry();
            const QPoint tip = popover->tailTip();
            // tailTip() is in the popover's own coordinates, so the edge facing the anchor is 0
            // for a popover below or to the right, and the last row or column of the current size
            // for one above or to the left.
            switch (c.side) {
            case PopoverSide::Below: EXPECT_EQ(tip.y(), 0) << percent; break;
            case PopoverSide::Above: EXPECT_EQ(tip.y(), now.height() - 1) << percent; break;
            case PopoverSide::Right: EXPECT_EQ(tip.x(), 0) << percent; break;
            case PopoverSide::Left: EXPECT_EQ(tip.x(), now.width() - 1) << percent; break;
            }
            EXPECT_TRUE(popover->rect().contains(tip)) << percent;
            // The popover moves while it grows, so the tip is mapped at each step. A tip worked
            // out for the end position would miss the anchor at 25 percent.
            const QPoint inWindow = popover->mapTo(window_.get(), tip);
            EXPECT_TRUE(anchor.adjusted(-1, -1, 1, 1).contains(inWindow))
                << percent << "%: tip at " << inWindow.x() << "," << inWindow.y() << " in " << now.x() << ","
                << now.y() << " " << now.width() << "x" << now.height();
        }
        // With motion reduced again, dismiss() hides the popover at once and no fade is left
        // running when it is deleted.
        motion_.setReduced(true);
        popover->dismiss();
        delete popover;
    }
}

namespace {

void dragGrip(QWidget* grip, QPoint by)
{
    ferlotest::dragWithMouse(grip, grip->rect().center(), by);
}

} // namespace

TEST_F(PopoverTest, AResizablePopoverIsMadeLargerWithItsGripButNeverSmallerThanItsContent)
{
    Popover* plain = makePopover(window_.get());
    openFrom(plain, buttons_[4]);
    // Either no grip at all or a hidden one will do for a popover that cannot be resized.
    const auto* none = plain->findChild<PopoverResizeGrip*>();
    EXPECT_TRUE(!none || !none->isVisible()) << "a popover is not resizable unless asked";
    plain->dismiss();

    Popover* popover = makePopover(window_.get());
    popover->setResizable(true);
    openFrom(popover, buttons_[0]);
    auto* grip = popover->findChild<PopoverResizeGrip*>();
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(grip->isVisible());
    // In the body's corner away from the tail (below its anchor: bottom right).
    const QRect inPopover(grip->pos(), grip->size());
    EXPECT_TRUE(popover->rect().contains(inPopover));
    // right() and bottom() are the last pixels inside the grip, so each difference is the gap to
    // the popover's edge plus one.
    EXPECT_LT(popover->width() - inPopover.right(), 2 * PopoverResizeGrip::extent);
    EXPECT_LT(popover->height() - inPopover.bottom(), 2 * PopoverResizeGrip::extent);

    const QSize fitted = popover->bodySize();
    dragGrip(grip, QPoint(60, 40));
    // bodySize() must follow the pointer pixel for pixel. The popover hangs below the top left
    // button, where the window has room for 60 more columns and 40 more rows.
    EXPECT_EQ(popover->bodySize(), fitted + QSize(60, 40));
    EXPECT_TRUE(window_->rect().contains(popover->geometry()));
    const QRect anchor(buttons_[0]->pos(), buttons_[0]->size());
    EXPECT_TRUE(anchor.adjusted(-1, -1, 1, 1).contains(popover->mapTo(window_.get(), popover->tailTip())))
        << "the tail stays on the anchor";

    // The way back is far longer than the 60 by 40 gained, so the size has to stop at what the
    // content needs.
    dragGrip(grip, QPoint(-300, -300));
    EXPECT_EQ(popover->bodySize(), fitted) << "never smaller than the content needs";

    // The popover is left 30 pixels wider before it closes, so that the next opening has a size to
    // forget.
    dragGrip(grip, QPoint(30, 0));
    popover->dismiss();
    openFrom(popover, buttons_[0]);
    EXPECT_EQ(popover->bodySize(), fitted) << "each opening fits the content again";
}

// Dragged by its frame, a detachable popover leaves its anchor: it stands
// where it was dropped (inside the window), draws no tail, and its owner
// decides whether a press elsewhere still closes it. Opening it again
// attaches it.
TEST_F(PopoverTest, ADetachablePopoverDraggedByItsFrameStaysWhereItWasDropped)
{
    Popover* plain = makePopover(window_.get());
    openFrom(plain, buttons_[4]);
    const QPoint stood = plain->pos();
    // The left edge's room, halfway down: the popover's own frame.
    const auto frameSpot = [](Popover* popover) { return QPoint(3, popover->height() / 2); };
    // The same kind of drag that detaches a popover further down must do nothing here, as
    // setDetachable() was not called.
    ferlotest::dragWithMouse(plain, frameSpot(plain), QPoint(60, 40));
    EXPECT_EQ(plain->pos(), stood) << "a popover stays on its anchor unless it may be detached";
    EXPECT_FALSE(plain->isDetached());
    plain->dismiss();

    Popover* popover = makePopover(window_.get());
    popover->setDetachable(true);
    int heard = 0;
    // The handler plays the owner: it changes two settings once the popover is free, and both are
    // checked after the popover is opened again.
    QObject::connect(popover, &Popover::detached, popover, [&] {
        ++heard;
        popover->setClosesOnOutsideClick(false);
        popover->setGroup(QStringLiteral("previews"));
    });
    openFrom(popover, buttons_[0]);
    const QPoint start = popover->pos();
    // A single pixel each way must stay below the distance at which a press becomes a drag, so the
    // popover neither moves nor detaches.
    ferlotest::dragWithMouse(popover, frameSpot(popover), QPoint(1, 1));
    EXPECT_FALSE(popover->isDetached()) << "a jitter of the hand is not a drag";
    EXPECT_EQ(popover->pos(), start);

    ferlotest::dragWithMouse(popover, frameSpot(popover), QPoint(120, 90));
    EXPECT_TRUE(popover->isDetached());
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(popover->pos(), start + QPoint(120, 90));
    ferlotest::dragWithMouse(popover, frameSpot(popover), QPoint(2000, 2000));
    EXPECT_EQ(heard, 1) << "told once";
    EXPECT_TRUE(window_->rect().contains(popover->geometry())) << "dragged far, it stops at the window's edge";

    // Its content grows: it grows from where it stands.
    const QPoint dropped = popover->pos();
    // It is first moved back from the window's edge. In the corner, a larger popover would have to
    // shift to stay inside, and its top left could not be kept.
    ferlotest::dragWithMouse(popover, frameSpot(popover), QPoint(-150, -100));
    const QPoint topLeft = popover->pos();
    popover->content()->setMinimumSize(220, 110);
    // For a detached popover, reposition() must keep the top left corner where it was dropped and
    // not go back to the anchor.
    popover->reposition();
    EXPECT_EQ(popover->pos(), topLeft);
    EXPECT_NE(topLeft, dropped);

    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(480, 200));
    EXPECT_TRUE(popover->isOpen()) << "its owner kept it open on a press elsewhere";
    EXPECT_EQ(popover->group(), QStringLiteral("previews"));

    popover->dismiss();
    // Opening puts back the closing on an outside press and the empty group, so an owner that
    // wants its own values has to set them again each time the popover is detached.
    openFrom(popover, buttons_[0]);
    EXPECT_FALSE(popover->isDetached());
    EXPECT_TRUE(popover->closesOnOutsideClick());
    EXPECT_TRUE(popover->group().isEmpty());
    const QRect anchor(buttons_[0]->pos(), buttons_[0]->size());
    EXPECT_TRUE(anchor.adjusted(-1, -1, 1, 1).contains(popover->mapTo(window_.get(), popover->tailTip())))
        << "opened again, it points at its anchor";
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(480, 200));
    EXPECT_FALSE(popover->isOpen());
}

TEST_F(PopoverTest, TheCloseButtonClosesThePopoverAndIsNamed)
{
    Popover* popover = makePopover(window_.get());
    popover->setCloseButtonShown(true);
    openFrom(popover, buttons_[4]);
    QWidget* close = popover->closeButton();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    const QRect button(close->mapTo(popover, QPoint()), close->size());
    const QRect content(popover->content()->pos(), popover->content()->size());
    EXPECT_TRUE(popover->rect().contains(button));
    EXPECT_FALSE(button.intersects(content)) << "the button covers none of the content";
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(popover->isOpen());

    // Made larger with the grip, it is as large as the user made it: the
    // button's room is counted once.
    popover->setResizable(true);
    openFrom(popover, buttons_[0]);
    const QSize fitted = popover->bodySize();
    dragGrip(popover->findChild<PopoverResizeGrip*>(), QPoint(60, 40));
    EXPECT_EQ(popover->bodySize(), fitted + QSize(60, 40));
    // Working out the place again must give the same size. If the button's room were added to a
    // size that already holds it, the body would grow with each call.
    popover->reposition();
    EXPECT_EQ(popover->bodySize(), fitted + QSize(60, 40));
}

} // namespace
} // namespace platform::ui
