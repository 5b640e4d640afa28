// The replace-text editor: rows built from a token's pairs, added after a
// row, removed, reordered, empty find texts dropped on close, and the Tab
// walk over named controls.

#include "TokenOptionTestSupport.h"
#include "model/tokens/TextReplacement.h"
#include "pane/tokens/options/ReplaceTextController.h"
#include "pane/tokens/options/ReplaceTextRowController.h"
#include "pane/tokens/options/ReplaceTextRowView.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

using namespace tokenoptionstest;
using Row = ComVantorel_FerloReplaceTextRowController;

TokenPtr tokenWithPairs(const QList<std::pair<QString, QString>>& pairs)
{
    TokenPtr token = tokenOfKind(QStringLiteral("name"), ComVantorel_FerloSubformat::string());
    Token::TextReplacementList list;
    for (const auto& [find, replace] : pairs)
        list.append(ComVantorel_FerloTextReplacement::textReplacementWithFindText(find, replace));
    token->setTextReplacements(list);
    return token;
}

QStringList findTexts(const ComVantorel_FerloReplaceTextController& editor)
{
    QStringList texts;
    for (const Row* row : editor.rows())
        texts.append(row->findField()->text());
    return texts;
}

QStringList storedPairs(const TokenPtr& token)
{
    QStringList pairs;
    for (const auto& pair : token->textReplacements())
        pairs.append(pair->findText() + QStringLiteral("→") + pair->replaceText());
    return pairs;
}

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
    EXPECT_EQ(findTexts(editor), QStringList{QString()});
    host.close(editor);
    EXPECT_EQ(host.handedBack, 0);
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
    editor.rows().at(1)->rowView()->addButton()->click();
    ASSERT_EQ(findTexts(editor), (QStringList{"a", "b", "", "c"}));
    EXPECT_EQ(host.window.focusWidget(), editor.rows().at(2)->findField());
    editor.rows().at(2)->replaceField()->setText(QStringLiteral("orphan"));
    editor.rows().at(0)->replaceField()->clear();
    host.close(editor);
    EXPECT_EQ(storedPairs(host.tokenInField()), (QStringList{"a→", "b→2", "c→3"}))
        << "a pair may replace with nothing; a row without a find text is not stored";
    EXPECT_EQ(storedPairs(host.token), (QStringList{"a→1", "b→2", "c→3"})) << "the token opened on is left alone";
    EXPECT_EQ(findTexts(editor), (QStringList{"a", "b", "c"})) << "the empty row went on close";
}

// As the editor closes, a row without a find text flashes grey while it
// goes (a row with one does not); with reduced motion it just goes.
TEST_F(ReplaceTextEditorTest, ClosingFlashesTheRowsWithoutAFindTextGreyUnlessMotionIsReduced)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        host.show(tokenWithPairs({{QStringLiteral("a"), QStringLiteral("1")}}));
        host.open(editor);
        host.still.setReduced(reduced);
        editor.rows().at(0)->rowView()->addButton()->click();
        editor.rows().at(1)->replaceField()->setText(QStringLiteral("orphan"));
        const QPointer<QWidget> kept = editor.rows().at(0)->rowView();
        const QPointer<QWidget> dropped = editor.rows().at(1)->rowView();
        const auto isGrey = [](const QWidget* view) {
            return view && view->autoFillBackground()
                && view->palette().color(QPalette::Window) == Row::droppedColor();
        };
        editor.close();
        EXPECT_EQ(isGrey(dropped), !reduced);
        EXPECT_FALSE(isGrey(kept));
        EXPECT_EQ(findTexts(editor), QStringList{QStringLiteral("a")});
        ferlotest::processEventsUntil([&] { return !editor.isOpen() && !editor.popover()->isVisible(); });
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
    ASSERT_TRUE(view->moveItem(editor.rows().at(2), platform::ui::TiledLocation{nullptr, 0}));
    EXPECT_EQ(findTexts(editor), (QStringList{"c", "a", "b"}));
    editor.rows().at(1)->rowView()->removeButton()->click();
    EXPECT_EQ(findTexts(editor), (QStringList{"c", "b"}));
    editor.rows().at(0)->rowView()->removeButton()->click();
    Row* last = editor.rows().at(0);
    last->rowView()->removeButton()->click();
    ASSERT_EQ(editor.rows().size(), 1) << "the only row stays, with the button that adds more";
    EXPECT_TRUE(last->findField()->text().isEmpty());
    EXPECT_TRUE(last->replaceField()->text().isEmpty());
    last->rowView()->addButton()->click();
    EXPECT_EQ(editor.rows().size(), 2);
    editor.rows().at(1)->findField()->setText(QStringLiteral("x"));
    host.close(editor);
    EXPECT_EQ(storedPairs(host.tokenInField()), QStringList{"x→"});
}

TEST_F(ReplaceTextEditorTest, TabReachesEveryNamedControlOfTheRows)
{
    host.show(tokenWithPairs({{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}}));
    host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    host.open(editor);
    EXPECT_EQ(QApplication::focusWidget(), editor.rows().first()->findField());
    QSet<QWidget*> stops = ferlotest::visibleTabStops(editor.popover());
    ASSERT_GE(stops.size(), 8);
    ferlotest::expectNamedAndReached(stops, ferlotest::tabWalk(editor.rows().first()->findField(),
                                                               int(stops.size()) + 2));
    EXPECT_EQ(editor.rows().at(1)->rowView()->removeButton()->accessibleName(),
              QStringLiteral("Remove replacement: b"));
    host.close(editor);
}

} // namespace
