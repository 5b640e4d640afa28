// The replace-text editor: rows built from a token's pairs, added after a
// row, removed, reordered, empty find texts dropped on close, and the Tab
// walk over named controls.

#include "TokenOptionTestSupport.h"
#include "model/tokens/TextReplacement.h"
#include "pane/tokens/options/ReplaceTextController.h"
#include "pane/tokens/options/ReplaceTextRowController.h"
#include "pane/tokens/options/ReplaceTextRowView.h"

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

using namespace tokenoptionstest;
using Row = ComVantorel_FerloReplaceTextRowController;

// Drives the replace-text editor through the widgets of its rows and checks two things apart from
// each other: the rows on show and the pairs stored in the field's token after closing. They can
// differ, since a row may hold a replacement without a find text, which is dropped on close. A
// test shows a token in the fixture's window, opens the editor on it, edits rows and closes. The
// rows are fetched by index after each change, because adding, moving and removing shift them.
TokenPtr tokenWithPairs(const QList<std::pair<QString, QString>>& pairs)
{
    TokenPtr token = tokenOfKind(QStringLiteral("name"), ComVantorel_FerloSubformat::string());
    Token::TextReplacementList list;
    for (const auto& [find, replace] : pairs)
        list.append(ComVantorel_FerloTextReplacement::textReplacementWithFindText(find, replace));
    token->setTextReplacements(list);
    return token;
}

// One entry for each row in the order shown, with an empty string for a row that has no find text,
// so the list also tells how many rows there are.
QStringList findTexts(const ComVantorel_FerloReplaceTextController& editor)
{
    QStringList texts;
    for (const Row* row : editor.rows())
        texts.append(row->findField()->text());
    return texts;
}

// Joins both halves of a pair in one string, so a pair that replaces with nothing still shows up:
// a→ has an empty right side.
QStringList storedPairs(const TokenPtr& token)
{
    QStringList pairs;
    for (const auto& pair : token->textReplacements())
        pairs.append(pair->findText() + QStringLiteral("→") + pair->replaceText());
    return pairs;
}

// Each test gets a new window and editor. The editor is declared last and so destroyed first,
// while the window it was opened in still exists.
class ReplaceTextEditorTest : public ::testing::Test {
protected:
    FieldWindow host;
    ComVantorel_FerloReplaceTextController editor;
};

TEST_F(ReplaceTextEditorTest, ATokenWithoutPairsOpensWithOneEmptyRowAndClosesUnchanged)
{
    const TokenPtr token = tokenWithPairs({});
    host.show(token);
    host.open(editor);
    // A list holding one empty string, not an empty list: the editor shows a blank row to type in
    // even when the token has no pairs.
    EXPECT_EQ(findTexts(editor), QStringList{QString()});
    host.close(editor);
    EXPECT_EQ(host.handedBack, 0);
    // Compares pointers, so the field must still hold this very token and not an equal copy.
    EXPECT_EQ(host.tokenInField(), token);
    EXPECT_TRUE(token->textReplacements().isEmpty());

    const TokenPtr paired = tokenWithPairs({{QStringLiteral("_"), QStringLiteral(" ")}});
    host.show(paired);
    host.open(editor);
    host.close(editor);
    EXPECT_EQ(host.handedBack, 0) << "an unchanged list hands nothing back";
}

TEST_F(ReplaceTextEditorTest, AddingInTheMiddleInsertsAfterThatRowAndClosingDropsEmptyFindTexts)
{
    host.show(tokenWithPairs({{QStringLiteral("a"), QStringLiteral("1")},
                              {QStringLiteral("b"), QStringLiteral("2")},
                              {QStringLiteral("c"), QStringLiteral("3")}}));
    host.open(editor);
    // Row 1 is b, so the new row comes in at index 2 and c moves to 3.
    editor.rows().at(1)->rowView()->addButton()->click();
    ASSERT_EQ(findTexts(editor), (QStringList{"a", "b", "", "c"}));
    // The window remembers its focus widget even when it is not the active window, so this check
    // need not wait for activation.
    EXPECT_EQ(host.window.focusWidget(), editor.rows().at(2)->findField());
    // The two edits are opposite cases: this row gets a replacement but no find text and is
    // dropped, while row 0 keeps its find text with an empty replacement and is stored.
    editor.rows().at(2)->replaceField()->setText(QStringLiteral("orphan"));
    editor.rows().at(0)->replaceField()->clear();
    host.close(editor);
    EXPECT_EQ(storedPairs(host.tokenInField()), (QStringList{"a→", "b→2", "c→3"}))
        << "a pair may replace with nothing; a row without a find text is not stored";
    EXPECT_EQ(storedPairs(host.token), (QStringList{"a→1", "b→2", "c→3"})) << "the token opened on is left alone";
    EXPECT_EQ(findTexts(editor), (QStringList{"a", "b", "c"})) << "the empty row went on close";
}

// Counts the times a widget is drawn.
struct PaintCounter : QObject {
    // Qt takes the filter off by itself when the counter is destroyed, so nothing has to be undone
    // at the end of a test.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        // Returning false lets the event go on to the widget, which is still drawn as usual.
        return false;
    }
    int count = 0;
};

// The colour drawn at a point of `row`'s own background (left of its
// fields, halfway down), as the row paints itself.
QColor backgroundOf(QWidget* row)
{
    return row->grab().toImage().pixelColor(3, row->height() / 2);
}

// As the editor closes, a row without a find text is drawn grey while it
// goes (a row with one is not); with reduced motion it goes undrawn.
TEST_F(ReplaceTextEditorTest, ClosingFlashesTheRowsWithoutAFindTextGreyUnlessMotionIsReduced)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        host.show(tokenWithPairs({{QStringLiteral("a"), QStringLiteral("1")}}));
        host.open(editor);
        editor.rows().at(0)->rowView()->addButton()->click();
        editor.rows().at(1)->replaceField()->setText(QStringLiteral("orphan"));
        // Set only after the rows are open and filled, so that the case applies to closing.
        host.still.setReduced(reduced);
        // A QPointer turns null when its widget is deleted, so the test can ask whether a row is
        // gone without touching a dead widget.
        const QPointer<QWidget> kept = editor.rows().at(0)->rowView();
        const QPointer<QWidget> dropped = editor.rows().at(1)->rowView();
        const QColor before = backgroundOf(dropped);
        // Both rows start with the same background, so a difference after closing can only come
        // from the flash.
        ASSERT_EQ(backgroundOf(kept), before);
        // Made after the grabs above and read before the next one, because grab() paints the
        // widget too and would add to the count.
        PaintCounter droppedPaints(dropped);

        // The event loop is not run between this call and the checks below, so they see the rows
        // as close() leaves them.
        editor.close();
        if (reduced) {
            EXPECT_TRUE(dropped.isNull()) << "the row goes at once";
            EXPECT_EQ(droppedPaints.count, 0) << "and is not drawn on its way";
        } else {
            ASSERT_FALSE(dropped.isNull()) << "the row goes as the editor fades";
            EXPECT_GT(droppedPaints.count, 0) << "drawn at once, not at the next turn of the event loop";
            const QColor during = backgroundOf(dropped);
            EXPECT_NE(during, before);
            // The grey at its alpha over the row's own background.
            const QColor grey = Row::droppedColor();
            // Mixes one colour channel by alpha. The grey's channel runs from 0 to 1 and is scaled
            // to 255 first; the background's is already in that range. With an alpha of 0.5, a
            // grey of 100 over 240 would give 170.
            const auto over = [&](int channel, float greyChannel) {
                return int(std::lround(greyChannel * 255 * grey.alphaF() + channel * (1 - grey.alphaF())));
            };
            // The painter rounds in its own way, so the channels may be off by up to 2.
            EXPECT_NEAR(during.red(), over(before.red(), grey.redF()), 2);
            EXPECT_NEAR(during.green(), over(before.green(), grey.greenF()), 2);
            EXPECT_NEAR(during.blue(), over(before.blue(), grey.blueF()), 2);
        }
        EXPECT_EQ(backgroundOf(kept), before) << "a row with a find text stays as it was";
        // The dropped row has already left the list of rows, even while its view is still fading.
        EXPECT_EQ(findTexts(editor), QStringList{QStringLiteral("a")});
        // Waits for the editor, its popover and the dropped view, as the next pass uses the same
        // editor again.
        ferlotest::processEventsUntil([&] { return !editor.isOpen() && !editor.popover()->isVisible() && !dropped; });
        EXPECT_TRUE(dropped.isNull()) << "after the flash the row is gone";
        // The editor and window serve both passes, so the next one opens with reduced motion
        // again.
        host.still.setReduced(true);
    }
}

// The popover opens at the size its rows need and may be made larger.
TEST_F(ReplaceTextEditorTest, ThePopoverCanBeResized)
{
    host.show(tokenWithPairs({{QStringLiteral("a"), QStringLiteral("1")}}));
    host.open(editor);
    EXPECT_TRUE(editor.popover()->isResizable());
    host.close(editor);
}

TEST_F(ReplaceTextEditorTest, RowsAreRemovedAndReorderedAndTheLastRowIsEmptiedNotRemoved)
{
    host.show(tokenWithPairs({{QStringLiteral("a"), QStringLiteral("1")},
                              {QStringLiteral("b"), QStringLiteral("2")},
                              {QStringLiteral("c"), QStringLiteral("3")}}));
    host.open(editor);
    platform::ui::TiledView* view = editor.tiledView();
    // Moves c to the front, and the list of rows follows the order of the view. Row 1 is then a,
    // the one removed next.
    ASSERT_TRUE(view->moveItem(editor.rows().at(2), platform::ui::TiledLocation{nullptr, 0}));
    EXPECT_EQ(findTexts(editor), (QStringList{"c", "a", "b"}));
    editor.rows().at(1)->rowView()->removeButton()->click();
    EXPECT_EQ(findTexts(editor), (QStringList{"c", "b"}));
    editor.rows().at(0)->rowView()->removeButton()->click();
    Row* last = editor.rows().at(0);
    // By now b is the only row left, so its remove button clears both fields and keeps the row.
    last->rowView()->removeButton()->click();
    ASSERT_EQ(editor.rows().size(), 1) << "the only row stays, with the button that adds more";
    EXPECT_TRUE(last->findField()->text().isEmpty());
    EXPECT_TRUE(last->replaceField()->text().isEmpty());
    last->rowView()->addButton()->click();
    EXPECT_EQ(editor.rows().size(), 2);
    editor.rows().at(1)->findField()->setText(QStringLiteral("x"));
    host.close(editor);
    // The emptied first row is dropped on close, which leaves just the pair typed into the second.
    EXPECT_EQ(storedPairs(host.tokenInField()), QStringList{"x→"});
}

TEST_F(ReplaceTextEditorTest, TabReachesEveryNamedControlOfTheRows)
{
    host.show(tokenWithPairs({{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}}));
    host.window.activateWindow();
    // QApplication has no focus widget until one of its windows is active, so the checks below
    // depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    host.open(editor);
    EXPECT_EQ(QApplication::focusWidget(), editor.rows().first()->findField());
    QSet<QWidget*> stops = ferlotest::visibleTabStops(editor.popover());
    // Two rows with four controls each, find, replace, add and remove, make at least eight stops.
    ASSERT_GE(stops.size(), 8);
    // The walk has two steps more than there are stops, so it has room to come round to where it
    // began.
    ferlotest::expectNamedAndReached(stops, ferlotest::tabWalk(editor.rows().first()->findField(),
                                                               int(stops.size()) + 2));
    // The name carries the row's find text, so the remove buttons of different rows can be told
    // apart by a screen reader.
    EXPECT_EQ(editor.rows().at(1)->rowView()->removeButton()->accessibleName(),
              QStringLiteral("Remove replacement: b"));
    host.close(editor);
}

} // namespace
