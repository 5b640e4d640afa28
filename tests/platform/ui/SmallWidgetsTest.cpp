/*
 * Checks the geometry, drawing and input handling of the button, badge button, pop-up button,
 * pull-down button and search field. The cells' static functions work out rectangles from plain
 * numbers, so tables of cases test them without a widget. The widget tests then render a button to
 * an image and look for pixels where those rectangles say they should be. Focus, Escape and Tab
 * are tested by sending events straight to the widgets, with lambdas on their signals counting
 * what comes out.
 */
#include "platform/ui/BadgeButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/HybridPullDownButton.h"
#include "platform/ui/HybridPullDownButtonCell.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/PopUpButtonCell.h"
#include "platform/ui/SearchField.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <optional>

namespace {

using Cell = ComVantorel_FerloButtonCell;
using Badge = ComVantorel_FerloBadgeButtonCell;
using PopUp = ComVantorel_FerloPopUpButtonCell;

::testing::AssertionResult sameRect(const QRectF& actual, const QRectF& expected)
{
    // qFuzzyCompare is relative, so next to zero it accepts almost nothing but equality; adding 1
    // keeps the common origin of 0 away from that. A coordinate of -1, as in the bezel cases,
    // becomes 0 and has to match exactly.
    if (qFuzzyCompare(actual.x() + 1, expected.x() + 1) && qFuzzyCompare(actual.y() + 1, expected.y() + 1) &&
        qFuzzyCompare(actual.width(), expected.width()) && qFuzzyCompare(actual.height(), expected.height()))
        return ::testing::AssertionSuccess();
    const auto show = [](const QRectF& r) {
        return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    return ::testing::AssertionFailure() << "got " << show(actual) << ", expected " << show(expected);
}

TEST(ButtonCellTest, TheDrawingRectangleFollowsTheBezelStyleAndImagePosition)
{
    const QRectF bounds(0, 0, 40, 24);
    const QRectF standard(4, 3, 32, 18);
    const QSizeF nudge(1, -0.5);
    struct Case {
        int bezel, position;
        qreal scale;
        QRectF expected;
    };
    // With the shadowless bezel the top of the standard rectangle drops by 2 and its bottom stays
    // at 21: y 3 becomes 5 and height 18 becomes 16. At scale 2 the nudge is added, giving (5,
    // 4.5). The round rect bezel lifts the whole bounds by half a point for a lone or overlapping
    // image, and for an image on the left moves the left edge in by 2 with the right edge still at
    // 36. Other bezels get the bounds unchanged.
    const Case cases[] = {
        {Cell::ShadowlessSquareBezel, Cell::ImageOnly, 1, QRectF(4, 5, 32, 16)},
        {Cell::ShadowlessSquareBezel, Cell::NoImage, 2, QRectF(5, 4.5, 32, 16)},
        {Cell::RoundRectBezel, Cell::ImageOnly, 1, QRectF(0, -0.5, 40, 24)},
        // The current systems' branch has no nudge, whatever the scale.
        {Cell::RoundRectBezel, Cell::ImageOverlaps, 2, QRectF(0, -0.5, 40, 24)},
        {Cell::RoundRectBezel, Cell::ImageLeft, 2, QRectF(6, 3, 30, 18)},
        {Cell::RoundRectBezel, Cell::ImageRight, 1, standard},
        {Cell::RoundRectBezel, Cell::NoImage, 1, standard},
        {Cell::SmallSquareBezel, Cell::ImageOnly, 2, bounds},
        {Cell::RoundedBezel, Cell::ImageLeft, 1, bounds},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameRect(Cell::drawingRectForBounds(bounds, standard, c.bezel, c.position, c.scale, nudge), c.expected))
            << "bezel " << c.bezel << ", image position " << c.position << ", scale " << c.scale;

    // Without the flag the top goes up by one and the bottom stays at 19, so the height grows from
    // 16 to 17. With it the rectangle is returned as it came.
    EXPECT_TRUE(sameRect(Cell::imageFrame(QRectF(2, 3, 16, 16), false), QRectF(2, 2, 16, 17)));
    EXPECT_TRUE(sameRect(Cell::imageFrame(QRectF(2, 3, 16, 16), true), QRectF(2, 3, 16, 16)));
}

TEST(BadgeButtonCellTest, EveryAlignmentPlacesTheBadgeAgainstItsEdgesAndNarrowsTheInterior)
{
    const QRectF frame(10, 20, 100, 40);
    // That is the badge's size less 3 each way, so the badge overlaps the interior by 3.
    const QSizeF badge(16, 12); // the interior loses 13 across and 9 down
    struct Case {
        unsigned position;
        bool flipped;
        QPointF badgeOrigin;
        QRectF interior;
    };
    // Centred, the badge starts at 10 + (100 - 16) / 2 = 52 across and 20 + (40 - 12) / 2 = 34
    // down; against the far edges it starts at 110 - 16 = 94 and 60 - 12 = 48. A side takes room
    // in one direction, a corner in both, and the interior's origin moves only when the badge sits
    // at the low end of an axis.
    const Case cases[] = {
        {Badge::AlignCenter, true, {52, 34}, frame}, // a centred badge takes no room
        {Badge::AlignTop, true, {52, 20}, QRectF(10, 29, 100, 31)},
        {Badge::AlignTopLeft, true, {10, 20}, QRectF(23, 29, 87, 31)},
        {Badge::AlignTopRight, true, {94, 20}, QRectF(10, 29, 87, 31)},
        {Badge::AlignLeft, true, {10, 34}, QRectF(23, 20, 87, 40)},
        {Badge::AlignBottom, true, {52, 48}, QRectF(10, 20, 100, 31)},
        {Badge::AlignBottomLeft, true, {10, 48}, QRectF(23, 20, 87, 31)},
        {Badge::AlignBottomRight, true, {94, 48}, QRectF(10, 20, 87, 31)},
        {Badge::AlignRight, true, {94, 34}, QRectF(10, 20, 87, 40)},
        {42, true, {52, 34}, frame}, // an unknown position centres
        // With y growing upwards the top is the high edge.
        {Badge::AlignTop, false, {52, 48}, QRectF(10, 20, 100, 31)},
        {Badge::AlignBottomLeft, false, {10, 20}, QRectF(23, 29, 87, 31)},
        {Badge::AlignCenter, false, {52, 34}, frame},
    };
    for (const Case& c : cases) {
        const Badge::Layout layout = Badge::layoutForFrame(frame, badge, c.position, c.flipped);
        EXPECT_TRUE(sameRect(layout.badge, QRectF(c.badgeOrigin, badge))) << "position " << c.position << " flipped " << c.flipped;
        EXPECT_TRUE(sameRect(layout.interior, c.interior)) << "position " << c.position << " flipped " << c.flipped;
        EXPECT_TRUE(frame.contains(layout.badge)) << "position " << c.position;
    }
}

TEST(BadgeButtonCellTest, WithoutAnImageTheCellIsPlainAndACopyKeepsEverySetting)
{
    Badge cell;
    // With no badge image there is nothing to lay out, so the result is empty and must be tested
    // before it is used.
    EXPECT_FALSE(cell.layoutForFrame(QRectF(0, 0, 50, 20)));
    QPixmap image(8, 8);
    image.fill(Qt::red);
    cell.setBadgeImage(image);
    cell.setBadgeImagePosition(Badge::AlignRight);
    cell.setShouldDrawBadge(true);
    const Badge copy = cell;
    // Changed after the copy was taken, so a copy that shared its state with the original would
    // fail below.
    cell.setShouldDrawBadge(false);
    EXPECT_EQ(copy.badgeImagePosition(), unsigned(Badge::AlignRight));
    EXPECT_TRUE(copy.shouldDrawBadge());
    EXPECT_EQ(copy.badgeImage().size(), QSize(8, 8));
    // The badge is 8 wide and overlaps by 3, so the interior loses 5 of its 50. AlignRight leaves
    // the height alone.
    EXPECT_TRUE(sameRect(copy.layoutForFrame(QRectF(0, 0, 50, 20))->interior, QRectF(0, 0, 45, 20)));
}

TEST(PopUpButtonCellTest, BezelImageAndTitleRectanglesFollowTheBezelStyle)
{
    const QRectF frame(0, 0, 120, 22);
    // One point is added above and one below: 22 becomes 24, starting at -1.
    EXPECT_TRUE(sameRect(PopUp::bezelFrame(frame, Cell::SmallSquareBezel), QRectF(0, -1, 120, 24)));
    EXPECT_TRUE(sameRect(PopUp::bezelFrame(frame, Cell::RoundRectBezel), frame));

    const QRectF image(4, 3, 16, 16);
    struct ImageCase {
        int bezel;
        bool hasImage;
        QRectF expected;
    };
    // The shadowless bezel raises the image by one whether or not there is one; the round rect
    // bezel moves it 2 to the right only when there is. The type is spelled out in each element
    // because the loop has to deduce it from the list.
    for (const ImageCase& c : {ImageCase{Cell::ShadowlessSquareBezel, true, QRectF(4, 2, 16, 16)},
                               ImageCase{Cell::ShadowlessSquareBezel, false, QRectF(4, 2, 16, 16)},
                               ImageCase{Cell::RoundRectBezel, true, QRectF(6, 3, 16, 16)},
                               ImageCase{Cell::RoundRectBezel, false, image},
                               ImageCase{Cell::SmallSquareBezel, true, image}})
        EXPECT_TRUE(sameRect(PopUp::imageRectForBounds(image, c.bezel, c.hasImage), c.expected)) << c.bezel;

    const QRectF title(24, 3, 80, 16);
    // The left edge moves in by 2, in step with the image, and the right edge by 6, from 104 to
    // 98, so the width falls by 8.
    EXPECT_TRUE(sameRect(PopUp::titleRectForBounds(title, Cell::RoundRectBezel, true), QRectF(26, 3, 72, 16)));
    EXPECT_TRUE(sameRect(PopUp::titleRectForBounds(title, Cell::RoundRectBezel, false), title));
    EXPECT_TRUE(sameRect(PopUp::titleRectForBounds(title, Cell::ShadowlessSquareBezel, true), title));

    // Two points wider on each side and half a point higher, with the height kept.
    EXPECT_TRUE(sameRect(ComVantorel_FerloHybridPullDownButtonCell::imageRectForBounds(QRectF(3, 3, 16, 16)),
                         QRectF(1, 2.5, 20, 16)));
}

// The rows of `image` in which it differs from `reference`, as [first, last].
std::pair<int, int> differingRows(const QImage& image, const QImage& reference)
{
    // Both stay -1 when the images are the same, which callers can test for. The reference must be
    // at least as large as the image, as its pixels are read at the same places.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != reference.pixel(x, y)) {
                if (first < 0)
                    first = y;
                last = y;
                // One differing pixel settles the row; this leaves only the inner loop, so the
                // rows below are still searched for the last one.
                break;
            }
    return {first, last};
}

QImage render(QWidget& widget)
{
    // grab() paints the widget even if it was never shown. RGB32 makes each pixel opaque, so it
    // can be compared with qRgb() directly. Callers use widget coordinates as pixel positions,
    // which holds at a device pixel ratio of 1.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ButtonTest, TheLabelIsDrawnWhereTheCellPutsIt)
{
    ComVantorel_FerloButton button;
    button.setText(QStringLiteral("Edit"));
    button.resize(80, 30);
    ComVantorel_FerloButton empty;
    empty.resize(80, 30);
    const QImage bevel = render(empty);
    const auto rounded = differingRows(render(button), bevel);
    // Two buttons that differ only in their text differ only in the rows of the label. A first row
    // of -1 would mean that no label was drawn at all.
    ASSERT_GE(rounded.first, 0);

    // The shadowless square bezel moves the top of the label's place down
    // two points and keeps its bottom: the title comes a point lower.
    button.cell().setBezelStyle(Cell::ShadowlessSquareBezel);
    // The reference needs the same bezel, or the frame itself would count as a difference.
    empty.cell().setBezelStyle(Cell::ShadowlessSquareBezel);
    const auto square = differingRows(render(button), render(empty));
    EXPECT_EQ(square.first, rounded.first + 1);
    EXPECT_EQ(square.second, rounded.second + 1);
}

TEST(ButtonTest, KeyboardFocusActsAsAClickWhenAskedAndOnlyThen)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* button = new ComVantorel_FerloButton(&window);
    button->setText(QStringLiteral("Go"));
    button->setCheckable(true);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QToolButton::clicked, [&clicks] { ++clicks; });
    // Sent directly, the key moves the focus before sendEvent() returns, so the click count can be
    // checked at once. The button receives the focus with the Tab reason, as from a real key.
    const auto tabFromField = [field] {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(field, &tab);
    };
    window.show();
    window.activateWindow();
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return window.isActiveWindow(); }));
    field->setFocus();
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return field->hasFocus(); }));

    // Off by default: tabbing onto the button does nothing.
    tabFromField();
    ASSERT_TRUE(button->hasFocus());
    EXPECT_EQ(clicks, 0);

    button->setSendActionOnBecomingFirstResponder(true);
    field->setFocus(Qt::MouseFocusReason);
    tabFromField();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isChecked()); // the action is sent, the state stays

    // A mouse press clicks on release anyway, and a window that becomes
    // active again gives back a focus the button already had.
    for (Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        // The event is made by hand so that each reason can be tried while the button keeps the
        // focus it has.
        QFocusEvent focusIn(QEvent::FocusIn, reason);
        QApplication::sendEvent(button, &focusIn);
    }
    EXPECT_EQ(clicks, 1);
    button->setEnabled(false);
    // A disabled button sends no click when focus reaches it, so the count stays at 1.
    QFocusEvent shortcutFocus(QEvent::FocusIn, Qt::ShortcutFocusReason);
    QApplication::sendEvent(button, &shortcutFocus);
    EXPECT_EQ(clicks, 1);
}

TEST(BadgeButtonTest, TheBadgeIsDrawnOnlyWhenAskedButItsRoomIsAlwaysTaken)
{
    ComVantorel_FerloBadgeButton button;
    button.setText(QStringLiteral("Rules"));
    button.resize(90, 30);
    const QRectF plainLabel = button.labelRect();
    QPixmap badge(12, 12);
    badge.fill(QColor(255, 0, 0));
    button.cell().setBadgeImage(badge);
    button.cell().setBadgeImagePosition(Badge::AlignTopRight);
    const QRectF badgeRect = button.badgeRect();
    // Against the top right corner of a 90 wide button a 12 wide badge starts at 90 - 12 = 78.
    EXPECT_TRUE(sameRect(badgeRect, QRectF(78, 0, 12, 12)));
    EXPECT_LT(button.labelRect().right(), plainLabel.right());

    const QPoint inside = badgeRect.center().toPoint();
    // The image and its position are set by now, but drawing is still off: the label has made room
    // and the badge's red is missing.
    EXPECT_NE(render(button).pixel(inside), qRgb(255, 0, 0));
    button.cell().setShouldDrawBadge(true);
    EXPECT_EQ(render(button).pixel(inside), qRgb(255, 0, 0));
}

TEST(PopUpButtonTest, ImageAndTitleAreDrawnWhereTheCellPutsThem)
{
    ComVantorel_FerloPopUpButton popUp;
    QPixmap image(16, 16);
    image.fill(QColor(0, 0, 255));
    popUp.addItem(QIcon(image), QStringLiteral("Megabytes"));
    popUp.resize(160, 28);
    // Taken with the bezel the button starts with, as the base for the shifts below, which are the
    // cell's own figures: 2 to the right for the image, 2 and 6 inwards for the title.
    const QRectF roundedImage = popUp.imageRect();
    const QRectF roundedTitle = popUp.titleRect();
    popUp.setBezelStyle(Cell::RoundRectBezel);
    EXPECT_TRUE(sameRect(popUp.imageRect(), roundedImage.translated(2, 0)));
    EXPECT_TRUE(sameRect(popUp.titleRect(), roundedTitle.adjusted(2, 0, -6, 0)));
    EXPECT_EQ(render(popUp).pixel(popUp.imageRect().center().toPoint()), qRgb(0, 0, 255));

    popUp.setBezelStyle(Cell::SmallSquareBezel);
    // The bezel reaches a point beyond the widget above and below, so 28 becomes 30; painting must
    // still give an image.
    EXPECT_TRUE(sameRect(popUp.bezelRect(), QRectF(0, -1, 160, 30)));
    EXPECT_FALSE(render(popUp).isNull());
}

TEST(HybridPullDownButtonTest, TheImageGetsMoreRoomAndOpensTheMenuOnPress)
{
    ComVantorel_FerloHybridPullDownButton button;
    QPixmap image(16, 16);
    image.fill(QColor(0, 128, 0));
    button.setIcon(QIcon(image));
    button.resize(40, 26);
    // In this mode Qt opens the menu on the press, with no delay. Only the mode is checked; no
    // menu is opened.
    EXPECT_EQ(button.popupMode(), QToolButton::InstantPopup);
    const QRectF rect = button.imageRect();
    EXPECT_EQ(render(button).pixel(rect.center().toPoint()), qRgb(0, 128, 0));
}

class SearchFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&field, &ComVantorel_FerloSearchField::searchCancelled, [this] { ++cancelled; });
        // Keeps each text in order, so that two ways of clearing can be compared step by step and
        // not just by their result.
        QObject::connect(&field, &QLineEdit::textChanged, [this](const QString& text) { texts.append(text); });
        field.show();
    }
    void pressEscape()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&field, &press);
    }

    ComVantorel_FerloSearchField field;
    int cancelled = 0;
    QStringList texts;
};

TEST_F(SearchFieldTest, EscapeActsExactlyLikeTheClearButton)
{
    EXPECT_FALSE(field.cancelButtonAction()->isVisible());
    field.setText(QStringLiteral("invoices"));
    EXPECT_TRUE(field.cancelButtonAction()->isVisible());
    field.cancelButtonAction()->trigger();
    // A copy, so clearing the list below leaves it as it is. It starts with "invoices" and ends
    // with an empty text.
    const QStringList byButton = texts;
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_FALSE(field.cancelButtonAction()->isVisible());

    texts.clear();
    field.setText(QStringLiteral("invoices"));
    pressEscape();
    // The counter is not reset between the two ways, so the second cancellation makes it 2.
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(texts, byButton);
    EXPECT_TRUE(field.text().isEmpty());
}

TEST_F(SearchFieldTest, TheFieldTakesEscapeBeforeTheWindowsShortcutsButNotOtherKeys)
{
    // Qt sends this event before it looks for a matching shortcut; a widget that accepts it gets
    // the key as an ordinary press instead.
    QKeyEvent escape(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    // Key events start out accepted, so without this the check below would pass even if the field
    // did nothing.
    escape.ignore();
    QApplication::sendEvent(&field, &escape);
    EXPECT_TRUE(escape.isAccepted());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&field, &other);
    EXPECT_EQ(field.text(), QStringLiteral("a"));
    // Claiming Escape is not yet cancelling: that takes the key press itself.
    EXPECT_EQ(cancelled, 0);
}

} // namespace
