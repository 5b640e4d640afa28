// The kit's token field: positions in UTF-16 units whatever the strings
// hold, edits of strings and tokens, geometry, the keyboard, the menu key,
// clicks and drag sources, and what accessibility reads.

#include "platform/ui/TokenField.h"
#include "tests/platform/ui/FieldElementsText.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

using platform::Array;
using platform::ObjectPtr;
using platform::Value;
using platform::ui::TokenField;

namespace {

// A token with a name and nothing else. The field displays the description, and the tests compare
// it through describe.
class TestToken : public platform::Object {
public:
    explicit TestToken(QString name) : name_(std::move(name)) {}
    QString className() const override { return QStringLiteral("TestToken"); }
    QString description() const override { return name_; }

private:
    QString name_;
};

ObjectPtr token(const QString& name)
{
    // Makes a new object on each call, so two tokens with the same name are still different tokens
    // to the field.
    return std::make_shared<TestToken>(name);
}

using fieldtest::describe;

// Offers a menu for every token and counts the menus made.
class MenuDelegate : public platform::ui::TokenFieldDelegate {
public:
    QMenu* menuForToken(const ObjectPtr& token, QWidget* parent) override
    {
        // The menu belongs to the given parent, so the delegate keeps just the count and not the
        // menu.
        auto* menu = new QMenu(parent);
        menu->addAction(displayString(token));
        ++menusMade;
        return menu;
    }
    int menusMade = 0;
};

TEST(TokenFieldTest, PositionsCountUtf16UnitsWithTokensAmongSurrogatePairs)
{
    const ObjectPtr a = token(QStringLiteral("A"));
    const ObjectPtr b = token(QStringLiteral("B"));
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    struct Case {
        Array elements;
        qsizetype length;
        qsizetype indexOfA;
        qsizetype indexOfB;
    };
    // A token takes one position and the smile two. In the first case that is 2 for the smile, 1
    // for A, 1 + 2 + 1 for the string and 1 for B, 8 in all, with A at 2 and B at 7.
    const QList<Case> cases = {
        {{Value(smile), Value(a), Value(QStringLiteral("x") + smile + QStringLiteral("y")), Value(b)}, 8, 2, 7},
        {{Value(a), Value(smile + smile), Value(b)}, 6, 0, 5},
        {{Value(a), Value(b), Value(smile)}, 4, 0, 1},
        {{Value(QStringLiteral("ab")), Value(b)}, 3, TokenField::notFound, 2},
        {{}, 0, TokenField::notFound, TokenField::notFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.elements).toStdString());
        TokenField field;
        field.setElements(c.elements);
        // The length is worked out once from the elements alone and once by the field. Both have
        // to agree, or positions computed outside the field would miss.
        EXPECT_EQ(TokenField::stringLengthOfElements(c.elements), c.length);
        EXPECT_EQ(field.stringLength(), c.length);
        EXPECT_EQ(field.stringIndexOfToken(a), c.indexOfA);
        EXPECT_EQ(field.stringIndexOfToken(b), c.indexOfB);
        // notFound is not a position, so the token is looked up just when there is one.
        if (c.indexOfB != TokenField::notFound) {
            EXPECT_EQ(field.tokenAt(c.indexOfB), b);
        }
        EXPECT_EQ(describe(field.elements()), describe(c.elements)) << "the value comes back as it was set";
        EXPECT_EQ(field.stringIndexOfToken(token(QStringLiteral("A"))), TokenField::notFound) << "found by identity";
    }
}

TEST(TokenFieldTest, InsertRemoveAndReplaceWorkOnStringsAndTokensAlike)
{
    const ObjectPtr a = token(QStringLiteral("A"));
    const ObjectPtr b = token(QStringLiteral("B"));
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* what;
        std::function<void(TokenField&)> edit;
        QString expected;
    };
    // The start is "ab<" on positions 0 to 2, A on 3 and the smile on 4 and 5, 6 in all. Replacing
    // 3 units from 1 takes out "b<" and A, and position 99 clamps to 6, the end. After A is
    // removed the two strings beside it come back as one.
    const QList<Case> cases = {
        {"insert a token inside a string", [&](TokenField& f) { f.insertElements(1, {Value(b)}); },
         QStringLiteral("[a]<B>[b<]<A>[") + smile + QStringLiteral("]")},
        {"remove a token joins its strings", [&](TokenField& f) { f.removeRange(3, 1); },
         QStringLiteral("[ab<") + smile + QStringLiteral("]")},
        {"replace across a token", [&](TokenField& f) { f.replaceRange(1, 3, {Value(QStringLiteral("z")), Value(b)}); },
         QStringLiteral("[az]<B>[") + smile + QStringLiteral("]")},
        {"insert after a surrogate pair", [&](TokenField& f) { f.insertElements(6, {Value(b)}); },
         QStringLiteral("[ab<]<A>[") + smile + QStringLiteral("]<B>")},
        {"positions past the end clamp", [&](TokenField& f) { f.replaceRange(99, 5, {Value(b)}); },
         QStringLiteral("[ab<]<A>[") + smile + QStringLiteral("]<B>")},
        {"remove everything", [&](TokenField& f) { f.removeRange(0, f.stringLength()); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TokenField field;
        // The < is ordinary text and has to come back unchanged, like any other character.
        field.setElements({Value(QStringLiteral("ab<")), Value(a), Value(smile)});
        c.edit(field);
        EXPECT_EQ(describe(field.elements()), c.expected);
        // After any edit the field's own length must match the one worked out from what it now
        // holds.
        EXPECT_EQ(field.stringLength(), TokenField::stringLengthOfElements(field.elements()));
    }
}

TEST(TokenFieldTest, TypingAfterATokenTypesTextAndSlicesKeepTokens)
{
    const ObjectPtr a = token(QStringLiteral("A"));
    TokenField field;
    field.setElements({Value(QStringLiteral("x")), Value(a)});
    QTextCursor cursor = field.textCursor();
    // x is position 0 and the token position 1, so 2 is right behind the token.
    cursor.setPosition(2);
    field.setTextCursor(cursor);
    // In Qt, typed text takes on the format of the character before it. Here that is the token,
    // whose format must not spread to the letters.
    QTest::keyClicks(&field, QStringLiteral("yz"));
    EXPECT_EQ(describe(field.elements()), QStringLiteral("[x]<A>[yz]"));
    // The second number is a length: from position 1, two units are the token and the y.
    EXPECT_EQ(describe(field.elementsInRange(1, 2)), QStringLiteral("<A>[y]"));
}

TEST(TokenFieldTest, TokensHaveARectangleAndAnImageAndTheHeightFollowsTheLines)
{
    const ObjectPtr a = token(QStringLiteral("Alpha"));
    TokenField field;
    field.resize(200, 30);
    field.show();
    field.setElements({Value(QStringLiteral("x")), Value(a)});
    const QRect chip = field.rectForToken(a);
    EXPECT_FALSE(chip.isEmpty());
    EXPECT_TRUE(field.rect().intersects(chip));
    // A token the field does not hold gives an empty rectangle, and below an empty image, rather
    // than an error.
    EXPECT_TRUE(field.rectForToken(token(QStringLiteral("other"))).isEmpty());
    EXPECT_FALSE(field.imageForToken(a).isNull());
    EXPECT_TRUE(field.imageForToken(token(QStringLiteral("other"))).isNull());
    TokenField hidden; // never shown, so never painted: its layout is made on demand
    hidden.setElements({Value(a)});
    EXPECT_FALSE(hidden.rectForToken(a).isEmpty());
    EXPECT_GE(hidden.heightForLines(), hidden.fontMetrics().height()) << "a hidden field is one line high too";

    TokenField empty;
    empty.resize(200, 30);
    empty.show();
    // A field without content still counts as one line, which gives the height the others are
    // compared with.
    EXPECT_EQ(empty.lineCount(), 1);
    const int oneLine = empty.heightForLines();
    Array many;
    for (int i = 0; i < 12; ++i)
        many.append(Value(token(QStringLiteral("Token%1").arg(i))));
    // Twelve tokens do not fit side by side in 200 pixels, so they wrap and the height has to
    // follow.
    field.setElements(many);
    EXPECT_GT(field.lineCount(), 1);
    EXPECT_GT(field.heightForLines(), oneLine);
    // Takes the height that heightForLines gives for the present width, so the two must be equal
    // afterwards.
    field.sizeToFit();
    EXPECT_EQ(field.height(), field.heightForLines());
    empty.setMinimumFieldHeight(oneLine + 40);
    EXPECT_EQ(empty.heightForLines(), oneLine + 40) << "never below the minimum";
}

// The runs of rows in the chip's outline colour down a column through the
// chip's padding (clear of its text and corners): a whole chip shows two,
// its top and its bottom edge.
int outlineRunsThroughChip(TokenField& field, const ObjectPtr& chipToken)
{
    const QImage image = field.grab().toImage();
    // The rectangle is in widget pixels and the image in device pixels. At a ratio of 2 a chip
    // starting at x 10 is sampled at (10 + 5) * 2 = 30.
    const int x = int((field.rectForToken(chipToken).left() + 5) * image.devicePixelRatio());
    const QColor outline = field.palette().color(QPalette::Highlight);
    const QColor base = field.palette().color(QPalette::Base);
    // The sum of the differences in red, green and blue: 0 for equal colours and 765 between black
    // and white.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    int runs = 0;
    bool inRun = false;
    for (int y = 0; y < image.height(); ++y) {
        const QColor pixel = image.pixelColor(x, y);
        // Edges between pixels are blended with the fill, so nearer the outline than the base counts.
        const bool onOutline = distance(pixel, outline) < distance(pixel, base);
        // Counts a run on entering it, so an edge several pixels thick, as on a dense screen, is
        // still one run.
        runs += onOutline && !inRun ? 1 : 0;
        inRun = onOutline;
    }
    return runs;
}

TEST(TokenFieldTest, AChipIsDrawnWholeWithTextBesideItAndAloneOnItsLine)
{
    const ObjectPtr a = token(QStringLiteral("Alpha"));
    const struct {
        const char* what;
        Array elements;
    } cases[] = {
        {"text and a chip", {Value(QStringLiteral("Invoice ")), Value(a)}},
        // A drag token of a palette: no text, and the field only as high as its line.
        {"a chip alone", {Value(a)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TokenField field;
        // Without a frame there is no spare room around the line, so a height that is too small
        // cuts into the chip itself.
        field.setFrameShape(QFrame::NoFrame);
        field.resize(200, 40);
        field.setElements(c.elements);
        field.show();
        field.sizeToFit();
        // Lets the new size and layout take effect before the picture is taken.
        QApplication::processEvents();
        EXPECT_EQ(outlineRunsThroughChip(field, a), 2) << "the chip's bottom edge is cut off";
    }
}

TEST(TokenFieldTest, ArrowsStepOntoTokensAndEnterSpaceAndTheMenuKeyActOnTheSelectedOne)
{
    const ObjectPtr a = token(QStringLiteral("A"));
    const ObjectPtr b = token(QStringLiteral("B"));
    // Made before the field, so it is destroyed after it and the field's pointer to it stays good.
    MenuDelegate delegate;
    TokenField field;
    field.setDelegate(&delegate);
    // The positions are "ab" on 0 and 1, A on 2, c on 3 and B on 4.
    field.setElements({Value(QStringLiteral("ab")), Value(a), Value(QStringLiteral("c")), Value(b)});
    field.show();
    field.setFocus();
    EXPECT_EQ(field.focusPolicy(), Qt::StrongFocus);
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(0);
    field.setTextCursor(cursor);
    QSignalSpy edits(&field, &TokenField::tokenEditRequested);
    // A signal spy can record an argument only if its type is known to Qt's type system.
    qRegisterMetaType<QMenu*>();
    QSignalSpy menus(&field, &TokenField::tokenMenuOpened);
    auto selection = [&] {
        return std::pair<int, int>(field.textCursor().selectionStart(), field.textCursor().selectionEnd());
    };
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::pair<int, int> selected;
    };
    // A caret has equal start and end. Stepping onto a token selects it first, {2, 3}, and a
    // further press goes on to its far side, {3, 3}. The last step comes back from the right and
    // leaves A selected for the keys that follow.
    const QList<Step> steps = {
        {Qt::Key_Right, Qt::NoModifier, {1, 1}}, {Qt::Key_Right, Qt::NoModifier, {2, 2}},
        {Qt::Key_Right, Qt::NoModifier, {2, 3}}, {Qt::Key_Right, Qt::NoModifier, {3, 3}},
        {Qt::Key_Right, Qt::NoModifier, {4, 4}}, {Qt::Key_Right, Qt::NoModifier, {4, 5}},
        {Qt::Key_Left, Qt::NoModifier, {4, 4}},  {Qt::Key_Left, Qt::NoModifier, {3, 3}},
        {Qt::Key_Left, Qt::NoModifier, {2, 3}},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&field, step.key, step.modifiers);
        EXPECT_EQ(selection(), step.selected);
    }
    QTest::keyClick(&field, Qt::Key_Return);
    QTest::keyClick(&field, Qt::Key_Space);
    // Both keys ask for an edit of the token at position 2. It has to stay selected after the
    // first one, or the second would type a space.
    ASSERT_EQ(edits.count(), 2);
    EXPECT_EQ(edits.at(0).at(0).value<qsizetype>(), 2);
    EXPECT_EQ(describe(field.elements()), QStringLiteral("[ab]<A>[c]<B>")) << "nothing typed over the token";

    // The menu key and Shift+F10 each open a menu for the selected token, and each time the
    // delegate makes a new one.
    QTest::keyClick(&field, Qt::Key_Menu);
    QTest::keyClick(&field, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menus.count(), 2);
    EXPECT_EQ(menus.at(1).at(0).value<qsizetype>(), 2);
    EXPECT_EQ(delegate.menusMade, 2);
    // Closes the menus, so no popup stays open behind this test.
    for (QMenu* menu : field.findChildren<QMenu*>())
        menu->close();
}

TEST(TokenFieldTest, ReadOnlyFieldsStepFromTokenToToken)
{
    const ObjectPtr a = token(QStringLiteral("A"));
    const ObjectPtr b = token(QStringLiteral("B"));
    TokenField field;
    field.setReadOnly(true);
    // A is at position 2 and B at 5, behind the two letters of "cd".
    field.setElements({Value(QStringLiteral("ab")), Value(a), Value(QStringLiteral("cd")), Value(b)});
    QTextCursor start = field.textCursor();
    start.setPosition(0);
    field.setTextCursor(start);
    QTest::keyClick(&field, Qt::Key_Right);
    EXPECT_EQ(field.textCursor().selectionStart(), 2);
    // Text in between is passed over in one step, unlike in an editable field, where the caret
    // stops at each letter.
    QTest::keyClick(&field, Qt::Key_Right);
    EXPECT_EQ(field.textCursor().selectionStart(), 5);
    EXPECT_EQ(field.textCursor().selectionEnd(), 6);
    QTest::keyClick(&field, Qt::Key_Left);
    EXPECT_EQ(field.textCursor().selectionStart(), 2);
}

TEST(TokenFieldTest, AClickActionMakesTheFieldAButton)
{
    TokenField field;
    int clicks = 0;
    field.setClickAction([&] { ++clicks; });
    field.setElements({Value(token(QStringLiteral("A")))});
    field.resize(200, 30);
    field.show();
    // In a scrolling text widget the viewport gets the mouse events, so they are sent there and
    // not to the field.
    QTest::mouseClick(field.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(field.hasFocus()) << "a click never focuses it for editing";
    // A right click counts as a press as well, in place of opening a context menu.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(10, 10), field.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(field.viewport(), &rightClick);
    EXPECT_EQ(clicks, 2);
    QTest::keyClick(&field, Qt::Key_Space);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(clicks, 4) << "Space and Enter press it from the keyboard";
    QTest::keyClicks(&field, QStringLiteral("x"));
    // The single position is the token, so the x was not taken in.
    EXPECT_EQ(field.stringLength(), 1) << "nothing is edited";
    field.setEnabled(false);
    QTest::mouseClick(field.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    // A disabled field does not run its action, so the count stays at 4.
    EXPECT_EQ(clicks, 4);
}

TEST(TokenFieldTest, ADragSourceIsClickedUnlessTheMouseMovesPastTheThreshold)
{
    TokenField field;
    field.setDragSource(true);
    field.setElements({Value(token(QStringLiteral("A")))});
    field.resize(100, 30);
    field.show();
    QSignalSpy activated(&field, &TokenField::activated);
    QWidget* viewport = field.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(10, 10));
    // The mouse moves by the threshold along both axes at once, which must not start a drag yet.
    // Added up, the two would already be twice the threshold.
    QTest::mouseMove(viewport, QPoint(10 + TokenField::dragThreshold, 10 - TokenField::dragThreshold));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(10 + TokenField::dragThreshold, 10));
    EXPECT_EQ(activated.count(), 1) << "a move of the threshold is still a click";
    QTest::keyClick(&field, Qt::Key_Space);
    EXPECT_EQ(activated.count(), 2);
    // Being a drag source makes the field read-only, without a separate call.
    EXPECT_TRUE(field.isReadOnly());
}

TEST(TokenFieldTest, AccessibilityReadsTokensByTheirDisplayText)
{
    TokenField field;
    field.setElements({Value(QStringLiteral("Photo-")), Value(token(QStringLiteral("Year"))),
                       Value(QStringLiteral(".jpg"))});
    field.setAccessibleName(QStringLiteral("New name"));
    // Qt keeps the interface itself, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&field);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    // Each piece is read apart, so a screen reader does not run "Photo-" and "Year" into one word.
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Photo-, Year, .jpg"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("New name"));
    // Qt's text documents hold this character in place of an embedded object. It means nothing
    // when read aloud, so the display text has to replace it.
    EXPECT_FALSE(accessible->text(QAccessible::Value).contains(QChar::ObjectReplacementCharacter));
}

TEST(TokenFieldTest, CopyAndPasteWithoutADelegateCarryPlainText)
{
    TokenField source;
    // With no delegate set, the field has nothing that could turn a token into data for the
    // clipboard and back.
    source.setElements({Value(QStringLiteral("a")), Value(token(QStringLiteral("B")))});
    source.selectAll();
    source.copy();
    TokenField target;
    target.paste();
    // The token arrives as its display text and joins the letter before it, so the target holds
    // one string and no token.
    EXPECT_EQ(describe(target.elements()), QStringLiteral("[aB]"));
}

} // namespace
