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
        const QPoint places[] = {{10, 10}, {400, 10}, {10, 320}, {400, 320}, {220, 170}};
        for (const QPoint& place : places) {
            auto* button = new QPushButton(QStringLiteral("Open"), window_.get());
            button->setGeometry(QRect(place, QSize(80, 28)));
            buttons_.append(button);
        }
        motion_.setReduced(true);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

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
    for (QPushButton* button : buttons_) {
        openFrom(popover, button);
        ASSERT_TRUE(popover->isVisible());
        EXPECT_EQ(popover->parentWidget(), window_.get());
        EXPECT_TRUE(window_->rect().contains(popover->geometry()));
        const QRect anchor(button->mapTo(window_.get(), QPoint()), button->size());
        EXPECT_FALSE(popover->geometry().intersects(anchor));
        const QPoint tip = popover->mapTo(window_.get(), popover->tailTip());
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
    label->show();
    // A button takes the press; a label and empty room pass it on to the window.
    const struct {
        const char* place;
        QWidget* widget;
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
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(480, 200));
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), buttons_[0]);
}

TEST_F(PopoverTest, TabStaysInsideTheOpenPopover)
{
    Popover* popover = makePopover(window_.get());
    openFrom(popover, buttons_[4]);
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
    QPushButton* parentInner = inner_;
    Popover* child = makePopover(parentInner);
    child->open(parentInner);
    ASSERT_EQ(child->parentPopover(), parent);
    EXPECT_EQ(child->parentWidget(), window_.get());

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
    EXPECT_NE(popover->graphicsEffect(), nullptr);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return popover->graphicsEffect() == nullptr; }));
    popover->dismiss();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), buttons_[4]);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !popover->isVisible(); }));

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
    motion_.setReduced(false);
    struct Step {
        int contentHeight;
        bool grows;
    };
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

namespace {

void dragGrip(QWidget* grip, QPoint by)
{
    const QPoint from = grip->rect().center();
    // Where the pointer is on the screen; the grip moves under it as the popover grows.
    const QPoint start = grip->mapToGlobal(from);
    QTest::mousePress(grip, Qt::LeftButton, {}, from);
    // Two steps, as a hand moves.
    for (const QPoint to : {start + by / 2, start + by}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(grip->mapFromGlobal(to)), QPointF(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(grip->mapFromGlobal(start + by)), QPointF(start + by),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grip, &release);
}

} // namespace

TEST_F(PopoverTest, AResizablePopoverIsMadeLargerWithItsGripButNeverSmallerThanItsContent)
{
    Popover* plain = makePopover(window_.get());
    openFrom(plain, buttons_[4]);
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
    EXPECT_LT(popover->width() - inPopover.right(), 2 * PopoverResizeGrip::extent);
    EXPECT_LT(popover->height() - inPopover.bottom(), 2 * PopoverResizeGrip::extent);

    const QSize fitted = popover->bodySize();
    dragGrip(grip, QPoint(60, 40));
    EXPECT_EQ(popover->bodySize(), fitted + QSize(60, 40));
    EXPECT_TRUE(window_->rect().contains(popover->geometry()));
    const QRect anchor(buttons_[0]->pos(), buttons_[0]->size());
    EXPECT_TRUE(anchor.adjusted(-1, -1, 1, 1).contains(popover->mapTo(window_.get(), popover->tailTip())))
        << "the tail stays on the anchor";

    dragGrip(grip, QPoint(-300, -300));
    EXPECT_EQ(popover->bodySize(), fitted) << "never smaller than the content needs";

    dragGrip(grip, QPoint(30, 0));
    popover->dismiss();
    openFrom(popover, buttons_[0]);
    EXPECT_EQ(popover->bodySize(), fitted) << "each opening fits the content again";
}

} // namespace
} // namespace platform::ui
