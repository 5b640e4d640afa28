// Action rows of the rule editor sheet: what the rows can show is edited in
// place and comes back unchanged when left alone, what they cannot show
// stays preserved, and each row follows what the others rule out.

#include "tests/pane/editor/RuleSheetTestSupport.h"
#include "tests/support/TestSupport.h"

#include "model/files/SmartFolder.h"
#include "model/files/TrashFolder.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "model/actions/ServerData.h"
#include "model/files/Common.h"
#include "model/rules/RuleSet.h"
#include "pane/common/pickers/FolderPopUpController.h"
#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScript.h"
#include "pane/common/rowbase/RuleRowView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ValueDisplay.h"
#include "tests/pane/common/pickers/fakes/ServerPanelHelper.h"
#include "tests/pane/editor/rows/ActionRowsTestSupport.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

namespace sheettest {
namespace {

using ActionRow = ComVantorel_FerloActionController;
using platform::Value;
using rowviewstest::choose;
using rowviewstest::isChoosable;

// Fixture for tests that open a rule in the sheet, work the widgets of its action rows and press
// OK with ok(). The outcome is read from two places: `handled` counts the rules handed back, and
// `finished` is the last of them. Where a test queues an answer, `alerts` replies to the question
// OK raises. Tests that press OK several times have to set `handled` back to 0 or allow for the
// running count.
class RuleSheetActionsTest : public SheetTest {
protected:
    // Static functions are not virtual: this one hides the base's, so the call has to stay or the
    // base's preparation for the suite would not run.
    static void SetUpTestSuite() { SheetTest::SetUpTestSuite(); }

    // The one condition is complete as it stands, so whether OK succeeds depends on the actions
    // under test. The rule goes through stored() first, which gives the byte comparisons a stored
    // form to start from.
    RulePtr pdfRuleWith(std::vector<ComVantorel_FerloRule::ActionPtr> actions)
    {
        return stored(ruleWith(QStringLiteral("Invoices"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                               std::move(actions)));
    }

    // click() runs the button's handlers before it returns, and settle() then lets what they left
    // pending finish. On a disabled button click() does nothing, which would show as `handled`
    // staying unchanged.
    void ok()
    {
        sheet().okButton()->click();
        settle();
    }

    QTemporaryDir dir;
};

TEST_F(RuleSheetActionsTest, EveryEditableActionOpenedAndOkdUnchangedComesBackByteForByte)
{
    for (const rowstest::StoredAction& c : rowstest::storedActions(dir.path())) {
        // Only cases made for the shipped schema are opened. The schema is compared by address, so
        // an equal copy would be passed over too.
        if (c.schema != &shippedSchema())
            continue;
        SCOPED_TRACE(c.label.toStdString());
        const RulePtr rule = pdfRuleWith({c.action});
        ASSERT_TRUE(rule);
        // Archived before the sheet opens: if a row altered the rule's own action object, bytes
        // taken afterwards would hide it.
        const QByteArray actions = archived(Value(rule->actions()));
        open(rule);
        ASSERT_EQ(actionRows().size(), 1);
        // A preserved row would also give the same bytes back, so the check below proves something
        // about editing only if the row is editable.
        ASSERT_TRUE(actionRows().front()->editableAction()) << "the row can show it";
        ok();
        ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
        // Each round expects exactly one result, so the count starts again from 0.
        handled = 0;
        EXPECT_EQ(archived(Value(finished->actions())), actions);
        EXPECT_EQ(finished->ruleSignature(), rule->ruleSignature());
    }
}

TEST_F(RuleSheetActionsTest, WhatNoRowCanShowStaysPreservedAndComesBackAsStored)
{
    // One action that no row can edit, followed by one that a row can, to see both kinds side by
    // side in a single sheet.
    const RulePtr rule = pdfRuleWith({rowstest::makeAction("photos", Value(QStringLiteral("Album"))),
                                      rowstest::makeAction("color", Value(2))});
    const QByteArray actions = archived(Value(rule->actions()));
    open(rule);
    const QList<Row*> rows = actionRows();
    ASSERT_EQ(rows.size(), 2);
    // The rows keep the order of the stored actions, and the photos row is preserved and not
    // editable as well.
    EXPECT_TRUE(rows.at(0)->preservedAction());
    EXPECT_FALSE(rows.at(0)->editableAction());
    EXPECT_TRUE(rows.at(1)->editableAction());
    ok();
    ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(archived(Value(finished->actions())), actions);
}

TEST_F(RuleSheetActionsTest, APreservedActionShowsItsKindAndWhyItCannotRunHere)
{
    // `kind` and `reason` are the two halves of the text the row shows, joined by a dash.
    struct Case {
        const char* name;
        ComVantorel_FerloRule::ActionPtr action;
        QString kind;
        QString reason;
    };
    // The AppleScript case needs a real script object as its parameter; the other two cases hold
    // plain strings.
    const auto script = ComVantorel_FerloOSAScript::scriptWithText(
        QStringLiteral("on ferloProcessFile(thePath, inputAttributes)\nend ferloProcessFile"),
        ComVantorel_FerloCompiledOSAScript::appleScriptLanguageName());
    const QList<Case> cases{
        {"AppleScript", rowstest::makeAction("applescript", Value(platform::ObjectPtr(script))),
         QStringLiteral("Run AppleScript"), QStringLiteral("AppleScript is not available on Linux.")},
        {"Automator", rowstest::makeAction("automator", Value(QStringLiteral("/home/ann/Resize.workflow"))),
         QStringLiteral("Run Automator Workflow"), QStringLiteral("Automator is not available on Linux.")},
        {"Photos", rowstest::makeAction("photos", Value(QStringLiteral("Album"))), QStringLiteral("Import into Photos"),
         QStringLiteral("Importing into Photos is not available on Linux.")},
    };
    // Thirty-two hex digits in a row are taken for a digest, which tells a user nothing and must
    // not turn up in the row's text.
    const QRegularExpression digest(QStringLiteral("[0-9a-f]{32}"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.action);
        open(pdfRuleWith({c.action, rowstest::makeAction("color", Value(2))}));
        Row* row = actionRows().front();
        ASSERT_TRUE(row->preservedAction());
        const auto* shown = row->rowView()->findChild<platform::ui::ValueDisplay*>();
        ASSERT_TRUE(shown);
        // The kind is compared with a literal too; checked only against kindName(), the row's text
        // would pass with a wrong name in both.
        const QString kind = row->preservedAction()->kindName(shippedSchema());
        EXPECT_FALSE(kind.isEmpty());
        EXPECT_EQ(kind, c.kind);
        // For Photos this is "Import into Photos — Importing into Photos is not available on
        // Linux."
        EXPECT_EQ(shown->text(), kind + QStringLiteral(" — ") + c.reason);
        EXPECT_FALSE(shown->text().contains(digest)) << shown->text().toStdString();
        QToolButton* options = row->rowView()->optionsButton();
        // A preserved row keeps its options button: the popover behind it repeats the reason. Only
        // the end of that text is checked, so other words may come first.
        ASSERT_TRUE(options->isVisibleTo(&sheet()));
        options->click();
        ASSERT_TRUE(row->optionsPopover() && row->optionsPopover()->isOpen());
        const auto* why = row->optionsPopover()->findChild<platform::ui::ValueDisplay*>();
        ASSERT_TRUE(why);
        EXPECT_TRUE(why->text().endsWith(c.reason)) << why->text().toStdString();
        // The popover is closed before its sheet, and settle() finishes both before the next case
        // opens a sheet. `row` and the widgets found through it must not be used after this.
        row->hideOptions();
        editor.cancelRuleSheet();
        settle();
    }
}

TEST_F(RuleSheetActionsTest, AKindChosenInTheSheetNeedsItsValueThenReachesTheRule)
{
    open(pdfRuleWith({rowstest::makeAction("color", Value(2))}));
    Row* row = actionRows().front();
    // The kind changes from "color" to "move", and the colour's value does not serve as a folder:
    // the row is left without one, which the first OK runs into.
    ASSERT_TRUE(choose(*row->actionContent()->kindPopUp(), QStringLiteral("move")));
    EXPECT_EQ(row->editableAction()->actionName(), QStringLiteral("move"));
    EXPECT_TRUE(row->rowView()->optionsButton()->isVisibleTo(&sheet())) << "moving has options";

    // Queued before OK is pressed, because the question is asked and answered while ok() is still
    // running.
    alerts.queueAnswer(0);
    ok();
    EXPECT_EQ(handled, 0) << "no folder chosen yet";
    // Exactly one question for the missing folder, and the sheet stays open for the second OK
    // below.
    EXPECT_EQ(askedTexts().size(), 1);

    const QString target = dir.path();
    // Stands in for the file dialog and answers with the target and scope index 0. The path is
    // captured by value, so the function does not depend on this local.
    editor.pickers().runPanel = [target](QWidget*, const ComVantorel_FerloOpenPanel::Request&) {
        return std::optional<ComVantorel_FerloOpenPanel::Answer>({target, 0});
    };
    // The row was built before runPanel was replaced, so its value area is given the picker
    // context again. Tests that replace runPanel before open() do without this step.
    row->actionContent()->valueArea()->setPickerContext(editor.pickerContext());
    ASSERT_TRUE(rowviewstest::pickInPopUp(*row->actionContent()->valueArea()->folderPopUp(), QStringLiteral("Other\u2026")));
    ok();
    // One in all: the first OK handed nothing back.
    ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(finished->actionList().size(), 1);
    const auto action = finished->actionList().front();
    EXPECT_EQ(action->name(), QStringLiteral("move"));
    const auto folder = action->parameter().as<ComVantorel_FerloFolder>();
    // The parameter must be a folder object; a value of another type gives null here, before
    // path() is called.
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->path(), target);
}

TEST_F(RuleSheetActionsTest, TheOptionsButtonOpensTheKindsPanelUnlessTheTargetIsTheTrash)
{
    open(pdfRuleWith({rowstest::makeAction("move", rowstest::folderAt(dir.path())), rowstest::makeAction("color", 2)}));
    Row* move = actionRows().at(0);
    Row* color = actionRows().at(1);
    EXPECT_FALSE(color->rowView()->optionsButton()->isVisibleTo(&sheet())) << "a colour has no options";
    QToolButton* options = move->rowView()->optionsButton();
    ASSERT_TRUE(options->isVisibleTo(&sheet()));
    ASSERT_TRUE(options->isEnabled());

    // The button is disabled as long as its popover is open and comes back once the popover has
    // closed, so a second click cannot open it again on top.
    options->click();
    ASSERT_TRUE(move->optionsPopover());
    EXPECT_TRUE(move->optionsPopover()->isOpen());
    EXPECT_FALSE(options->isEnabled()) << "while its popover is open";
    move->hideOptions();
    settle();
    EXPECT_TRUE(options->isEnabled());

    // The Trash is put straight into the row's held value under the key "move", past the folder
    // pop-up. No widget reports that change, hence the call to rowWasEdited(), after which the
    // button's state is worked out anew.
    move->editableAction()->valueState().held.insert(
        QStringLiteral("move"), Value(platform::ObjectPtr(ComVantorel_FerloFolder::trashFolder())));
    editor.rowWasEdited(*move);
    EXPECT_FALSE(options->isEnabled()) << "names never clash in the Trash";
    options->click();
    // The popover object may still exist from the first opening, so the check is that it is not
    // open, not that it is missing.
    EXPECT_FALSE(move->optionsPopover() && move->optionsPopover()->isOpen());
}

TEST_F(RuleSheetActionsTest, ContinueAndRecurseFollowTheOtherRowsAndTheFolder)
{
    open(pdfRuleWith({rowstest::makeAction("color", 2), rowstest::makeAction("color", 3)}));
    // The pointer is kept on purpose: the same pop-up has to change what it offers as the other
    // rows change.
    QComboBox* second = actionRows().at(1)->actionContent()->kindPopUp();
    EXPECT_TRUE(isChoosable(*second, ActionRow::continueName));
    EXPECT_TRUE(isChoosable(*second, ActionRow::recurseName));

    Row* first = actionRows().at(0);
    // From here the first row moves the file. "continue" goes from the other rows, but stays in
    // this one, as a row is not ruled out by its own kind.
    ASSERT_TRUE(choose(*first->actionContent()->kindPopUp(), QStringLiteral("move")));
    EXPECT_FALSE(isChoosable(*second, ActionRow::continueName)) << "a move stops later actions";
    EXPECT_TRUE(isChoosable(*first->actionContent()->kindPopUp(), ActionRow::continueName))
        << "nothing else stops the row that moves";

    // The new row after them hears it at once.
    editor.addRowAfter(*actionRows().at(1), false);
    ASSERT_EQ(actionRows().size(), 3);
    EXPECT_FALSE(isChoosable(*actionRows().at(2)->actionContent()->kindPopUp(), ActionRow::continueName));

    // Both row pointers are fetched before the loop starts, while three rows exist, since indexes
    // shift with each removal. The new row goes first, then the one that moves, which leaves the
    // former second row at index 0.
    for (Row* gone : {actionRows().at(2), first}) {
        gone->rowView()->removeButton()->click();
        settle();
    }
    ASSERT_EQ(actionRows().size(), 1);
    EXPECT_TRUE(isChoosable(*actionRows().at(0)->actionContent()->kindPopUp(), ActionRow::continueName))
        << "the move went with its row";
    editor.cancelRuleSheet();
    settle();

    // A smart folder does not offer "recurse", while the folder that open() uses offered it above
    // with the same kind of rule. The callback ignores its rule because OK is never pressed.
    auto smart = std::make_shared<ComVantorel_FerloSmartFolder>();
    editor.runForWindow(window.get(), smart, pdfRuleWith({rowstest::makeAction("color", 2)}), [](const RulePtr&) {});
    ASSERT_TRUE(editor.ruleSheet());
    EXPECT_FALSE(isChoosable(*actionRows().front()->actionContent()->kindPopUp(), ActionRow::recurseName));
}

TEST_F(RuleSheetActionsTest, APreservedActionThatStopsLaterActionsRulesOutContinue)
{
    // Kept as stored, yet "continue" after it could never run.
    const RulePtr rule = pdfRuleWith({rowstest::makeAction("move", Value(QStringLiteral("/tmp"))),
                                      rowstest::makeAction("color", 2)});
    open(rule);
    // The stored parameter is a plain string and not a folder object, and so the row cannot edit
    // it. The next check is worth something only while this holds.
    ASSERT_TRUE(actionRows().at(0)->preservedAction());
    EXPECT_FALSE(isChoosable(*actionRows().at(1)->actionContent()->kindPopUp(), ActionRow::continueName));
}

TEST_F(RuleSheetActionsTest, ANewActionRowIsEditableAndOfTheFirstKind)
{
    open(pdfRuleWith({rowstest::makeAction("color", 2)}));
    // Goes through the row's real add button, so the new row comes about as it does for a user.
    actionRows().front()->rowView()->addButton()->click();
    settle();
    ASSERT_EQ(actionRows().size(), 2);
    const ActionRow* added = actionRows().at(1)->editableAction();
    ASSERT_TRUE(added);
    // Compared with a freshly made controller and not with a fixed name, so a new first kind in
    // the schema does not break the test.
    EXPECT_EQ(added->actionName(), ActionRow(shippedSchema()).actionName());
    // With no stored action behind it, the row has nothing to be preserved or given back
    // unchanged.
    EXPECT_FALSE(added->storedAction());
}

// "Edit Server…" in the sheet asks the helper (a fake on the test's private
// bus) and the sheet waits; its answer, a cancel or its quitting ends the
// wait, and only an answer changes what OK stores.
TEST_F(RuleSheetActionsTest, TheServerPopUpAsksTheHelperAndOnlyItsAnswerChangesTheRule)
{
    using Helper = fakes::ServerPanelHelper;
    // One way for the helper to behave and the host the rule must hold after OK: "new.example"
    // only when it answers, otherwise the "old.example" it began with.
    struct Case {
        const char* name;
        Helper::Mode mode;
        const char* expectedHost;
    };
    const auto server = [](const char* url) {
        return ComVantorel_FerloServerData::serverDataWithURL(QUrl(QString::fromUtf8(url)));
    };
    const auto old = server("sftp://ana@old.example/in/");
    // The process id in the name keeps test programs that run at the same time from claiming the
    // same service.
    const QString service = QStringLiteral("com.vantorel.FerloScheduler.SheetTest%1").arg(QCoreApplication::applicationPid());
    // A connection of its own name, separate from Qt's shared session bus connection, so the test
    // can close it at the end without touching the other.
    QDBusConnection pane = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("sheet-pane"));
    ASSERT_TRUE(pane.isConnected());
    // Called when a row wants the helper and builds a new proxy each time. It captures the locals
    // by reference, so it has to be taken out of the editor before they go.
    editor.pickers().helper = [&]() -> std::optional<platform::DBusProxy> {
        return platform::DBusProxy(service, ComVantorel_FerloCommon::helperObjectPath,
                                   ComVantorel_FerloCommon::helperInterfaceName, pane, 2000);
    };
    for (const Case& c : {Case{"answers", Helper::Mode::Answer, "new.example"},
                          Case{"cancels", Helper::Mode::Cancel, "old.example"},
                          Case{"quits mid-call", Helper::Mode::Quit, "old.example"}}) {
        SCOPED_TRACE(c.name);
        // New in each round, so `asked` starts empty and the size check below counts this round's
        // calls alone.
        Helper helper;
        helper.mode = c.mode;
        helper.chosen = server("sftp://ana@new.example/up/");
        helper.join(service);
        open(pdfRuleWith({rowstest::makeAction("upload", Value(platform::ObjectPtr(old)), {{"replaceExisting", 2}})}));
        ComVantorel_FerloActionValueArea* area = actionRows().front()->actionContent()->valueArea();
        ASSERT_EQ(area->pageName(), QStringLiteral("Server"));
        EXPECT_EQ(area->serverPopUp()->currentText(), old->displayName());
        ASSERT_TRUE(rowviewstest::pickInPopUp(*area->serverPopUp(), QStringLiteral("Edit Server\u2026")));
        // Picking the item returns while the question is still open; the answer arrives only once
        // the event loop runs, as it does in the wait that follows.
        EXPECT_TRUE(area->serverPicker()->isWaiting());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !area->serverPicker()->isWaiting(); }, ferlotest::generousWaitMs));
        ASSERT_EQ(helper.asked.size(), 1);
        // The helper is sent the server the row holds, in archived form, whichever way it goes on
        // to behave.
        EXPECT_EQ(helper.asked.first(), fakes::archived(old));
        ok();
        ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
        handled = 0;
        const auto stored = finished->actionList().front()->parameter().as<ComVantorel_FerloServerData>();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->server(), QString::fromUtf8(c.expectedHost));
        // The option belongs to the action and not to its server, so it must outlive a change of
        // server.
        EXPECT_EQ(finished->actionList().front()->options().value(QStringLiteral("replaceExisting")), Value(2));
        // Gives the service name back, so the next round's helper can take it.
        helper.leave();
    }
    // Order matters: first the function that refers to `pane` is dropped, then `pane` lets go of
    // its connection by taking an empty one, and only then is the name disconnected. Qt keeps a
    // connection open as long as an object still refers to it.
    editor.pickers().helper = {};
    pane = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("sheet-pane"));
}

// "Relocate Folder…" in a row moves the loaded rule sets' folders and the
// sheet's own rows alike, so that OK keeps the new places.
TEST_F(RuleSheetActionsTest, RelocatingAFolderMovesEveryRowOfTheSheetAndTheLoadedRuleSets)
{
    // Creates the folder and returns its cleaned path, the form in which the results are compared
    // below.
    const auto makeDir = [this](const QString& relative) {
        QDir().mkpath(dir.filePath(relative));
        return QDir::cleanPath(dir.filePath(relative));
    };
    const QString a = makeDir(QStringLiteral("A"));
    const QString below = makeDir(QStringLiteral("A/sub"));
    // "AB" begins with the letters of "A" but does not lie inside it. A plain text replacement of
    // the prefix would turn it into "BB"; it has to stay where it is.
    const QString aside = makeDir(QStringLiteral("AB"));
    const QString b = makeDir(QStringLiteral("B"));
    makeDir(QStringLiteral("B/sub"));
    // One row for the folder itself, one for a folder below it and one for the neighbour that only
    // looks alike.
    const RulePtr rule = pdfRuleWith({rowstest::makeAction("move", rowstest::folderAt(a)),
                                      rowstest::makeAction("copy", rowstest::folderAt(below)),
                                      rowstest::makeAction("createalias", rowstest::folderAt(aside))});
    // The set holds the very rule that is opened, standing in for the rule sets the pane has
    // loaded.
    auto set = std::make_shared<ComVantorel_FerloRuleSet>();
    set->setRules(platform::Array{Value(rule)});
    editor.pickers().ruleSets = [set] { return QList<ComVantorel_FerloRuleSetPtr>{set}; };
    // Answers with B and scope index 1, the second of the two choices the panel must offer.
    editor.pickers().runPanel = [b](QWidget*, const ComVantorel_FerloOpenPanel::Request& request) {
        EXPECT_EQ(request.scopeTitles.size(), 2);
        return std::optional<ComVantorel_FerloOpenPanel::Answer>({b, 1});
    };
    open(rule);
    ASSERT_EQ(actionRows().size(), 3);
    QComboBox* popUp = actionRows().front()->actionContent()->valueArea()->folderPopUp();
    // Only the first row's pop-up is used; the second row has to follow without being touched.
    ASSERT_TRUE(rowviewstest::pickInPopUp(*popUp, ComVantorel_FerloFolderPopUpController::relocateItemTitle()));
    ok();
    ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
    QStringList paths;
    for (const auto& action : finished->actionList())
        paths.append(action->parameter().as<ComVantorel_FerloFolder>()->path());
    // A becomes B, A/sub becomes B/sub, and AB is unchanged. Joined into one string, a failure
    // shows all three paths together.
    EXPECT_EQ(paths.join(QLatin1Char('\n')).toStdString(),
              QStringList({b, QDir(b).filePath(QStringLiteral("sub")), aside}).join(QLatin1Char('\n')).toStdString());
    // Only this bit is looked at; others may be set as well.
    EXPECT_EQ(set->dirtyMask() & 4, 4u) << "the loaded set changed too";
    // Puts the program's own lookup back in place of the function that held the test's set.
    editor.pickers().ruleSets = &ComVantorel_FerloFolderRelocation::loadedRuleSets;
}

// The recent folders are the sheet's: a folder picked in one row is offered
// by the others at once, without changing what they hold.
TEST_F(RuleSheetActionsTest, AFolderPickedInOneRowIsOfferedByTheOtherRowsFolderPopUps)
{
    QDir().mkpath(dir.filePath(QStringLiteral("Picked")));
    const QString picked = QDir::cleanPath(dir.filePath(QStringLiteral("Picked")));
    // Answers each "Other…" with the new folder and scope index 0, without a dialog.
    editor.pickers().runPanel = [picked](QWidget*, const ComVantorel_FerloOpenPanel::Request&) {
        return std::optional<ComVantorel_FerloOpenPanel::Answer>({picked, 0});
    };
    open(pdfRuleWith({rowstest::makeAction("move", rowstest::folderAt(dir.path())),
                      rowstest::makeAction("copy", rowstest::folderAt(dir.path()))}));
    QComboBox* first = actionRows().at(0)->actionContent()->valueArea()->folderPopUp();
    QComboBox* second = actionRows().at(1)->actionContent()->valueArea()->folderPopUp();
    // findText() gives -1 for a missing entry. The check before the pick shows that the entry
    // found later comes from it.
    EXPECT_LT(second->findText(QStringLiteral("Picked")), 0);
    ASSERT_TRUE(rowviewstest::pickInPopUp(*first, QStringLiteral("Other\u2026")));
    EXPECT_EQ(first->currentText(), QStringLiteral("Picked"));
    EXPECT_GE(second->findText(QStringLiteral("Picked")), 0);
    // Offered is not chosen: the second row still shows the last part of its own folder's path.
    EXPECT_EQ(second->currentText(), QFileInfo(dir.path()).fileName());
    ok();
    ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
    // The same holds in the finished rule: the new path in the first action, the old one in the
    // second.
    EXPECT_EQ(finished->actionList().at(0)->parameter().as<ComVantorel_FerloFolder>()->path(), picked);
    EXPECT_EQ(finished->actionList().at(1)->parameter().as<ComVantorel_FerloFolder>()->path(), dir.path());
}

TEST_F(RuleSheetActionsTest, APatternEditedInItsEditorReachesTheRuleWhenOkFollowsDoneAtOnce)
{
    open(pdfRuleWith({rowstest::makeAction("color", Value(2))}));
    Row* row = actionRows().front();
    ASSERT_TRUE(choose(*row->actionContent()->kindPopUp(), QStringLiteral("rename")));
    ComVantorel_FerloActionValueArea& area = *row->actionContent()->valueArea();
    ComVantorel_FerloTokenField* field = area.patternField();
    ASSERT_TRUE(field);
    // A click on the pattern in the row opens its editor, which has a field of its own; the keys
    // below go into that one.
    QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
    // This local hides the fixture's `editor` for the rest of the test. ok() is a member function
    // and still reaches the sheet's.
    auto* editor = area.patternEditor();
    ASSERT_TRUE(editor && editor->isOpen());
    ComVantorel_FerloTokenField* edit = editor->editField();
    edit->setFocus();
    // Puts the caret behind what the pattern already holds, so the typed text is added at the end.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral(" done"));
    editor->doneButton()->click();
    // OK at once, while the editor's popover still fades out.
    ok();
    ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(finished->actionList().size(), 1);
    // The text typed in the popover must be in the action already, so Done has to hand it over by
    // itself and not wait until the popover has gone.
    EXPECT_TRUE(finished->actionList().front()->actionSignature().contains(QStringLiteral("done")))
        << finished->actionList().front()->actionSignature().toStdString();
}

// A move or copy into the folder the rule watches can never succeed: OK
// says so, "Change Destination" keeps the sheet open, "Save Anyway" saves.
TEST_F(RuleSheetActionsTest, AMoveIntoTheWatchedFolderIsQuestionedAtOkAndMayBeKept)
{
    QDir().mkpath(dir.filePath(QStringLiteral("Inbox")));
    QDir().mkpath(dir.filePath(QStringLiteral("Archive")));
    const QString inbox = QDir::cleanPath(dir.filePath(QStringLiteral("Inbox")));
    const auto watched = ComVantorel_FerloFolder::folderWithPath(inbox);
    // `answers` holds button indexes: 0 is "Change Destination", 1 is "Save Anyway". The second
    // case adds a slash to the watched path, which must still count as the same folder, and the
    // copy shows that the question is not confined to moves.
    const struct {
        const char* name;
        const char* kind;
        QString destination;
        QList<int> answers; // none: no question
        int handledAfter;
    } cases[] = {
        {"a move elsewhere", "move", dir.filePath(QStringLiteral("Archive")), {}, 1},
        {"a move into the watched folder, changed", "move", inbox + QStringLiteral("/"), {0}, 0},
        {"a move into the watched folder, kept", "move", inbox, {1}, 1},
        {"a copy into the watched folder, kept", "copy", inbox, {1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handled = 0;
        // The list of questions grows over all cases, so each case counts from where the one
        // before it stopped.
        const int asked = int(alerts.asked().size());
        // Opened directly and not through open(), because the question depends on which folder the
        // rule watches.
        editor.runForWindow(window.get(), watched,
                            pdfRuleWith({rowstest::makeAction(QString::fromLatin1(c.kind), rowstest::folderAt(c.destination))}),
                            [this](const RulePtr& edited) {
                                finished = edited;
                                ++handled;
                            });
        ASSERT_TRUE(editor.ruleSheet());
        // An elsewhere move queues nothing, and the difference below must then be 0: no question
        // at all.
        for (int answer : c.answers)
            alerts.queueAnswer(answer);
        ok();
        EXPECT_EQ(int(alerts.asked().size()) - asked, int(c.answers.size()));
        if (!c.answers.isEmpty()) {
            EXPECT_EQ(alerts.asked().back().request.title, QStringLiteral("Files Would Stay Where They Are"));
            EXPECT_TRUE(alerts.asked().back().request.text.contains(QStringLiteral("\"Inbox\", the folder it watches")));
        }
        EXPECT_EQ(handled, c.handledAfter);
        // The sheet is open exactly when no rule was handed back, as after "Change Destination".
        EXPECT_EQ(bool(editor.ruleSheet()), c.handledAfter == 0);
        // Closes the sheet that case leaves open, so the next one starts without it.
        editor.cancelRuleSheet();
    }
}

// "Other…" of a move without a folder starts in the folder the rule
// watches, or at home for a rule of no folder: never in the program's own
// working directory.
TEST_F(RuleSheetActionsTest, OtherFolderStartsInTheWatchedFolderOrAtHome)
{
    QDir().mkpath(dir.filePath(QStringLiteral("Inbox")));
    const QString inbox = QDir::cleanPath(dir.filePath(QStringLiteral("Inbox")));
    QString started;
    // Notes where the panel would start and returns no answer, as a cancelled dialog does, so the
    // row goes on without a folder. It writes to a local by reference and therefore has to be
    // replaced before the test ends.
    editor.pickers().runPanel = [&started](QWidget*, const ComVantorel_FerloOpenPanel::Request& request) {
        started = request.startDirectory;
        return std::optional<ComVantorel_FerloOpenPanel::Answer>();
    };
    // The second folder is null, for a rule that belongs to no folder; it must give the home
    // directory.
    for (const auto& folder : {ComVantorel_FerloFolder::folderWithPath(inbox), ComVantorel_FerloFolder::Ptr()}) {
        // Cleared so that a path left from the first round cannot pass for one reported in the
        // second.
        started.clear();
        // The move is made without a parameter: a folder already chosen could otherwise decide
        // where the panel starts.
        editor.runForWindow(window.get(), folder, pdfRuleWith({rowstest::makeAction(QStringLiteral("move"))}),
                            [](const RulePtr&) {});
        ASSERT_TRUE(editor.ruleSheet());
        QComboBox* popUp = actionRows().front()->actionContent()->valueArea()->folderPopUp();
        ASSERT_TRUE(rowviewstest::pickInPopUp(*popUp, QStringLiteral("Other\u2026")));
        EXPECT_EQ(started, folder ? inbox : QDir::homePath());
        editor.cancelRuleSheet();
    }
    // Puts the real panel back, which also drops the reference to `started`.
    editor.pickers().runPanel = &ComVantorel_FerloOpenPanel::run;
}

} // namespace
} // namespace sheettest
