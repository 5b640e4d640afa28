// The rule editor sheet's life: it opens on a copy, checks its rows on OK,
// asks before dropping changes, and ends without a question when the pane
// forces it.

#include "tests/pane/editor/RuleSheetTestSupport.h"

#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/RuleNoteEditor.h"
#include "platform/core/KeyedArchiver.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace sheettest {
namespace {

// The expected texts here have the shape that askedTexts() builds, title, " / ", then text, so one
// comparison checks both parts of an alert.
const QString conditionAlert = QStringLiteral(
    "Rule Error / At least one of the conditions has an empty field. Please fill in the field or remove the "
    "condition.");
const QString actionAlert = QStringLiteral("Rule Error / At least one of the actions has an empty field or an error. "
                                           "Please fill in the field, correct the error or remove the action.");
// Only the cancel path asks this. Its answers are numbered by button: 0 discards the changes, 1
// goes on editing.
const QString cancelQuestion
    = QStringLiteral("Are you sure you want to cancel editing this rule? / Any changes to this rule will be lost.");

// Two filled-in conditions and one filled-in action, so OK accepts the rule as it stands. Each
// call builds a new rule with new objects, so no case can see another's edits.
RulePtr pdfRule()
{
    return ruleWith(QStringLiteral("Invoices"),
                    {leaf("name", "string ends with", QStringLiteral("pdf")), leaf("dateAdded", "date in the last", 604800)},
                    {actionNamed(QStringLiteral("color"), 2)});
}

// The encoded bytes stand for the rule's whole archived state. Comparing them before and after
// shows a change in any archived field without naming the fields one by one.
QByteArray archiveOf(const RulePtr& rule)
{
    return platform::KeyedArchiver::archivedData(platform::Value(platform::ObjectPtr(rule)), nullptr);
}

class RuleSheetTest : public SheetTest {};

TEST_F(RuleSheetTest, ANewRuleShowsOneDefaultRowPerListAndCancelAsksNothing)
{
    const RulePtr rule = ComVantorel_FerloRule::initWithName(QStringLiteral("New"));
    open(rule);
    ASSERT_EQ(conditionRows().size(), 1);
    ASSERT_EQ(actionRows().size(), 1);
    // The row made up for an empty list is an ordinary editable one, not a row that merely keeps a
    // condition it cannot show.
    EXPECT_FALSE(conditionRows().front()->criteriaController()->isPreserved());
    EXPECT_EQ(sheet().windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet().nameField()->text(), QStringLiteral("New"));

    // No answer is queued, because the default rows the sheet put in must not count as a change by
    // the user.
    sheet().cancelButton()->click();
    settle();
    EXPECT_TRUE(alerts.asked().isEmpty());
    EXPECT_FALSE(editor.sheet());
    EXPECT_EQ(handled, 0);
}

TEST_F(RuleSheetTest, OkChecksTheConditionsThenTheActionsAndKeepsTheSheetOpen)
{
    // The alerts are listed in the order they must appear. With both lists at fault the conditions
    // come first, and the actions are still reported after them.
    struct Case {
        const char* name;
        bool emptyCondition;
        bool emptyAction;
        QStringList alerts;
    };
    const QList<Case> cases{
        {"both empty", true, true, {conditionAlert, actionAlert}},
        {"condition empty", true, false, {conditionAlert}},
        {"action empty", false, true, {actionAlert}},
        {"both filled", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RulePtr rule = pdfRule();
        open(rule);
        // A row added as a plain condition starts with an empty value, which is enough to make its
        // list invalid. The rows of pdfRule() itself are complete.
        if (c.emptyCondition)
            editor.addRowAfter(*conditionRows().back(), false);
        if (c.emptyAction)
            editor.addRowAfter(*actionRows().back(), false);
        // The alert log belongs to the fixture and grows through all four cases, so each case
        // compares only what was logged after this point.
        const int before = int(alerts.asked().size());
        // The first case raises two alerts in a row, and each needs its own answer before the
        // check can go on.
        alerts.queueAnswer(0);
        alerts.queueAnswer(0);
        sheet().okButton()->click();
        settle();
        EXPECT_EQ(askedTexts().mid(before), c.alerts);
        EXPECT_EQ(editor.sheet() != nullptr, !c.alerts.isEmpty()) << "the sheet stays while a row is empty";
        EXPECT_EQ(handled, c.alerts.isEmpty() ? 1 : 0);
        // Three of the four cases leave the sheet open on purpose. It has to be ended here, and
        // the counter reset, before the next case opens its own sheet.
        editor.cancelRuleSheet();
        handled = 0;
    }
}

TEST_F(RuleSheetTest, AnEmptyRowOnItsWayOutDoesNotHoldOkUp)
{
    // Unlike the fixture's setting, this one is not reduced, so a removed row takes time to shrink
    // and stays in the view meanwhile. That interval is what the test needs.
    platform::ui::MotionSetting moving;
    editor.setMotionSetting(&moving);
    open(pdfRule());
    editor.addRowAfter(*conditionRows().back(), false);
    Row* empty = conditionRows().back();
    // Makes sure the row really is one that would hold OK up. With a valid row the test would pass
    // without proving anything.
    ASSERT_FALSE(empty->isValid());
    empty->rowView()->removeButton()->click();
    // Just two turns of the event loop: enough for the removal to start, few enough that the row
    // is still among the removed items when OK is clicked.
    settle(2);
    ASSERT_TRUE(sheet().conditionView()->removedItems().contains(empty)) << "still shrinking away";
    sheet().okButton()->click();
    settle();
    EXPECT_TRUE(alerts.asked().isEmpty());
    EXPECT_EQ(handled, 1);
    // The editor outlives this function and is used again in TearDown(), while the local setting
    // does not. The pointer has to go back to the fixture's own setting before the local one is
    // destroyed.
    editor.setMotionSetting(&still);
}

TEST_F(RuleSheetTest, ThePanesRuleIsNeverChangedAndOkHandsBackAnEditedCopy)
{
    RulePtr actionsOnly = ComVantorel_FerloRule::initWithName(QStringLiteral("New"));
    actionsOnly->setActions(platform::Array{platform::Value(actionNamed(QStringLiteral("color"), 2))});
    // The first rule has no conditions, so the sheet must show a default row for it; the second
    // fills both lists. The default row is the likelier one to leak into the pane's rule.
    for (const RulePtr& rule : {actionsOnly, pdfRule()}) {
        SCOPED_TRACE(rule->name().toStdString());
        const QByteArray before = archiveOf(rule);
        // Kept as a pointer, so the check after opening is about identity: an equal copy put in
        // the rule's place would fail it.
        const auto action = rule->actionList().front();
        open(rule);
        EXPECT_EQ(rule->actionList().front(), action) << "the pane's rule keeps its very objects";
        sheet().cancelButton()->click();
        settle();
        EXPECT_FALSE(editor.sheet());
        EXPECT_EQ(archiveOf(rule), before) << "opening and cancelling leave the pane's rule alone";
        // "New" had no conditions before the sheet showed its default row and must still have
        // none; the other rule keeps its two.
        EXPECT_EQ(int(rule->criteria().count()), rule->name() == QStringLiteral("New") ? 0 : 2);
    }

    const RulePtr rule = pdfRule();
    const QByteArray before = archiveOf(rule);
    open(rule);
    sheet().nameField()->setText(QStringLiteral("Paid invoices"));
    // ruleWith() sets the type to 1 unless told otherwise, so 2 is a real change and must turn up
    // in the finished rule's predicateType().
    sheet().operatorPopUp()->setCurrentIndex(sheet().operatorPopUp()->findData(2));
    sheet().okButton()->click();
    settle();
    ASSERT_EQ(handled, 1);
    // Compares pointers: the handler gets another object than the one passed to open(), which is
    // why the bytes of the original can still match below.
    EXPECT_NE(finished, rule);
    EXPECT_EQ(finished->name(), QStringLiteral("Paid invoices"));
    EXPECT_EQ(finished->predicateType(), 2u);
    EXPECT_EQ(archiveOf(rule), before);
    // Once the sheet has ended, the editor no longer holds the identifier of the rule it was
    // editing.
    EXPECT_TRUE(editor.originalRuleIdentifier().isEmpty());
}

TEST_F(RuleSheetTest, CancelAsksOnlyAfterAChangeAndContinueEditingKeepsTheEdit)
{
    struct Case {
        const char* name;
        int answer;
        bool ends;
    };
    // Both cases ask the same question and differ in the answer alone, so the different outcome
    // can come only from that answer.
    for (const Case& c : {Case{"Discard Changes", 0, true}, Case{"Continue Editing", 1, false}}) {
        SCOPED_TRACE(c.name);
        open(pdfRule());
        // Taken before the first opening. That one must ask nothing, so the same mark still serves
        // to find the single question of the second opening.
        const int before = int(alerts.asked().size());
        // An empty row added and nothing else is no change worth a question.
        editor.addRowAfter(*conditionRows().back(), false);
        sheet().reject();
        settle();
        EXPECT_EQ(int(alerts.asked().size()), before);
        ASSERT_FALSE(editor.sheet());

        open(pdfRule());
        sheet().nameField()->setText(QStringLiteral("Changed"));
        alerts.queueAnswer(c.answer);
        sheet().reject();
        settle();
        // The list must match as a whole: one question, not none and not two.
        EXPECT_EQ(askedTexts().mid(before), QStringList{cancelQuestion});
        EXPECT_EQ(editor.sheet() == nullptr, c.ends);
        if (!c.ends) {
            EXPECT_EQ(sheet().nameField()->text(), QStringLiteral("Changed"));
        }
        EXPECT_EQ(handled, 0);
        // After "Continue Editing" the sheet is still up and would be in the way of the next
        // opening; after "Discard Changes" there is nothing left to end.
        editor.cancelRuleSheet();
    }
}

TEST_F(RuleSheetTest, APaneCancelEndsTheSheetWithoutAskingEvenWhileTheQuestionIsUp)
{
    open(pdfRule());
    sheet().nameField()->setText(QStringLiteral("Changed"));
    // The name was changed, so the user's Cancel would ask at this point. The pane's call goes
    // past that question and drops the edit.
    editor.cancelRuleSheet();
    settle();
    EXPECT_FALSE(editor.sheet());
    EXPECT_TRUE(alerts.asked().isEmpty());

    // The user's question is up when the synced rules arrive: the answer
    // that comes later finds nothing to continue, and OK is gone with it.
    open(pdfRule());
    sheet().nameField()->setText(QStringLiteral("Changed"));
    sheet().reject();
    settle();
    // No answer was queued, so the question stays open. This state is the precondition for the
    // rest of the test.
    ASSERT_EQ(alerts.waitingCount(), 1);
    editor.cancelRuleSheet();
    EXPECT_FALSE(editor.sheet());
    // 1 means "Continue Editing", the answer that would keep a sheet alive. Coming after the sheet
    // has ended, it must not bring it back or reach the handler.
    alerts.answerWaiting(1);
    settle();
    EXPECT_FALSE(editor.sheet());
    EXPECT_EQ(handled, 0);
    open(pdfRule());
    EXPECT_TRUE(editor.sheet()) << "the next opening is not held up";
}

TEST_F(RuleSheetTest, EachOpeningStartsAfreshAndAFailingHandlerStaysInside)
{
    RulePtr noted = pdfRule();
    noted->setNote(QStringLiteral("Second"));
    open(pdfRule());
    editor.showNote();
    ASSERT_TRUE(editor.noteEditor());
    // The text goes into the note editor of the first opening only. If that editor or its value
    // were carried over, the second opening would show it in place of the note stored in the rule.
    editor.noteEditor()->setObjectValue(QStringLiteral("Typed in the first opening"));
    editor.cancelRuleSheet();
    open(noted);
    editor.showNote();
    EXPECT_EQ(editor.noteEditor()->objectValue().toString(), QStringLiteral("Second"));
    editor.cancelRuleSheet();

    // Called directly, because open() would install the fixture's own handler, which does not
    // throw.
    editor.runForWindow(window.get(), nullptr, pdfRule(),
                        [](const RulePtr&) { throw std::runtime_error("the pane failed"); });
    ASSERT_TRUE(editor.sheet());
    // The handler runs inside a button's click, and Qt does not support exceptions passing through
    // its signal and event code. The editor has to catch it and still close the sheet.
    EXPECT_NO_THROW(editor.ruleSheet()->okButton()->click());
    settle();
    EXPECT_FALSE(editor.sheet());
}

TEST_F(RuleSheetTest, TheOnlyTopLevelRowsMinusIsDisabledAndTheRowStays)
{
    open(ComVantorel_FerloRule::initWithName(QStringLiteral("New")));
    EXPECT_FALSE(conditionRows().front()->rowView()->removeButton()->isEnabled());
    EXPECT_FALSE(actionRows().front()->rowView()->removeButton()->isEnabled());
    for (Row* row : {conditionRows().front(), actionRows().front()}) {
        // Asked all the same (a stale click), the sheet refuses.
        const int before = beeps;
        // Goes past the disabled button to the editor itself, which has to keep the last row on
        // its own account. The refusal is heard as one beep, counted through setBeep().
        editor.removeRow(*row);
        settle();
        EXPECT_EQ(beeps, before + 1);
    }
    EXPECT_EQ(conditionRows().size(), 1);
    EXPECT_EQ(actionRows().size(), 1);

    // With a second row both can go but the last.
    conditionRows().front()->rowView()->addButton()->click();
    ASSERT_EQ(conditionRows().size(), 2);
    EXPECT_TRUE(conditionRows().front()->rowView()->removeButton()->isEnabled());
    EXPECT_TRUE(conditionRows().back()->rowView()->removeButton()->isEnabled());
    // With two rows the first may go too: what is protected is the last remaining row, not the one
    // the sheet opened with.
    conditionRows().front()->rowView()->removeButton()->click();
    settle();
    ASSERT_EQ(sheet().conditionView()->items().size(), 1);
    EXPECT_FALSE(conditionRows().front()->rowView()->removeButton()->isEnabled());
    actionRows().front()->rowView()->addButton()->click();
    ASSERT_EQ(actionRows().size(), 2);
    EXPECT_TRUE(actionRows().front()->rowView()->removeButton()->isEnabled());
    EXPECT_TRUE(actionRows().back()->rowView()->removeButton()->isEnabled());
    actionRows().back()->rowView()->removeButton()->click();
    settle();
    ASSERT_EQ(actionRows().size(), 1);
    EXPECT_FALSE(actionRows().front()->rowView()->removeButton()->isEnabled());
    // Two beeps came from the two refusals in the loop, one for each list. The permitted removals
    // since then added none.
    EXPECT_EQ(beeps, 2);
    editor.cancelRuleSheet();
    settle();

    // A group as the only top-level row stays; the conditions in it can go.
    open(ruleWith(QStringLiteral("Group"),
                  {any({leaf("name", "string contains", QStringLiteral("a")),
                        leaf("name", "string contains", QStringLiteral("b"))})},
                  {}));
    // rowsOf() lists nested rows as well, so one group with two conditions gives three rows: the
    // group at 0 and its members at 1 and 2.
    const QList<Row*> rows = conditionRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows.at(0)->rowView()->removeButton()->isEnabled());
    EXPECT_TRUE(rows.at(1)->rowView()->removeButton()->isEnabled());
    EXPECT_TRUE(rows.at(2)->rowView()->removeButton()->isEnabled());
}

TEST_F(RuleSheetTest, ThePlusPullDownOffersAConditionAndAGroup)
{
    open(pdfRule());
    QStringList titles;
    // The pull-down runs its own event loop: it is read and answered from inside.
    QTimer::singleShot(0, [&titles] {
        // Runs while showMenu() is blocking, when the menu is the active popup. If there is none,
        // the titles stay empty and the comparison below fails.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            titles.append(action->text());
        // Triggers the last item, "Add group", so the same opening checks both the titles and the
        // effect.
        menu->actions().constLast()->trigger();
        menu->close();
    });
    conditionRows().front()->rowView()->addButton()->showMenu();
    settle();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Add condition"), QStringLiteral("Add group")}));
    // The two rows of the rule plus two new ones. The group goes in directly after the row that
    // was clicked, so it is at 1, its condition at 2 and the old second row at 3.
    ASSERT_EQ(conditionRows().size(), 4) << "the group and its first condition";
    EXPECT_TRUE(conditionRows().at(1)->criteriaController()->isCompound());
}

// The menu a condition's plus pulls down tells where "Add group" puts the
// group when the pointer rests on it.
TEST_F(RuleSheetTest, ThePlusMenuShowsItsItemsToolTips)
{
    open(pdfRule());
    ComVantorel_FerloRuleRowView* view = conditionRows().front()->rowView();
    // Starts with a text no tool tip has, so a menu that never opened shows up as such in the
    // failure message.
    QString shown = QStringLiteral("no menu");
    QTimer::singleShot(0, [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = ferlotest::toolTipShownOver(*menu, menu->actions().value(1));
            menu->close();
        }
    });
    view->addButton()->showMenu();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Add group after"))) << shown.toStdString();
    EXPECT_EQ(shown, view->addGroupAction()->toolTip());
}

TEST_F(RuleSheetTest, RowsAreAddedAfterTheirRowAndGroupsTakeNewRowsFirstUpToThreeLevels)
{
    open(pdfRule());
    Row* first = conditionRows().front();
    first->rowView()->addGroupAction()->trigger();
    ASSERT_EQ(conditionRows().size(), 4) << "the group and its first condition";
    Row* group = conditionRows().at(1);
    EXPECT_TRUE(group->criteriaController()->isCompound());
    EXPECT_EQ(group->subitemCount(), 1);
    // A nesting level of 0 is the top of the list, so the condition inside this group is at 1.
    EXPECT_EQ(conditionRows().at(2)->nestingLevel(), 1);
    settle();
    EXPECT_TRUE(conditionRows().front()->rowView()->suppressesTopBorder()) << "the first row has no top line";
    EXPECT_FALSE(conditionRows().front()->rowView()->suppressesBottomBorder());
    EXPECT_TRUE(conditionRows().back()->rowView()->suppressesBottomBorder()) << "the last row has no bottom line";
    EXPECT_FALSE(conditionRows().at(1)->rowView()->suppressesTopBorder());

    // The plus of a group adds its first member; groups nest to level 2.
    group->rowView()->addGroupAction()->trigger();
    Row* inner = conditionRows().at(2);
    ASSERT_TRUE(inner->criteriaController()->isCompound());
    inner->rowView()->addGroupAction()->trigger();
    // Each new group is put first in its parent, directly below it in the flat list: outer group
    // at 1, inner at 2, innermost at 3, and the innermost group's own condition at 4.
    Row* innermost = conditionRows().at(3);
    ASSERT_TRUE(innermost->criteriaController()->isCompound());
    EXPECT_EQ(innermost->nestingLevel(), 2);
    EXPECT_FALSE(innermost->rowView()->addGroupAction()->isEnabled()) << "its conditions sit at level 3";
    EXPECT_FALSE(conditionRows().at(4)->rowView()->addGroupAction()->isEnabled());
    EXPECT_TRUE(first->rowView()->addGroupAction()->isEnabled());

    // A group asked for where none may go (past the button that is off)
    // changes nothing and says so.
    const int rowsBefore = int(conditionRows().size());
    alerts.queueAnswer(0);
    // Calls the editor directly, since the disabled button cannot be triggered. The false result
    // and the unchanged row count show that nothing was half inserted.
    EXPECT_FALSE(editor.addCondition(*innermost, true));
    settle();
    EXPECT_EQ(int(conditionRows().size()), rowsBefore);
    EXPECT_EQ(askedTexts().value(0),
              QStringLiteral("Internal Error / Could not add row. Button should have been disabled"));

    // Filled in, the members reach the rule through their groups.
    auto* member = dynamic_cast<ComVantorel_FerloSimpleCriteriaController*>(conditionRows().at(4)->criteriaController());
    // Still the condition of the innermost group, as the refused call above moved nothing. It is
    // filled through its controller, without going through the widgets.
    ASSERT_TRUE(member);
    ASSERT_TRUE(member->selectAttribute(QStringLiteral("name")));
    ASSERT_TRUE(member->selectOperatorKey(QStringLiteral("string contains")));
    member->valueState().text = QStringLiteral("paid");
    ComVantorel_FerloRule built;
    editor.updateRuleFromUI(built);
    // Counts top-level entries only: the name condition, the outer group and the date condition.
    // The text "paid" sits three levels down and must appear in the description of the entry at 1.
    ASSERT_EQ(built.criteria().count(), 3);
    EXPECT_TRUE(built.criteria().at(1).toObject()->description().contains(QStringLiteral("paid")))
        << built.criteria().at(1).toObject()->description().toStdString();

    // Removing the outer group takes its members out of the rule at once.
    group->rowView()->removeButton()->click();
    settle();
    // Writes into the same rule as before, so the count of 2 also shows that an update replaces
    // the earlier conditions and does not add to them.
    editor.updateRuleFromUI(built);
    EXPECT_EQ(built.criteria().count(), 2);
}

} // namespace
} // namespace sheettest
