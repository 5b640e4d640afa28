/*
 * Drives a view of stacked, nestable rows through insertion, removal, dragging, keyboard moves and
 * Tab, and checks the order and place of the rows afterwards. The fixture makes one view in an
 * active window and counts what it announces: each tiling, and the reason for each refused move.
 * Motion is reduced by default, so changes take effect at once; the tests about animation turn it
 * on and run the event loop until the view is done. Refusals are announced from the event loop
 * too, so a test has to process events before it looks for them.
 */
#include "platform/ui/MotionSetting.h"
#include "platform/ui/TiledView.h"

#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace platform::ui {
namespace {

// The expected positions are multiples of this, and the drag distances are worked out from it.
constexpr int rowHeight = 30;

// A row: a name field on a background that can be dragged.
class Row : public TiledViewItem {
public:
    // makeView runs before name_ and group_ are set, since the base class is constructed first.
    // That is why it is static and gets the name as a parameter.
    Row(const QString& name, bool group = false) : TiledViewItem(makeView(name)), name_(name), group_(group) {}
    bool canHaveSubitems() const override { return group_; }
    QString name() const { return name_; }
    QLineEdit* field() const { return view()->findChild<QLineEdit*>(); }
    // Stays -1 until the view has tiled the row and told it its index.
    int lastRowIndex = -1;

protected:
    void tileWithIndex(int rowIndex) override { lastRowIndex = rowIndex; }

private:
    static QWidget* makeView(const QString& name)
    {
        auto* view = new QWidget;
        view->setMinimumHeight(rowHeight);
        view->setFixedHeight(rowHeight);
        auto* field = new QLineEdit(name, view);
        field->setAccessibleName(name);
        // The field starts at x 60, which leaves bare background to its left. The drags press at x
        // 5, so they reach the row and not the text field.
        field->setGeometry(60, 3, 100, 24);
        return view;
    }
    QString name_;
    bool group_;
};

class TiledViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 500);
        view_ = new TiledView(window_.get());
        view_->setGeometry(0, 0, 400, 400);
        // Levels count from 0, so rows can stand on levels 0, 1 and 2.
        view_->setMaximumNestingLevel(2);
        // With reduced motion rows appear and vanish without an animation, so the tests can
        // measure right after a change.
        motion_.setReduced(true);
        view_->setMotionSetting(&motion_);
        QObject::connect(view_, &TiledView::retiled, [this] { ++retilings_; });
        QObject::connect(view_, &TiledView::moveRefused,
                         [this](TiledViewItem*, const QString& reason) { refusals_.append(reason); });
        window_->show();
        window_->activateWindow();
        // Focus and Tab work only in an active window. If this fails, the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Appends a row to the end of its parent, or of the top level when there is none. The view
    // takes the row over once it accepts it, so the returned pointer is good until the row is
    // removed or deleted.
    Row* add(const QString& name, Row* parent = nullptr, bool group = false)
    {
        auto* row = new Row(name, group);
        const int at = parent ? parent->subitemCount() : int(view_->items().size());
        EXPECT_TRUE(view_->insertItem(row, parent, at)) << name.toStdString();
        return row;
    }

    // The names of the displayed rows, nested ones indented by a dot each.
    QStringList order() const
    {
        QStringList names;
        view_->enumerateItems([&names](TiledViewItem* item, int, bool&) {
            // The cast holds because the tests insert nothing but Row objects.
            names.append(QString(item->nestingLevel(), QLatin1Char('.')) + static_cast<Row*>(item)->name());
        });
        return names;
    }

    // Measures against the content widget and not the window, so the result does not change when
    // the view is scrolled.
    QPoint inContent(const TiledViewItem* item) const { return item->view()->mapTo(view_->widget(), QPoint()); }

    // A press on the row's background at `from`, a pull to `to` (both in
    // the row's coordinates) and a release.
    void drag(TiledViewItem* item, QPoint from, QPoint to)
    {
        // The row's view sits in a slot widget, and it is the slot that gets the mouse events. A
        // test that sends its own events has to look up the same parent.
        QWidget* slot = item->view()->parentWidget();
        send(slot, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The pull goes through the halfway point, so the drag gets two moves before the release,
        // as from a real mouse: from y 15 to 85 it passes y 50.
        send(slot, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(slot, QEvent::MouseMove, to, Qt::LeftButton);
        send(slot, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    static void send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        // Qt wants the button that caused the event and, apart from it, those held down
        // afterwards. A move is caused by no button, and after the release none is held.
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    std::unique_ptr<QWidget> window_;
    TiledView* view_ = nullptr;
    MotionSetting motion_;
    int retilings_ = 0;
    QStringList refusals_;
};

TEST_F(TiledViewTest, NestsRowsUpToTheLimitIndentedByLevel)
{
    add(QStringLiteral("a"));
    Row* group = add(QStringLiteral("g"), nullptr, true);
    Row* inner = add(QStringLiteral("h"), group, true);
    Row* deepest = add(QStringLiteral("x"), inner);
    add(QStringLiteral("b"));
    // x is on level 2, the deepest one allowed, and it is a plain row.
    EXPECT_EQ(order(), (QStringList{"a", "g", ".h", "..x", "b"}));
    // A refused row stays its maker's.
    const auto leaf = std::make_unique<Row>(QStringLiteral("leaf"));
    EXPECT_FALSE(view_->insertItem(leaf.get(), deepest, 0)) << "x takes no rows";
    const auto tooDeep = std::make_unique<Row>(QStringLiteral("too deep"), true);
    // A row can be filled before it is in any view, so the limit has to be checked for the whole
    // subtree on insertion: inside h, which is on level 1, the new row would be on level 2 and its
    // child on level 3.
    ASSERT_TRUE(tooDeep->insertSubitem(new Row(QStringLiteral("child")), 0));
    EXPECT_FALSE(view_->insertItem(tooDeep.get(), inner, 0)) << "its child would be on level 3";

    for (int index = 0; index < view_->itemCount(); ++index) {
        TiledViewItem* item = view_->itemAtIndex(index);
        // Each level shifts a row right by one indentation, while rows of all levels share one
        // vertical sequence: x is row 3 on level 2, so it is at two indentations and y 90.
        EXPECT_EQ(inContent(item), QPoint(item->nestingLevel() * view_->indentation(), index * rowHeight)) << index;
        EXPECT_EQ(static_cast<Row*>(item)->lastRowIndex, index);
        EXPECT_EQ(view_->rowIndexOfItem(item), index);
    }
    // The displayed rows are a, g, h, x, b. Place 1 in g comes after h and all that h holds, so it
    // is row 4 and not row 3.
    EXPECT_EQ(view_->rowIndexOfLocation({group, 1}), 4) << "past the group's last row";
    EXPECT_EQ(view_->rowIndexOfLocation({nullptr, 1}), 1);
    EXPECT_EQ(view_->contentHeight(), 5 * rowHeight);

    // Removing a group takes the rows inside it along, here h and x, and b moves up to the second
    // row.
    ASSERT_TRUE(view_->removeItem(group));
    EXPECT_EQ(order(), (QStringList{"a", "b"}));
    EXPECT_TRUE(view_->removedItems().isEmpty()) << "gone at once with reduced motion";
    EXPECT_EQ(inContent(view_->itemAtIndex(1)), QPoint(0, rowHeight));
}

TEST_F(TiledViewTest, KeepsAddedAndRemovedRowsWhileTheyAnimate)
{
    // Turns the animation back on, so added and removed rows pass through a stage in which the
    // view still counts them as such.
    motion_.setReduced(false);
    Row* first = add(QStringLiteral("a"));
    EXPECT_TRUE(view_->addedItems().contains(first));
    EXPECT_EQ(view_->contentHeight(), 0) << "it grows from nothing";
    // The animation needs the event loop to advance. The row is full height only once it has left
    // the added rows.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return view_->addedItems().isEmpty(); }));
    EXPECT_EQ(view_->contentHeight(), rowHeight);
    Row* second = add(QStringLiteral("b"));
    // Waits for the second row to finish as well, so that what moves afterwards is due to the
    // removal alone.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return view_->addedItems().isEmpty(); }));

    const int retilingsBefore = retilings_;
    // Becomes null when the item is deleted, which is how the test learns the end of the animation
    // without touching a deleted object.
    QPointer<TiledViewItem> removed = first;
    ASSERT_TRUE(view_->removeItem(first));
    EXPECT_TRUE(view_->removedItems().contains(first));
    EXPECT_TRUE(view_->isRemoved(first));
    EXPECT_EQ(view_->items().size(), 2) << "it keeps its place while it shrinks";
    // The second call is refused, so a caller can see that it did not start the removal.
    EXPECT_FALSE(view_->removeItem(first)) << "already going";
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return removed.isNull(); }));
    EXPECT_TRUE(view_->removedItems().isEmpty());
    EXPECT_EQ(view_->items(), QList<TiledViewItem*>{second});
    // The remaining row has moved up into the place of the deleted one.
    EXPECT_EQ(inContent(second), QPoint(0, 0));
    EXPECT_GT(retilings_, retilingsBefore);
}

TEST_F(TiledViewTest, RowsAddedWhileTilingIsSuspendedAreLaidOutOnceItResumes)
{
    const int before = retilings_;
    view_->setTilingSuspended(true);
    Row* a = add(QStringLiteral("a"));
    add(QStringLiteral("b"));
    add(QStringLiteral("c"));
    EXPECT_EQ(retilings_, before);
    view_->setTilingSuspended(false);
    // Three insertions end in a single tiling.
    EXPECT_EQ(retilings_, before + 1);
    EXPECT_EQ(order(), (QStringList{"a", "b", "c"}));
    // The slot has the height of the row inside it, which shows that the tiling was really carried
    // out and not just announced.
    EXPECT_EQ(a->view()->parentWidget()->height(), a->view()->height()) << "laid out";
    view_->setTilingSuspended(true);
    view_->setTilingSuspended(false);
    EXPECT_EQ(retilings_, before + 1) << "nothing waited";
}

TEST_F(TiledViewTest, ARowDeletedByItsMakerLeavesTheViewAtOnce)
{
    // With the animation on, the rows are still among the added ones when they are deleted. The
    // view has to forget them there too, or it would go on animating an object that is gone.
    motion_.setReduced(false);
    add(QStringLiteral("a"));
    Row* group = add(QStringLiteral("g"), nullptr, true);
    Row* inner = add(QStringLiteral("h"), group);
    Row* last = add(QStringLiteral("b"));
    ASSERT_TRUE(view_->addedItems().contains(inner));
    delete inner;
    EXPECT_FALSE(view_->addedItems().contains(inner));
    EXPECT_EQ(order(), (QStringList{"a", "g", "b"}));
    // By now the group is empty, as its one row was deleted before it.
    delete group;
    EXPECT_EQ(order(), (QStringList{"a", "b"}));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return view_->addedItems().isEmpty(); }));
    // Lets work still waiting in the event loop run before the position is measured.
    QCoreApplication::processEvents();
    // No gap is left where the deleted rows stood: b is directly below a.
    EXPECT_EQ(inContent(last), QPoint(0, rowHeight));
}

TEST_F(TiledViewTest, DraggingMovesARowUnlessTheVetoRefusesIt)
{
    Row* a = add(QStringLiteral("a"));
    add(QStringLiteral("b"));
    add(QStringLiteral("c"));
    int moves = 0;
    QObject::connect(view_, &TiledView::itemMoved, [&moves] { ++moves; });
    view_->setMoveVeto([](TiledViewItem* item, TiledLocation from, TiledLocation to) -> std::optional<QString> {
        // The target index counts places while the row is still in its old one. With a, b and c,
        // behind c is therefore 3, although a would end up at index 2.
        if (static_cast<Row*>(item)->name() == QLatin1String("a") && from.index == 0 && to.index == 3)
            return QStringLiteral("a must stay above c");
        return std::nullopt;
    });

    // Pulls the middle of a from y 15 to 85, past the middle of c at 75, so the drop is behind c
    // and the veto applies.
    drag(a, QPoint(5, 15), QPoint(5, 15 + 2 * rowHeight + 10));
    EXPECT_FALSE(view_->isInDragSession());
    EXPECT_EQ(order(), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(refusals_.isEmpty()) << "told after the drag, not inside it";
    QCoreApplication::processEvents();
    EXPECT_EQ(refusals_, QStringList{"a must stay above c"});
    EXPECT_EQ(moves, 0);

    // This time the middle of a stops at y 50, past the middle of b at 45 but short of c. The
    // place is between b and c, which the veto does not object to.
    drag(a, QPoint(5, 15), QPoint(5, 15 + rowHeight + 5));
    EXPECT_EQ(order(), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(inContent(a), QPoint(0, rowHeight));
}

TEST_F(TiledViewTest, ARowIsDraggedOnlyPastSixPixelsUntilEscapeAndCanBeDroppedIntoAGroup)
{
    add(QStringLiteral("a"));
    add(QStringLiteral("g"), nullptr, true);
    Row* b = add(QStringLiteral("b"));
    QWidget* slot = b->view()->parentWidget();
    send(slot, QEvent::MouseButtonPress, QPoint(5, 15), Qt::LeftButton);
    // From y 15 to 9 is exactly 6 pixels, which is not yet a drag. One pixel more, at y 8, starts
    // it.
    send(slot, QEvent::MouseMove, QPoint(5, 9), Qt::LeftButton);
    EXPECT_FALSE(view_->isInDragSession());
    send(slot, QEvent::MouseMove, QPoint(5, 8), Qt::LeftButton);
    EXPECT_TRUE(view_->isInDragSession());
    send(slot, QEvent::MouseButtonRelease, QPoint(5, 8), Qt::NoButton);
    EXPECT_EQ(order(), (QStringList{"a", "g", "b"})) << "dropped where it was";

    send(slot, QEvent::MouseButtonPress, QPoint(5, 15), Qt::LeftButton);
    // The third row starts at y 60, so -40 in its own coordinates is y 20 in the content, well
    // above its old place. Without Escape the release would have moved it.
    send(slot, QEvent::MouseMove, QPoint(5, -40), Qt::LeftButton);
    ASSERT_TRUE(view_->isInDragSession());
    QTest::keyClick(slot, Qt::Key_Escape);
    EXPECT_FALSE(view_->isInDragSession());
    // The release that follows Escape must not drop the row after all.
    send(slot, QEvent::MouseButtonRelease, QPoint(5, -40), Qt::NoButton);
    EXPECT_EQ(order(), (QStringList{"a", "g", "b"})) << "Escape gave the drag up";

    // Pulled one indentation to the right just below the empty group.
    drag(b, QPoint(5, 15), QPoint(5 + view_->indentation(), 2));
    EXPECT_EQ(order(), (QStringList{"a", "g", ".b"}));
    // The horizontal pull chooses the level: one indentation to the right makes b a row of the
    // group above it instead of a neighbour.
    EXPECT_EQ(inContent(b).x(), view_->indentation());
}

TEST_F(TiledViewTest, CtrlShiftArrowsMoveTheFocusedRowUnderTheVetoAndTabFollows)
{
    Row* a = add(QStringLiteral("a"));
    Row* b = add(QStringLiteral("b"));
    Row* c = add(QStringLiteral("c"));
    bool refuse = false;
    // The veto reads the flag each time it is asked, so the test can switch it without setting a
    // new veto.
    view_->setMoveVeto([&refuse](TiledViewItem*, TiledLocation, TiledLocation) -> std::optional<QString> {
        return refuse ? std::optional<QString>(QStringLiteral("no")) : std::nullopt;
    });
    const int retilingsBefore = retilings_;
    c->field()->setFocus();
    QTest::keyClick(c->field(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(order(), (QStringList{"a", "c", "b"}));
    // Moving the row must not cost its field the focus, or a second key press would no longer
    // reach the row.
    EXPECT_EQ(QApplication::focusWidget(), c->field());
    EXPECT_GT(retilings_, retilingsBefore);

    refuse = true;
    QTest::keyClick(c->field(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(order(), (QStringList{"a", "c", "b"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(refusals_, QStringList{"no"});

    refuse = false;
    // The order is now a, c, b, so b has nowhere further down to go.
    b->field()->setFocus();
    QTest::keyClick(b->field(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(order(), (QStringList{"a", "c", "b"})) << "the last row stays";

    a->field()->setFocus();
    // Tab follows the order on screen, a, c, b, and not the order a, b, c in which the rows were
    // made.
    QTest::keyClick(a->field(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c->field());
    QTest::keyClick(c->field(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b->field());
}

TEST_F(TiledViewTest, RowsMadeAfterTheControlsAroundTheViewAreTabbedBetweenThem)
{
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* view = new TiledView(&window);
    // Qt chains widgets for Tab in the order they are made. The fields in the rows are made after
    // this one, so they would come behind it if the view did not chain them in its own place.
    auto* after = new QLineEdit(&window);
    view->setGeometry(0, 30, 300, 200);
    after->move(0, 240);
    view->setMotionSetting(&motion_);
    auto* b = new Row(QStringLiteral("b"));
    auto* a = new Row(QStringLiteral("a"));
    ASSERT_TRUE(view->insertItem(b, nullptr, 0));
    // Goes in front of b, so the order on screen is the reverse of the order in which the rows
    // were made.
    ASSERT_TRUE(view->insertItem(a, nullptr, 0));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    before->setFocus();
    QList<QWidget*> walk;
    // Four steps go through both rows and the control after the view, and the last one wraps round
    // to the first.
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walk.append(QApplication::focusWidget());
    }
    EXPECT_EQ(walk, (QList<QWidget*>{a->field(), b->field(), after, before}));
}

TEST_F(TiledViewTest, AControlShownLaterInARowIsTabbedInItsRowsPlace)
{
    // Row a holds a second field that starts hidden, as a stacked control's
    // other page does; the view chains it once the row shows it and asks
    // for a tiling.
    auto* a = add(QStringLiteral("a"));
    auto* b = add(QStringLiteral("b"));
    // Made after the field of row b, so by default Tab would reach it behind that one.
    auto* late = new QLineEdit(QStringLiteral("late"), a->view());
    late->setGeometry(200, 3, 100, 24);
    late->hide();
    view_->tile();
    late->show();
    // The first tiling found the field hidden. This second one is what puts it between the two
    // others.
    view_->tile();

    a->field()->setFocus();
    QList<QWidget*> walk;
    for (int step = 0; step < 2; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walk.append(QApplication::focusWidget());
    }
    EXPECT_EQ(walk, (QList<QWidget*>{late, b->field()}));
}

TEST_F(TiledViewTest, AsksForItsWholeHeightAndScrollsWhenGivenLess)
{
    for (int index = 0; index < 10; ++index)
        add(QString::number(index));
    // Ten rows of 30 make 300, and the frame is added at the top and at the bottom.
    EXPECT_EQ(view_->sizeHint().height(), 10 * rowHeight + 2 * view_->frameWidth());
    view_->resize(400, 100);
    EXPECT_GT(view_->verticalScrollBar()->maximum(), 0);
    Row* last = static_cast<Row*>(view_->itemAtIndex(9));
    last->field()->setFocus();
    // Asks for the scrolling explicitly, so the check below does not depend on whether focus alone
    // scrolls the view.
    view_->ensureWidgetVisible(last->field());
    EXPECT_GT(view_->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace platform::ui
