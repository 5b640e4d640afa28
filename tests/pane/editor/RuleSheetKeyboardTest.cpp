// The rule editor sheet for a keyboard and screen-reader user: Tab reads
// it top to bottom, every control has a name (row buttons say which row),
// Enter is OK and Escape asks; the note opens in a popover that takes the
// focus; the sheet grows with its rows until its screen is full.

#include "tests/pane/editor/RuleSheetTestSupport.h"

#include "pane/editor/preview/SheetPreview.h"

#include "pane/editor/rowviews/ActionValueArea.h"
#include "platform/ui/ColorLabelPicker.h"

#include "pane/editor/RuleNoteEditor.h"
#include "tests/pane/editor/rows/ActionRowsTestSupport.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"
#include "tests/support/widgets/FocusChain.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

namespace sheettest {
namespace {

using Group = ComVantorel_FerloCompoundPredicate;

// Checks how the sheet behaves for someone who doesn't use the mouse: tab order, accessible names,
// Enter and Escape, the note popover and the sheet's height. The tests share this rule, whose
// nested group and coloured action give the sheet several kinds of row. Most open it through
// openAndActivate(), because focus can only be checked in an active window. Changes are then made
// through real widgets or key presses, and results are read from the widgets or, after OK, from
// the fixture's handled and finished.
RulePtr realisticRule()
{
    return ruleWith(QStringLiteral("Invoices"),
                    {leaf("name", "string ends with", QStringLiteral("pdf")),
                     any({leaf("dateAdded", "date in the last", 604800),
                          leaf("name", "string contains", QStringLiteral("invoice"))})},
                    {actionNamed(QStringLiteral("color"), 2)});
}

class RuleSheetKeyboardTest : public SheetTest {
protected:
    // QApplication::focusWidget() reports nothing while none of the application's windows is
    // active, so this waits for activation as well as asking for it. A failed wait ends only this
    // helper, and the calling test carries on with its failure recorded.
    void openAndActivate(const RulePtr& rule)
    {
        open(rule);
        sheet().activateWindow();
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return QApplication::activeWindow() == &sheet(); }));
    }
};

TEST_F(RuleSheetKeyboardTest, TabReadsTheSheetTopToBottomAndEveryStopHasAName)
{
    openAndActivate(realisticRule());
    EXPECT_EQ(QApplication::focusWidget(), sheet().nameField()) << "the name takes the focus first";
    const QList<QWidget*> chain = ferlotest::tabChain(&sheet());
    ferlotest::expectEveryControlReachableAndNamed(&sheet(), QStringLiteral("rule editor"));
    for (QWidget* stop : chain) {
        EXPECT_FALSE(ferlotest::accessibleName(stop).isEmpty()) << ferlotest::describe(stop).toStdString();
    }

    // Gives a widget's place in the tab chain, or -1 when Tab doesn't reach it. That is why each
    // place is checked to be at least 0 before it is compared: a missing first entry would
    // otherwise pass as coming before the rest.
    const auto at = [&](QWidget* widget) { return int(chain.indexOf(widget)); };
    const QList<Row*> conditions = conditionRows();
    const QList<Row*> actions = actionRows();
    // These are landmarks, not the whole chain. The comparison below asks only for a later place
    // than the previous landmark, so stops that aren't listed, such as those of the nested group,
    // may lie in between.
    const QList<std::pair<const char*, QWidget*>> order{
        {"name", sheet().nameField()},
        {"note", sheet().noteButton()},
        {"how conditions combine", sheet().operatorPopUp()},
        {"first condition's minus", conditions.front()->rowView()->removeButton()},
        {"last condition's plus", conditions.back()->rowView()->addButton()},
        // A row as drawn: its pop-ups and value, then its minus and plus.
        {"action's kind", actions.front()->actionContent()->kindPopUp()},
        {"action's colour", static_cast<QWidget*>(actions.front()->actionContent()->valueArea()->colorPicker())},
        // The only action's minus is off, and no stop.
        {"action's plus", actions.front()->rowView()->addButton()},
        {"preview", editor.preview()->previewButton()},
        {"Help", sheet().helpButton()},
        {"Cancel", sheet().cancelButton()},
        {"OK", sheet().okButton()},
    };
    for (qsizetype index = 0; index < order.size(); ++index) {
        SCOPED_TRACE(order[index].first);
        ASSERT_GE(at(order[index].second), 0);
        if (index > 0) {
            EXPECT_GT(at(order[index].second), at(order[index - 1].second));
        }
    }

    // Row buttons say which row they belong to.
    EXPECT_EQ(conditions.front()->rowView()->removeButton()->accessibleName(),
              QStringLiteral("Remove condition: Name ends with pdf"));
    // The second condition is a group, so its button is named after the group's heading instead of
    // an attribute and a value.
    EXPECT_EQ(conditions.at(1)->rowView()->addButton()->accessibleName(),
              QStringLiteral("Add condition after: Any of the following are true"));
    EXPECT_TRUE(actions.front()->rowView()->removeButton()->accessibleName().startsWith(
        QStringLiteral("Remove action: Set Color Label Orange")));
}

// Options buttons are made when a row first has options: with the row, or
// when its action changes kind in the open sheet.
TEST_F(RuleSheetKeyboardTest, AnOptionsButtonIsTabbedBeforeItsRowsMinusWheneverItIsMade)
{
    // The first case opens with a move action, so the options are there from the start. The second
    // opens with a colour action and gets them only when the kind is changed below.
    const struct {
        const char* name;
        const char* openedKind;
    } cases[] = {{"made with the row", "move"}, {"shown later", "color"}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RulePtr rule = realisticRule();
        // The parameter has to fit the kind: a folder for a move, a number for a colour.
        const bool moves = QLatin1String(c.openedKind) == QLatin1String("move");
        // A second action, so that the first one's minus is on.
        rule->setActions(platform::Array{
            platform::Value(actionNamed(QString::fromLatin1(c.openedKind),
                                        moves ? rowstest::folderAt(dir.path()) : platform::Value(2))),
            platform::Value(actionNamed(QStringLiteral("color"), platform::Value(3)))});
        openAndActivate(rule);
        Row* action = actionRows().front();
        // Both cases run this step. For the row that already is a move it picks the kind it has,
        // and both then have to end with the same tab order.
        ASSERT_TRUE(rowviewstest::choose(*action->actionContent()->kindPopUp(), QStringLiteral("move")));
        settle();
        QToolButton* options = action->rowView()->optionsButton();
        ASSERT_TRUE(options->isVisibleTo(&sheet())) << "moving has options";
        // Taken only after the kind has changed, so that a button made late is judged by the place
        // it finally gets in the chain.
        const QList<QWidget*> chain = ferlotest::tabChain(&sheet());
        const auto at = [&](QWidget* widget) { return int(chain.indexOf(widget)); };
        EXPECT_GT(at(options), at(conditionRows().back()->rowView()->addButton()));
        // Exactly one place apart, not merely later: if the options are stop 20, the minus must be
        // stop 21, with nothing slipped in between.
        EXPECT_EQ(at(action->rowView()->removeButton()), at(options) + 1) << "the options come before the row's minus";
        EXPECT_LT(at(action->actionContent()->kindPopUp()), at(options)) << "the row's controls come first, as drawn";
        EXPECT_LT(at(action->rowView()->addButton()), at(sheet().helpButton()));
        // Both rounds use the same editor, so this sheet has to be gone before the next one opens.
        editor.cancelRuleSheet();
        settle();
    }
}

TEST_F(RuleSheetKeyboardTest, EnterIsOkAndEscapeAsksBeforeDroppingAChange)
{
    openAndActivate(realisticRule());
    sheet().nameField()->setText(QStringLiteral("Paid invoices"));
    // The answer is an index into the alert's buttons and must be queued before Escape brings the
    // alert up. Here 1 is "Continue Editing", which is why the sheet is still open below with the
    // new name in it.
    alerts.queueAnswer(1);
    ferlotest::pressKey(Qt::Key_Escape);
    settle();
    ASSERT_EQ(alerts.asked().size(), 1);
    EXPECT_EQ(alerts.asked().front().request.buttons,
              (QStringList{QStringLiteral("Discard Changes"), QStringLiteral("Continue Editing")}));
    ASSERT_TRUE(editor.sheet());

    // Return is pressed from a known place, so the result doesn't depend on where the focus went
    // when the alert closed.
    sheet().nameField()->setFocus();
    ferlotest::pressKey(Qt::Key_Return);
    settle();
    // The finished rule is read on the next line, so the test stops here if OK didn't deliver one,
    // and prints the alerts that were asked instead.
    ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(finished->name(), QStringLiteral("Paid invoices"));
}

TEST_F(RuleSheetKeyboardTest, TheNoteIsEditedInAPopoverThatTakesAndGivesBackTheFocus)
{
    RulePtr rule = realisticRule();
    rule->setNote(QStringLiteral("From the accountant."));
    openAndActivate(rule);
    EXPECT_TRUE(sheet().noteButton()->font().bold()) << "a rule with a note says so";

    sheet().noteButton()->setFocus();
    sheet().noteButton()->click();
    ComVantorel_FerloRuleNoteEditor* note = editor.noteEditor();
    ASSERT_TRUE(note && note->isOpen());
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return QApplication::focusWidget() == note->textView(); }));
    note->textView()->setPlainText(QStringLiteral("From the accountant, 2024."));
    // The text was edited before this second press. Had the press opened the note again from the
    // rule, the edit would be lost and text() would give the original.
    sheet().noteButton()->click();
    EXPECT_TRUE(note->isOpen()) << "a second press changes nothing while it is open";
    EXPECT_EQ(note->text(), QStringLiteral("From the accountant, 2024."));
    note->textView()->setPlainText(QStringLiteral("From the accountant."));
    EXPECT_EQ(note->text(), QStringLiteral("From the accountant."));

    struct Case {
        const char* name;
        QString typed;
        QString stored;
        bool highlighted;
    };
    // The order matters. The blank note goes first and must clear both the stored text and the
    // bold button, and the second text is the one OK hands over after the loop.
    for (const Case& c : {Case{"blank", QStringLiteral("  \n "), QString(), false},
                          Case{"text", QStringLiteral("Ask Ann first."), QStringLiteral("Ask Ann first."), true}}) {
        SCOPED_TRACE(c.name);
        // The first round starts with the popover still open from the steps above; the second has
        // to open it again, since Escape closed it.
        if (!note->isOpen())
            sheet().noteButton()->click();
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return QApplication::focusWidget() == note->textView(); }));
        note->textView()->setPlainText(c.typed);
        ferlotest::pressKey(Qt::Key_Escape);
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !note->isOpen(); }));
        EXPECT_EQ(QApplication::focusWidget(), sheet().noteButton()) << "the focus goes back to the note button";
        EXPECT_EQ(sheet().noteButton()->font().bold(), c.highlighted);
        // A scratch rule filled from the sheet's present state, which shows what the popover
        // handed back without pressing OK and ending the sheet.
        ComVantorel_FerloRule built;
        editor.updateRuleFromUI(built);
        EXPECT_EQ(built.note(), c.stored);
        EXPECT_TRUE(editor.sheet()) << "Escape in the popover closes only the popover";
    }
    sheet().okButton()->click();
    settle();
    ASSERT_EQ(handled, 1);
    EXPECT_EQ(finished->note(), QStringLiteral("Ask Ann first."));
    // The rule passed in keeps its old note even after OK: the edits arrive in the finished rule,
    // not in the one that was opened.
    EXPECT_EQ(rule->note(), QStringLiteral("From the accountant."));
}

TEST_F(RuleSheetKeyboardTest, TheSheetGrowsWithItsRowsUntilTheScreenIsFullThenScrollsAndItsWindowStays)
{
    const QPoint windowAt = window->pos();
    open(realisticRule());
    settle();
    const int small = sheet().height();
    // The last row is looked up again for each addition, so every new row goes after the one added
    // before it. Three are few enough to stay below the height limit.
    for (int added = 0; added < 3; ++added)
        editor.addRowAfter(*conditionRows().back(), false);
    settle();
    EXPECT_GT(sheet().height(), small);
    EXPECT_LT(sheet().height(), sheet().maximumSheetHeight());
    // Equal minimum and maximum heights fix the height, leaving it to follow the rows.
    EXPECT_EQ(sheet().minimumHeight(), sheet().maximumHeight()) << "only the width may be changed by hand";

    // With the three above, 63 rows are added, enough to reach the limit that maximumSheetHeight()
    // gives.
    for (int added = 0; added < 60; ++added)
        editor.addRowAfter(*conditionRows().back(), false);
    settle();
    EXPECT_EQ(sheet().height(), sheet().maximumSheetHeight());
    // A scroll bar's maximum is above 0 only when the content is taller than the area showing it.
    EXPECT_GT(sheet().scrollArea()->verticalScrollBar()->maximum(), 0) << "the rule scrolls inside the sheet";
    EXPECT_EQ(window->pos(), windowAt);
}

} // namespace
} // namespace sheettest
