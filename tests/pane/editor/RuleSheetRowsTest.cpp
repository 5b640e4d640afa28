// Rows of the rule editor sheet that carry stored things: custom tokens
// keep their order through moves and deletions, groups that test sub-files
// stay out of each other, and every stored rule opened and OK'd unchanged
// comes back byte for byte.

#include "tests/pane/editor/RuleSheetTestSupport.h"
#include "tests/support/TestSupport.h"

#include "model/files/SmartFolder.h"
#include "model/rules/PredicateProxyToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "pane/common/pickers/PickerTableView.h"
#include "pane/common/pickers/SpotlightKindPicker.h"
#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/GroupRowContent.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace sheettest {
namespace {

using Op = ComVantorel_FerloOperator;
using Token = ComVantorel_FerloMatchToken;
using Group = ComVantorel_FerloCompoundPredicate;
using platform::Value;

// "Name matches Invoice <client>": defines the custom token "client".
struct ClientToken {
    // The definer's pattern and the user's proxy both hold this one object, so a test that opens
    // the two conditions together has a real dependency between its rows.
    std::shared_ptr<Token> token = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
    platform::PredicatePtr definer;
    platform::PredicatePtr user;

    // Fills the three members in dependency order: the token gets its sub-token, then goes into
    // the definer's pattern, then becomes the source of the proxy that the user condition tests.
    // Tests put definer before user in a rule; the reverse order is what the sheet refuses.
    ClientToken()
    {
        token->setSubTokens(platform::Array{Token::tokenWithName(QStringLiteral("word"))});
        definer = leaf("name", "string matches",
                       Value(ComVantorel_FerloPattern::patternWithArray(
                           platform::Array{QStringLiteral("Invoice "), Value(platform::ObjectPtr(token))})));
        // "The captured client did change": a condition that reads the token.
        auto proxy = ComVantorel_FerloPredicateProxyToken::initWithName(QStringLiteral("client"));
        // Ties the proxy to the very token object in the definer's pattern, not just to one with
        // an equal name.
        proxy->setSourceToken(token);
        user = ferloPredicateWithAttribute(Value(platform::ObjectPtr(proxy)),
                                           Op(Op::customSelector, Op::direct, QStringLiteral("ferloDidChange:")),
                                           Value());
    }
};

// Adds only a pop-up lookup to the shared sheet fixture. The tests lean on the inherited editor,
// window, alerts, handled counter and finished rule. These keep their state through the loops
// inside a test, which is why alert counts are taken before a step and handled is set back to 0
// after each OK.
class RuleSheetRowsTest : public SheetTest {
protected:
    // Gives null for a row without simple content, such as a group, so callers have to check the
    // result before using it.
    static QComboBox* kindPopUpOf(Row* row)
    {
        const auto* content = row->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        return content ? content->valueArea()->kindPopUp() : nullptr;
    }
};

// Drives the list's moveItem() directly, without a mouse. Each case checks the return value at
// once, then lets the event loop run and checks which alert followed and whether the rows stayed
// put.
TEST_F(RuleSheetRowsTest, RefusedMovesKeepTheRowsAndAreExplainedAfterTheMove)
{
    // One attempted move. All row numbers count displayed rows before the move, with group members
    // included, so 3 is the member inside group 2. An empty alert also means that the move is
    // expected to succeed.
    struct Case {
        const char* name;
        int row;      // the displayed row moved
        int toParent; // the displayed row of the new parent, -1 for the top
        int toIndex;
        QString alert;
    };
    // Rows: 0 definer, 1 user, 2 any-sub-file group, 3 its member,
    // 4 all-sub-files group, 5 its member, 6 a plain condition.
    const QList<Case> cases{
        {"a use above its definition", 1, -1, 0,
         QStringLiteral("Cannot Move Condition / This condition uses custom attributes that are defined after it.")},
        {"a definition below its use", 0, -1, 2,
         QStringLiteral("Cannot Move Condition / This condition defines custom attributes that are used before it.")},
        {"a sub-file group into a sub-file group", 4, 2, 1,
         QStringLiteral("Cannot Move Condition / This group tests sub-files, so it cannot go inside a group that "
                        "tests sub-files.")},
        {"a plain condition into a sub-file group", 6, 2, 0, QString()},
    };
    // Each case opens its own sheet with a new token, because the last case really changes the
    // rows and would otherwise affect whatever ran after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClientToken client;
        open(ruleWith(QStringLiteral("Clients"),
                      {client.definer, client.user,
                       any({leaf("extension", "string is", QStringLiteral("pdf"))}, Group::anySubfile),
                       all({leaf("extension", "string is", QStringLiteral("txt"))}, Group::allSubfiles),
                       leaf("name", "string contains", QStringLiteral("x"))},
                      {actionNamed(QStringLiteral("color"), 1)}));
        // Five top-level conditions plus one member in each of the two groups make seven rows. The
        // case table's indexes depend on this count.
        ASSERT_EQ(conditionRows().size(), 7);
        const QList<Row*> before = conditionRows();
        platform::ui::TiledView& view = *sheet().conditionView();
        // The alert list grows over the whole loop, so its length now marks where this case's
        // alerts begin.
        const int asked = int(alerts.asked().size());
        // A null parent stands for the top level. The case {1, -1, 0} moves the user condition to
        // top index 0, above the definer, while {6, 2, 0} makes the plain condition the first
        // member of the any-sub-file group.
        const bool moved = view.moveItem(before.at(c.row),
                                         {c.toParent < 0 ? nullptr : before.at(c.toParent), c.toIndex});
        EXPECT_EQ(moved, c.alert.isEmpty());
        // This has to be checked before settle(), since the explanation is only asked for once the
        // event loop runs.
        EXPECT_EQ(int(alerts.asked().size()), asked) << "nothing is said inside the move";
        // The answer must be waiting before settle(), because the alert comes up during it. The
        // allowed move is the last case, so the answer it leaves unused cannot slip into a later
        // one.
        alerts.queueAnswer(0);
        settle();
        EXPECT_EQ(askedTexts().mid(asked), c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
        if (!moved) {
            // Compares row pointers, so a refused move has to leave the same row objects in the
            // same order, not rebuilt ones with equal content.
            EXPECT_EQ(conditionRows(), before);
        }
        editor.cancelRuleSheet();
    }
}

// A rule that reports isKeptAsStored() must lead to a single alert giving the rule's own reason,
// with no sheet opened and the completion callback never run.
TEST_F(RuleSheetRowsTest, ARuleKeptAsStoredIsExplainedInsteadOfOpenedEmpty)
{
    RulePtr future = ruleWith(QStringLiteral("From a later version"),
                              {leaf("name", "string contains", QStringLiteral("a"))},
                              {actionNamed(QStringLiteral("color"), 1)});
    // The target value 9 is what makes the reloaded rule count as kept as stored. The assertion
    // below confirms this on the copy that went through storage, not on the rule built here.
    future->setPredicateTarget(9);
    const RulePtr rule = stored(future);
    ASSERT_TRUE(rule && rule->isKeptAsStored());
    // Calls the editor directly because no sheet is expected to open; the callback does nothing
    // but count, so any call to it shows up in handled.
    editor.runForWindow(window.get(), nullptr, rule, [this](const RulePtr&) { ++handled; });
    settle();
    EXPECT_FALSE(editor.sheet());
    ASSERT_EQ(alerts.asked().size(), 1);
    EXPECT_EQ(alerts.asked().front().request.title, QStringLiteral("This rule cannot be edited"));
    EXPECT_TRUE(alerts.asked().front().request.text.contains(rule->invalidReason()));
    EXPECT_EQ(handled, 0);
}

// The same refusal as for a direct move, but reached through mouse events, to pin down when the
// alert appears: not during the drag and not on release, but when the event loop next runs.
TEST_F(RuleSheetRowsTest, ADraggedRowThatMayNotMoveIsExplainedOnceTheDragIsOver)
{
    const ClientToken client;
    open(ruleWith(QStringLiteral("Clients"), {client.definer, client.user}, {actionNamed(QStringLiteral("color"), 1)}));
    settle();
    const QList<Row*> before = conditionRows();
    Row* user = before.at(1);
    // The mouse events go to the widget around the row's view, so the positions below are in that
    // widget's coordinates.
    QWidget* slot = user->view()->parentWidget();
    // Builds events the way Qt delivers them: a move names no button of its own and only reports
    // those held, while a release names the left button but no longer lists it as held.
    const auto send = [slot](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(slot->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(slot, &event);
    };
    // Pressed on the row's margin, pulled above the row that defines the token.
    const QPoint from(3, 3);
    // A negative y lies above the slot. With a view 31 high this is y = -29, which reaches well
    // into the defining row above.
    const QPoint to(3, -user->view()->height() + 2);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The halfway step starts the drag before the drop position is reached. With a view 31 high it
    // goes from y = 3 to y = -13, and the assertion below makes sure that this was far enough.
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    ASSERT_TRUE(sheet().conditionView()->isInDragSession());
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_FALSE(sheet().conditionView()->isInDragSession());
    EXPECT_TRUE(alerts.asked().isEmpty()) << "nothing is said while the drag goes on";
    alerts.queueAnswer(0);
    settle();
    EXPECT_EQ(askedTexts(), QStringList{QStringLiteral(
                                "Cannot Move Condition / This condition uses custom attributes that are defined after it.")});
    EXPECT_EQ(conditionRows(), before);
}

// The "like" operator makes the second condition a preserved row, while the first stays editable.
// Only the preserved one shows an options button, and its popover is opened, closed and opened
// again to check that the same object is reused.
TEST_F(RuleSheetRowsTest, APreservedConditionTellsWhyInItsOptionsPopover)
{
    const platform::PredicatePtr unknownOperator
        = ferloPredicateWithAttribute(Value(QStringLiteral("name")), Op(Op::like, 0), Value(QStringLiteral("a*")));
    open(ruleWith(QStringLiteral("Odd"), {leaf("name", "string contains", QStringLiteral("a")), unknownOperator},
                  {actionNamed(QStringLiteral("color"), 1)}));
    QToolButton* plainOptions = conditionRows().at(0)->rowView()->optionsButton();
    QToolButton* options = conditionRows().at(1)->rowView()->optionsButton();
    EXPECT_FALSE(plainOptions->isVisibleTo(&sheet())) << "an editable row has no options yet";
    ASSERT_TRUE(options->isVisibleTo(&sheet()));
    EXPECT_TRUE(options->accessibleName().startsWith(QStringLiteral("Condition options: ")));
    options->click();
    platform::ui::Popover* popover = conditionRows().at(1)->optionsPopover();
    ASSERT_TRUE(popover && popover->isOpen());
    EXPECT_FALSE(options->isEnabled()) << "a second press does nothing while it is open";
    // Closing may take some turns of the event loop. The wait also covers the button, since
    // click() on a disabled button does nothing and the second opening would then never happen.
    conditionRows().at(1)->hideOptions();
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !popover->isOpen() && options->isEnabled(); }));
    options->click();
    EXPECT_EQ(conditionRows().at(1)->optionsPopover(), popover) << "made once and kept";
}

// Removes the defining row once with each answer, then the using row. Only the first needs a
// question, and tokensDeleted must be sent exactly once if the user agrees and not at all if they
// cancel.
TEST_F(RuleSheetRowsTest, ARowWhoseTokenAnotherConditionUsesGoesOnlyAfterTheUserAgreed)
{
    struct Case {
        const char* name;
        // The index of the alert's button: 0 deletes and 1 cancels.
        int answer;
        bool removed;
    };
    for (const Case& c : {Case{"Cancel", 1, false}, Case{"Delete", 0, true}}) {
        SCOPED_TRACE(c.name);
        const ClientToken client;
        open(ruleWith(QStringLiteral("Clients"), {client.definer, client.user}, {actionNamed(QStringLiteral("color"), 1)}));
        // One outer entry for each time the signal fires, holding the tokens it carried, so the
        // outer size counts signals and the inner size counts tokens.
        QList<QList<platform::ObjectPtr>> deleted;
        const QMetaObject::Connection heard = QObject::connect(
            editor.customTokenNotifier(), &ComVantorel_FerloCustomTokenNotifier::tokensDeleted,
            [&](const QList<platform::ObjectPtr>& tokens) { deleted.append(tokens); });
        const int asked = int(alerts.asked().size());
        // Queued before the click, because the question may already be asked while the click is
        // being handled.
        alerts.queueAnswer(c.answer);
        conditionRows().front()->rowView()->removeButton()->click();
        settle();
        EXPECT_EQ(askedTexts().mid(asked),
                  QStringList{QStringLiteral("Delete Condition / This condition contains a custom token that is being "
                                             "used by some actions. Deleting will remove it from the patterns where it "
                                             "is used.")});
        EXPECT_EQ(conditionRows().size(), c.removed ? 1 : 2);
        ASSERT_EQ(deleted.size(), c.removed ? 1 : 0);
        if (c.removed) {
            const QList<platform::ObjectPtr>& tokens = deleted.front();
            ASSERT_EQ(tokens.size(), 1);
            const auto* deletedToken = dynamic_cast<const ComVantorel_FerloFormatToken*>(tokens.front().get());
            ASSERT_TRUE(deletedToken);
            EXPECT_EQ(deletedToken->name(), client.token->name());
        }
        // The connected lambda refers to the local list of this pass, so it must be cut off before
        // the list goes out of scope and before the sheet is cancelled.
        QObject::disconnect(heard);
        editor.cancelRuleSheet();
    }

    // The user itself goes without a question: nothing is orphaned.
    const ClientToken client;
    open(ruleWith(QStringLiteral("Clients"), {client.definer, client.user}, {actionNamed(QStringLiteral("color"), 1)}));
    const int asked = int(alerts.asked().size());
    conditionRows().back()->rowView()->removeButton()->click();
    settle();
    EXPECT_EQ(int(alerts.asked().size()), asked);
    EXPECT_EQ(conditionRows().size(), 1);
}

// Opens each rule twice: first to cancel, which must raise no question about changes, then to
// press OK, which must hand back an equal rule. The rules cover scripts, an unknown operator,
// nested groups, a custom token with its user, a note, and kinds both listed and unlisted.
TEST_F(RuleSheetRowsTest, EveryStoredRuleOpenedAndOkdUnchangedKeepsItsSignatureAndConditionsByteForByte)
{
    const ClientToken client;
    const platform::PredicatePtr script = ferloPredicateWithAttribute(
        Value(QStringLiteral("appleScript")), Op(Op::customSelector, 0, QStringLiteral("passesAppleScript:")),
        Value(QStringLiteral("on run\n  return true\nend run")));
    const platform::PredicatePtr unknownOperator
        = ferloPredicateWithAttribute(Value(QStringLiteral("name")), Op(Op::like, 0), Value(QStringLiteral("a*")));
    RulePtr noted = ruleWith(QStringLiteral("Screenshots"),
                             {leaf("name", "string begins with", QStringLiteral("Screenshot"))},
                             {actionNamed(QStringLiteral("color"), 6)});
    noted->setNote(QStringLiteral("Keeps the desktop tidy."));
    const QList<RulePtr> rules{
        ruleWith(QStringLiteral("Invoices"),
                 {leaf("name", "string ends with", QStringLiteral("pdf")), leaf("dateAdded", "date in the last", 604800)},
                 {actionNamed(QStringLiteral("color"), 2)}),
        ruleWith(QStringLiteral("Scripts and odd operators"), {script, unknownOperator},
                 {actionNamed(QStringLiteral("color"), 3), actionNamed(QStringLiteral("hideextension"), Value())}, 2),
        ruleWith(QStringLiteral("Nested"),
                 {any({leaf("extension", "string is", QStringLiteral("zip")),
                       none({leaf("name", "string contains", QStringLiteral("backup")), script}, Group::parent)}),
                  all({leaf("extension", "string is", QStringLiteral("jpg"))}, Group::anySubfile)},
                 {actionNamed(QStringLiteral("color"), 4)}, 0),
        ruleWith(QStringLiteral("Clients"), {client.definer, client.user}, {actionNamed(QStringLiteral("color"), 5)}),
        noted,
        ruleWith(QStringLiteral("Kinds"),
                 {leaf("typeObject", "kind is", QStringLiteral("com.adobe.pdf")),
                  leaf("typeObject", "kind is not", QStringLiteral("ferlokind:Plain text document")),
                  leaf("typeObject", "kind is", QStringLiteral("org.example.unlisted"))},
                 {actionNamed(QStringLiteral("color"), 6)}),
    };
    for (const RulePtr& made : rules) {
        SCOPED_TRACE(made->name().toStdString());
        // The signature and bytes to compare with come from the reloaded copy, so only changes
        // made by the sheet can make the test fail, not differences between the rule as built and
        // as stored.
        const RulePtr rule = stored(made);
        ASSERT_TRUE(rule);
        const QString signature = rule->ruleSignature();
        const QByteArray conditions = archived(Value(rule->criteria()));
        // Unchanged, it is no change worth a question either.
        const int asked = int(alerts.asked().size());
        open(rule);
        sheet().cancelButton()->click();
        settle();
        EXPECT_EQ(int(alerts.asked().size()), asked);
        ASSERT_FALSE(editor.sheet());

        open(rule);
        sheet().okButton()->click();
        settle();
        // If OK was held back by an alert, the message prints the alert texts, which tell why the
        // rule never arrived.
        ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
        handled = 0;
        EXPECT_EQ(finished->ruleSignature(), signature);
        EXPECT_EQ(archived(Value(finished->criteria())), conditions);
        EXPECT_EQ(finished->note(), rule->note());
        EXPECT_TRUE(finished->isEqual(*rule));
    }
}

// Groups nested deeper than the list shows them (the worker runs any
// depth): the groups the list can show stay editable, the group below them
// opens as one preserved row holding the rest, and OK gives the rule back
// byte for byte.
TEST_F(RuleSheetRowsTest, GroupsNestedDeeperThanTheListShowsOpenAsAPreservedRowAndComeBackByteForByte)
{
    // Depth 4 is the smallest that leaves a group below the three editable ones; 200 shows that
    // the row count does not grow with the depth.
    for (const int depth : {4, 5, 12, 200}) {
        SCOPED_TRACE(depth);
        platform::PredicatePtr nested = leaf("name", "string contains", QStringLiteral("deep"));
        // Wraps from the inside out, so the highest level ends up as the outermost group. For
        // depth 5, level 1 is the "none" group, and levels 2, 3 and 4 around it are the three
        // editable ones.
        for (int level = 0; level < depth; ++level) {
            std::vector<platform::PredicatePtr> parts{nested, leaf("extension", "string is", QStringLiteral("pdf"))};
            // One "none" below the editable groups, the rest all and any.
            nested = level == depth - 4 ? none(parts) : level % 2 == 0 ? all(parts) : any(parts, Group::parent);
        }
        const RulePtr rule = stored(ruleWith(QStringLiteral("Deep"), {nested, leaf("name", "string begins with",
                                                                                    QStringLiteral("a"))},
                                             {actionNamed(QStringLiteral("color"), 2)}));
        ASSERT_TRUE(rule && !rule->isKeptAsStored());
        const QByteArray conditions = archived(Value(rule->criteria()));
        open(rule);
        // Three editable groups (levels 0 to 2), each with its second
        // condition; the third holds the preserved rest at level 3.
        const QList<Row*> rows = conditionRows();
        // Three groups with one plain condition each make 6, the preserved row makes 7, and the
        // top-level "name begins with" condition makes 8, whatever the depth.
        ASSERT_EQ(rows.size(), 3 * 2 + 1 + 1);
        int preserved = 0;
        for (Row* row : rows) {
            EXPECT_LE(row->nestingLevel(), 3);
            if (row->criteriaController()->isPreserved()) {
                ++preserved;
                EXPECT_EQ(row->nestingLevel(), 3);
                // "deep" occurs only in the innermost condition, so finding it shows that the
                // summary reaches the bottom of the nesting.
                EXPECT_TRUE(row->summary().contains(QStringLiteral("deep"))) << row->summary().toStdString();
            }
        }
        EXPECT_EQ(preserved, 1);
        sheet().okButton()->click();
        settle();
        ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
        handled = 0;
        // A plain boolean check, so that a failure does not print both archives, which are long at
        // depth 200.
        EXPECT_TRUE(archived(Value(finished->criteria())) == conditions);
        EXPECT_EQ(finished->ruleSignature(), rule->ruleSignature());
    }
}

// Follows a picked kind from the picker to the first row's pop-up, on to the other row's list of
// choices, and finally into the conditions that OK hands back.
TEST_F(RuleSheetRowsTest, AKindPickedInTheSheetsPickerShowsInEveryKindPopUpAndReachesTheRule)
{
    auto cache = std::make_shared<ComVantorel_FerloSpotlightKindPicker::Cache>();
    // The cache is filled before the picker is made from it, and with a single kind, so row 0 of
    // the picker's table is the PDF document.
    cache->store(ComVantorel_FerloSpotlightKindPicker::cacheKey, {{"PDF document", "PDF document", {}, false}}, 900);
    ComVantorel_FerloSpotlightKindPicker picker(cache);
    editor.pickers().kindPicker = &picker;
    open(ruleWith(QStringLiteral("Kinds"),
                  {leaf("typeObject", "kind is", QStringLiteral("public.image")),
                   leaf("typeObject", "kind is not", QStringLiteral("public.movie"))},
                  {actionNamed(QStringLiteral("color"), 1)}));
    ASSERT_EQ(conditionRows().size(), 2);
    QComboBox* first = kindPopUpOf(conditionRows().at(0));
    QComboBox* second = kindPopUpOf(conditionRows().at(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->currentText(), QStringLiteral("Image"));

    ASSERT_TRUE(rowviewstest::pickInPopUp(*first, QStringLiteral("Other\u2026")));
    ASSERT_TRUE(picker.popover() && picker.popover()->isVisible());
    // Selecting alone is not the end of the pick: the picker is closed first, and then the pop-up
    // is given time to take over the selected kind.
    picker.panel()->table()->selectRow(0);
    picker.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->currentText() == QStringLiteral("PDF document"); }, ferlotest::generousWaitMs));
    EXPECT_GE(second->findText(QStringLiteral("PDF document")), 0) << "the other row lists it";
    EXPECT_EQ(second->currentText(), QStringLiteral("Movie")) << "and keeps its own kind";

    sheet().okButton()->click();
    settle();
    ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
    // The expected bytes come from a rule built by hand: the picked kind is stored by name behind
    // the "ferlokind:" prefix, while the second condition keeps its original identifier.
    const QByteArray expected = archived(Value(ruleWith(QStringLiteral("Kinds"),
                                                        {leaf("typeObject", "kind is", QStringLiteral("ferlokind:PDF document")),
                                                         leaf("typeObject", "kind is not", QStringLiteral("public.movie"))},
                                                        {actionNamed(QStringLiteral("color"), 1)})
                                                   ->criteria()));
    EXPECT_EQ(archived(Value(finished->criteria())), expected);
    // The editor belongs to the fixture and outlives this local picker, so it must not keep the
    // pointer.
    editor.pickers().kindPicker = nullptr;
}

} // namespace
} // namespace sheettest

namespace sheettest {
namespace {

// Opens the same grouped rule with a smart folder and with none. The target pop-up and the " for"
// that leads up to it must appear or be missing together, both in the stored group and in one
// added while the sheet is open.
TEST_F(RuleSheetRowsTest, GroupsInASmartFolderOfferNoTargetAndNoTrailingFor)
{
    struct Case {
        const char* name;
        bool smart;
    };
    for (const Case& c : {Case{"a smart folder", true}, Case{"no folder", false}}) {
        SCOPED_TRACE(c.name);
        const auto folder = c.smart ? std::make_shared<ComVantorel_FerloSmartFolder>() : nullptr;
        // Started directly on the editor because the folder has to be passed in; the null folder
        // is the ordinary case here.
        editor.runForWindow(window.get(), folder,
                            ruleWith(QStringLiteral("Grouped"), {all({leaf("extension", "string is", QStringLiteral("pdf"))})},
                                     {actionNamed(QStringLiteral("color"), 1)}),
                            [](const RulePtr&) {});
        ASSERT_TRUE(editor.ruleSheet());
        // The stored group, and one the user adds.
        ASSERT_TRUE(editor.addCondition(*conditionRows().back(), true));
        settle();
        int groups = 0;
        for (Row* row : conditionRows()) {
            const auto* group = row->rowView()->findChild<ComVantorel_FerloGroupRowContent*>();
            // Plain conditions have no group content and are skipped.
            if (!group)
                continue;
            ++groups;
            // Visibility is asked relative to the sheet, so the result does not depend on whether
            // the sheet itself is on screen.
            EXPECT_EQ(group->targetPopUp()->isVisibleTo(&sheet()), !c.smart);
            EXPECT_EQ(group->descriptionText()->text().endsWith(QStringLiteral(" for")), !c.smart);
        }
        // Without this count the loop would also pass if it found no group at all.
        EXPECT_EQ(groups, 2);
        editor.cancelRuleSheet();
        settle();
    }
}

} // namespace
} // namespace sheettest
