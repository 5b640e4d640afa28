#include "platform/ui/MotionSetting.h"
#include "platform/ui/Popover.h"

#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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

} // namespace
} // namespace platform::ui
