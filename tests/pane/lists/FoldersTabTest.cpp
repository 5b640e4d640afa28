/*
 * Drives the folders tab through its widgets, keys and actions, then checks what reached the
 * folder list, the rule sets and the preferences. Tests fill the tab with addToTab, which leaves
 * the folder just added as the current one, so a test about an earlier folder has to switch back
 * to it first. The tab asks its questions and opens its editor through the fixture's pane:
 * pane.answer and pane.editor steer the outcome, while lists such as pane.questions and
 * pane.edited record what was asked for. Selection, check marks and names go through the views'
 * models, so rows are addressed by index in the order in which the rules were added. Animated
 * steps are either switched off with pane.motion or moved on by hand, so no test waits for a
 * clock.
 */
#include "tests/pane/lists/FoldersTabFixture.h"

#include "pane/lists/FolderContextMenu.h"
#include "pane/lists/AddFolderPanel.h"
#include "pane/lists/FoldersTab.h"
#include "pane/lists/RuleSearchReveal.h"
#include "pane/lists/RuleListDelegate.h"
#include "pane/lists/RuleListModel.h"
#include "pane/common/fields/UnitField.h"
#include "tests/support/widgets/UrlRecorder.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QToolButton>

// The tab on real widgets: what the user does reaches the lists, and the
// controls follow the selection.
class FoldersTabTest : public FoldersTabFixture {
protected:
    // Hands the event straight to the widget, so neither focus nor an active window is needed, and
    // the handling is over when the call returns. Only the press is sent, with no release.
    // Shortcut matching happens before an event gets to a widget and is bypassed here, so the key
    // has to be handled by the widget or a filter on it.
    static void pressKey(QWidget* widget, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }
};

// The controls are first checked with no folder at all, since each of them needs a current folder
// to act on.
TEST_F(FoldersTabTest, SelectingAFolderShowsItsRulesAndEnablesTheControls)
{
    EXPECT_FALSE(tab->removeFolderButton()->isEnabled());
    EXPECT_FALSE(tab->addRuleButton()->isEnabled());
    EXPECT_FALSE(tab->searchField()->isEnabled());
    const auto inbox = addToTab(QStringLiteral("Inbox"), {QStringLiteral("Sort invoices"), QStringLiteral("Tag receipts")});
    const auto desk = addToTab(QStringLiteral("Desk"), {QStringLiteral("Archive screenshots")});
    // One row, not three: adding Desk made it the current folder, and the rule list shows only the
    // current folder's rules.
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 1);

    // Goes through the selection model, as a click in the list does, rather than through
    // setCurrentFolder, so that the path from the view to the controller is covered. Row 0 is
    // Inbox, the folder added first.
    tab->folderView()->selectionModel()->setCurrentIndex(tab->folderView()->model()->index(0, 0),
                                                          QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(tab->folders().currentFolder(), inbox);
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 2);
    EXPECT_TRUE(tab->removeFolderButton()->isEnabled());
    EXPECT_TRUE(tab->addRuleButton()->isEnabled());
    EXPECT_EQ(tab->pauseFolderAction()->text(), QStringLiteral("Pause \u201cInbox\u201d Rules"));

    // Pausing belongs to one folder. The same action then turns into its own opposite, so its text
    // is read again after the trigger, and Desk must stay as it was.
    tab->pauseFolderAction()->trigger();
    EXPECT_TRUE(inbox->isPaused());
    EXPECT_EQ(tab->pauseFolderAction()->text(), QStringLiteral("Resume \u201cInbox\u201d Rules"));
    EXPECT_FALSE(desk->isPaused());
}

TEST_F(FoldersTabTest, TypingInTheSearchFieldFiltersAndSwitchingFoldersClearsIt)
{
    addToTab(QStringLiteral("Other"), {QStringLiteral("One")});
    addToTab(QStringLiteral("Inbox"), {QStringLiteral("Sort invoices"), QStringLiteral("Tag receipts"),
                                       QStringLiteral("Invoices to archive")});
    // The match ignores case: "invoices" finds "Sort invoices" and "Invoices to archive" but not
    // "Tag receipts", hence two rows. setText emits textChanged but not textEdited, so the filter
    // cannot depend on the latter.
    tab->searchField()->setText(QStringLiteral("invoices"));
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 2);
    // The front folder is Other, whose single rule "One" does not contain "invoices". A filter
    // carried over would leave no rows, so the count of 1 below shows that the filter went along
    // with the text.
    tab->folders().setCurrentFolder(tab->folders().folderList().front());
    EXPECT_TRUE(tab->searchField()->text().isEmpty());
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 1);
}

// One key serves both lists: sent to the rule view it removes rules, sent to the folder view it
// removes the current folder. Either way the pane is asked first, and its answer is yes until the
// test changes it.
TEST_F(FoldersTabTest, TheDeleteKeyRemovesAfterTheQuestion)
{
    const auto keep = addToTab(QStringLiteral("Keep"), {QStringLiteral("a")});
    addToTab(QStringLiteral("Gone"), {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    // Row 2 is "d", the last of the three rules in Gone, so two rows are left after the key.
    tab->ruleView()->selectionModel()->select(tab->ruleView()->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    pressKey(tab->ruleView(), Qt::Key_Delete);
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 2);
    EXPECT_TRUE(pane.questions.last().startsWith(QStringLiteral("Remove Rule: ")));

    // A refusal must leave the list untouched. The same key is then sent again with the answer
    // changed, so the answer alone makes the difference.
    pane.answer = false;
    pressKey(tab->folderView(), Qt::Key_Delete);
    EXPECT_EQ(tab->folders().folderList().size(), 2u);
    pane.answer = true;
    pressKey(tab->folderView(), Qt::Key_Delete);
    EXPECT_EQ(tab->folders().folderList().size(), 1u);
    // Gone was the current folder, so its removal has to pass the selection on to the folder that
    // is left, and the rule list has to show that folder's one rule.
    EXPECT_EQ(tab->folders().currentFolder(), keep);
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 1);
}

TEST_F(FoldersTabTest, TheCheckboxSwitchesTheRuleAndARunReachesTheList)
{
    const auto folder = addToTab(QStringLiteral("Inbox"), {QStringLiteral("a"), QStringLiteral("b")});
    auto* model = tab->ruleView()->model();
    // Writing the check state through the model is what ticking the box in the list comes down to.
    // Row 1 is rule "b", and the rule set keeps the same order as the rows, so ruleList()[1] must
    // be the one switched off.
    ASSERT_TRUE(model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    EXPECT_FALSE(set->isRuleActive(*set->ruleList()[1]));
    EXPECT_TRUE(set->isRuleActive(*set->ruleList()[0]));
    // Rule "a" is still active, so there is still something to run.
    EXPECT_TRUE(tab->runRulesAction()->isEnabled());
    // An edit of the name takes the same road as the check mark, only with another role, and has
    // to reach the rule object itself.
    ASSERT_TRUE(model->setData(model->index(0, 0), QStringLiteral("Renamed"), Qt::EditRole));
    EXPECT_EQ(set->ruleList()[0]->name(), QStringLiteral("Renamed"));
}

TEST_F(FoldersTabTest, AMissingFolderOffersAReplacementAndDecliningSwitchesItsRulesOff)
{
    const auto present = addToTab(QStringLiteral("Present"), {QStringLiteral("a")});
    const auto missing = addToTab(QStringLiteral("Missing"), {QStringLiteral("b"), QStringLiteral("c")});
    // The directory goes only after the folder has been added, so the tab knows a folder whose
    // place on disk has since vanished.
    ASSERT_TRUE(QDir(missing->path()).removeRecursively());
    // addToTab left Missing current. Moving to Present first makes the later call a true change of
    // folder, and that change is what brings up the question.
    tab->folders().setCurrentFolder(present);
    pane.answer = false;
    tab->folders().setCurrentFolder(missing);
    settle();
    // Exactly one question: Present, whose directory exists, must not have raised one. The
    // assertion also protects the access to the first entry below.
    ASSERT_EQ(pane.questions.size(), 1);
    EXPECT_TRUE(pane.questions[0].startsWith(ComVantorel_FerloFoldersTab::missingFolderTitle()));
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(missing);
    EXPECT_FALSE(set->hasActiveRules());
    // Only this bit is tested, since other bits may be set as well. It shows that switching the
    // rules off was marked as a change to be saved, not just made in memory.
    EXPECT_NE(set->dirtyMask() & ComVantorel_FerloRuleSet::localDatabaseBit, 0u);
    EXPECT_TRUE(ComVantorel_FerloRuleSet::ruleSetForFolder(present)->hasActiveRules());
}

TEST_F(FoldersTabTest, TheDuplicatesBoxShowsAndSetsTheFoldersOption)
{
    EXPECT_FALSE(tab->purgeDupesBox()->isEnabled());
    // A folder without rules is enough here, because the option belongs to the folder's rule set
    // and not to a rule.
    const auto inbox = addToTab(QStringLiteral("Inbox"), {});
    EXPECT_TRUE(tab->purgeDupesBox()->isEnabled());
    EXPECT_FALSE(tab->purgeDupesBox()->isChecked());
    EXPECT_FALSE(tab->purgePartialDownloadsBox()->isEnabled());
    // click() toggles the box and emits clicked just as the mouse would, whereas setChecked would
    // emit only toggled.
    tab->purgeDupesBox()->click();
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(inbox);
    EXPECT_TRUE(set->options().value(ComVantorel_FerloRuleSet::purgeDupesOption).toBool());
    EXPECT_TRUE(tab->runRulesAction()->isEnabled()); // no rules, but duplicates to delete

    // The new folder has options of its own, so the box must drop the tick it showed for Inbox and
    // take it up again when Inbox comes back.
    addToTab(QStringLiteral("Other"), {});
    EXPECT_FALSE(tab->purgeDupesBox()->isChecked());
    tab->folders().setCurrentFolder(inbox);
    EXPECT_TRUE(tab->purgeDupesBox()->isChecked());
}

// A taller window makes the lists taller; the options row below them keeps
// its own height (a field in it once took half the window).
TEST_F(FoldersTabTest, TheListsTakeTheHeightTheWindowGives)
{
    tab->resize(800, 900);
    // Lets pending layout work finish, since the geometry read below is only meaningful once the
    // new size has been passed down to the children.
    QApplication::processEvents();
    // Measures from the top of the duplicates box down to the bottom of the tab, which takes in
    // the options row and whatever margin lies below it.
    const int options = tab->height() - tab->purgeDupesBox()->geometry().top();
    // With a height of 900 the folder list must be more than 675 high. The arithmetic is in
    // integers, multiplying before dividing.
    EXPECT_GT(tab->folderView()->height(), tab->height() * 3 / 4);
    EXPECT_LT(options, tab->purgeDupesBox()->sizeHint().height() * 3);
}

// The folder's items tell what they do when the pointer rests on them, in
// the action button's menu and in the context menu alike.
TEST_F(FoldersTabTest, TheFolderMenusShowTheirItemsToolTips)
{
    const auto folder = addToTab(QStringLiteral("Inbox"), {QStringLiteral("a")});
    tab->folders().setCurrentFolder(folder);
    QAction* pause = tab->pauseFolderAction();
    ASSERT_EQ(pause->toolTip(), QStringLiteral("Pauses rule processing for the selected folder."));
    ComVantorel_FerloFolderContextMenu* context = tab->folderContextMenu();
    QMenu* pullDown = nullptr;
    // The same action object sits in both menus, and associatedObjects names everything it was
    // added to. The cast drops holders that are no menus, and the comparison drops the context
    // menu, which leaves the menu of the action button.
    for (QObject* holder : pause->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(holder); menu && menu != context->menu())
            pullDown = menu;
    ASSERT_TRUE(pullDown);
    EXPECT_EQ(ferlotest::toolTipShownOver(*pullDown, pause), pause->toolTip());

    // Makes the last item visible without Alt, since a tooltip can only be shown over an item that
    // is there.
    pane.preferences.setValue(ComVantorel_FerloFolderContextMenu::alwaysShowRunPeriodicallyKey, true);
    // popup returns at once, unlike exec, so the test can go on looking at the open menu.
    context->menu()->popup(tab->folderView()->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(context->runPeriodicallyAction()->isVisible());
    EXPECT_EQ(ferlotest::toolTipShownOver(*context->menu(), pause), pause->toolTip());
    EXPECT_EQ(ferlotest::toolTipShownOver(*context->menu(), context->runPeriodicallyAction()),
              context->runPeriodicallyAction()->toolTip());
    EXPECT_TRUE(context->runPeriodicallyAction()->toolTip().startsWith(QStringLiteral("Also looks at the folder")));
    context->menu()->hide();
}

// The context menu: reveal first, the action menu's own items, and "Run
// Periodically" last, shown only while Alt is held unless the preference
// always shows it, and refreshed while the menu is open.
TEST_F(FoldersTabTest, TheContextMenuShowsRunPeriodicallyOnlyWithAltUnlessAlwaysWanted)
{
    const auto folder = addToTab(QStringLiteral("Inbox"), {QStringLiteral("a")});
    ComVantorel_FerloFolderContextMenu* context = tab->folderContextMenu();
    // The lambda captures this variable by reference, so assigning to it later changes what the
    // menu sees as held at its next refresh, with no key events needed.
    Qt::KeyboardModifiers held = Qt::NoModifier;
    context->setModifierSource([&held] { return held; });
    const QList<QAction*> items = context->menu()->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0], context->revealAction());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], tab->pauseFolderAction());
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4], context->runPeriodicallyAction());

    context->menu()->popup(tab->folderView()->mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(context->isRefreshing());
    EXPECT_FALSE(context->runPeriodicallyAction()->isVisible());
    held = Qt::AltModifier;
    // Calls by hand what the timer would call, so the test neither waits nor depends on timing.
    context->updateContextualMenu(); // the 0.1 s timer
    EXPECT_TRUE(context->runPeriodicallyAction()->isVisible());
    EXPECT_FALSE(context->runPeriodicallyAction()->isChecked());
    context->runPeriodicallyAction()->trigger();
    EXPECT_TRUE(folder->needsPolling());
    // The refresh has to bring the check mark in line with the folder's needsPolling, which the
    // trigger has just turned on.
    context->updateContextualMenu();
    EXPECT_TRUE(context->runPeriodicallyAction()->isChecked());
    held = Qt::NoModifier;
    // Being checked does not keep the item visible: the folder is still polled, yet without Alt
    // the item goes.
    context->updateContextualMenu();
    EXPECT_FALSE(context->runPeriodicallyAction()->isVisible());
    context->menu()->hide();
    EXPECT_FALSE(context->isRefreshing());

    // held is still empty at this point, so the item can only be visible because of the
    // preference.
    pane.preferences.setValue(ComVantorel_FerloFolderContextMenu::alwaysShowRunPeriodicallyKey, true);
    context->menu()->popup(tab->folderView()->mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(context->runPeriodicallyAction()->isVisible());
    context->menu()->hide();
}

TEST_F(FoldersTabTest, TheRestoredFolderIsScrolledIntoViewFromTheTop)
{
    QStringList none;
    // Zero-padded numbers, "Folder 00" to "Folder 39", make the order by name the same as the
    // order of adding, so row 35 is Folder 35 either way. Forty rows are meant to be more than the
    // view can show at once.
    for (int number = 0; number < 40; ++number)
        addToTab(QStringLiteral("Folder %1").arg(number, 2, 10, QLatin1Char('0')), none);
    QListView* view = tab->folderView();
    tab->folders().setCurrentFolder(tab->folders().folderList()[35]);
    // Changing the current folder may already have scrolled the view. Going back to the top makes
    // sure that revealCurrentFolder does the scrolling.
    view->scrollToTop();
    tab->revealCurrentFolder();
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->model()->index(35, 0))));
    // Row 1 would also be visible with the list scrolled down by one row. The bar must be at 0 all
    // the same: a folder that fits into the first screenful is shown with the list at its very
    // top.
    tab->folders().setCurrentFolder(tab->folders().folderList()[1]);
    tab->revealCurrentFolder();
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}

// Adding a rule or switching one on points at the rule status button, once
// a window (a tip after every rule would stand in the way), in words that
// name no direction (the tip stands above or below the button as the window
// leaves room); the status itself, once opened, turns the pointer off.
TEST_F(FoldersTabTest, NewAndSwitchedOnRulesPointAtTheRuleStatusOnce)
{
    addToTab(QStringLiteral("Inbox"), {QStringLiteral("a")});
    // Passes the rule straight to the handler, as if the user had accepted the editor unchanged,
    // so that the click below really adds a rule.
    pane.editor = [](const ComVantorel_FerloRulePtr& rule, const RecordingPane::RuleHandler& handler) { handler(rule); };
    // The pane records each tip as one string, a prefix followed by the text, so comparing the
    // whole list checks the wording and the number of tips at once.
    const QString pointer = QStringLiteral("SuppressRuleStatusButtonHelp 3: ")
        + ComVantorel_FerloRuleListController::ruleStatusHelpText();
    tab->addRuleButton()->click();
    EXPECT_EQ(pane.helpTexts, QStringList{pointer});
    EXPECT_TRUE(pointer.contains(QStringLiteral("Want to see how your rules are doing?\n\nClick the Rule Status button")));
    for (const char* direction : {"above", "below"})
        EXPECT_FALSE(pointer.contains(QLatin1String(direction))) << direction;

    auto* model = tab->ruleView()->model();
    // Off and then on again counts as switching a rule on, which is the second occasion for the
    // tip, and the click after it repeats the first. Neither may add to the one tip already
    // recorded.
    ASSERT_TRUE(model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    tab->addRuleButton()->click();
    EXPECT_EQ(pane.helpTexts.size(), 1) << pane.helpTexts.join(QLatin1Char('\n')).toStdString();

    // click() does nothing on a disabled button, so the button is enabled by hand and the test
    // does not depend on what normally enables it.
    tab->previewButton()->setEnabled(true);
    tab->previewButton()->click();
    EXPECT_TRUE(pane.preferences.value(ComVantorel_FerloRuleListController::suppressRuleStatusButtonHelpKey).toBool());
}

// The window losing focus ends a rename and keeps what was typed.
TEST_F(FoldersTabTest, EndingTheRenameKeepsTheTypedName)
{
    const auto folder = addToTab(QStringLiteral("Inbox"), {QStringLiteral("Old name")});
    QListView* view = tab->ruleView();
    QLineEdit* editor = startRenaming(view, 0);
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("New name"));
    tab->endRuleNameEditing();
    EXPECT_EQ(ComVantorel_FerloRuleSet::ruleSetForFolder(folder)->ruleList()[0]->name(), QStringLiteral("New name"));
    // indexWidget also returns an editor the delegate has open for that row, so null here means
    // that the editor is closed and not merely saved.
    EXPECT_FALSE(view->indexWidget(view->currentIndex()));
    tab->endRuleNameEditing(); // nothing open: nothing happens
}

// The rules are checked again when a disk comes or goes or the machine
// wakes, which repaints every row: a name being typed is not reset.
TEST_F(FoldersTabTest, ANameBeingTypedSurvivesTheRulesBeingCheckedAgain)
{
    const auto folder = addToTab(QStringLiteral("Inbox"), {QStringLiteral("Old name"), QStringLiteral("Other")});
    QListView* view = tab->ruleView();
    QLineEdit* editor = startRenaming(view, 0);
    ASSERT_TRUE(editor);
    // The check may come between the user's select-all and the first key:
    // the selection stays, so what is typed replaces the old name.
    editor->selectAll();
    // When a row's data changes, an item view normally loads the model's value into the open
    // editor again, which replaces the text and loses the selection. Both have to be held back
    // while a name is being typed.
    tab->validateAllRules();
    EXPECT_EQ(editor->selectedText(), QStringLiteral("Old name"));
    // With the selection kept, the keys replace the old name and give "Typed". Had it been lost
    // with the cursor at the end, the result would be "Old nameTyped".
    QTest::keyClicks(editor, QStringLiteral("Typed"));
    tab->validateAllRules();
    EXPECT_EQ(editor->text(), QStringLiteral("Typed"));
    // Typing goes on after the second check, so the cursor must have stayed at the end as well:
    // "Typed" and " name" make "Typed name".
    QTest::keyClicks(editor, QStringLiteral(" name"));
    tab->endRuleNameEditing();
    EXPECT_EQ(ComVantorel_FerloRuleSet::ruleSetForFolder(folder)->ruleList()[0]->name(), QStringLiteral("Typed name"));
}

TEST_F(FoldersTabTest, MenuItemsFollowTheFolderAndTheSelection)
{
    // Without a current folder the text carries no folder name, and nothing can be exported or
    // imported.
    EXPECT_EQ(tab->exportRulesAction()->text(), QStringLiteral("Export Rules"));
    EXPECT_FALSE(tab->exportRulesAction()->isEnabled());
    EXPECT_FALSE(tab->exportAllRulesAction()->isEnabled());
    EXPECT_FALSE(tab->importRulesAction()->isEnabled());
    addToTab(QStringLiteral("Empty"), {});
    EXPECT_FALSE(tab->exportRulesAction()->isEnabled()); // nothing to export
    // Exporting everything and importing need only a folder, while exporting one folder's rules
    // needs at least one rule in it.
    EXPECT_TRUE(tab->exportAllRulesAction()->isEnabled());
    EXPECT_TRUE(tab->importRulesAction()->isEnabled());
    addToTab(QStringLiteral("Inbox"), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(tab->exportRulesAction()->text(), QStringLiteral("Export \u201cInbox\u201d Rules"));
    EXPECT_TRUE(tab->exportRulesAction()->isEnabled());

    // Finds an action of the rule view by its visible text. If none has it, the text looked for is
    // reported as a failure.
    const auto action = [this](const QString& text) {
        for (QAction* item : tab->ruleView()->actions())
            if (item->text() == text)
                return item;
        ADD_FAILURE() << text.toStdString();
        // The cast gives both return statements the same type, without which the lambda's return
        // type could not be deduced.
        return static_cast<QAction*>(nullptr);
    };
    auto* selection = tab->ruleView()->selectionModel();
    auto* model = tab->ruleView()->model();
    selection->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(action(QStringLiteral("Edit Rule…"))->isEnabled());
    EXPECT_TRUE(action(QStringLiteral("Rename Rule"))->isEnabled());
    // Select adds row 1 to the selection where ClearAndSelect would replace it, so two rules are
    // now chosen. Editing, renaming and duplicating work on one rule only, whereas removing takes
    // several.
    selection->select(model->index(1, 0), QItemSelectionModel::Select);
    EXPECT_FALSE(action(QStringLiteral("Edit Rule…"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("Rename Rule"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("Duplicate Rule"))->isEnabled());
    EXPECT_TRUE(action(QStringLiteral("Remove Rule"))->isEnabled());
    selection->clearSelection();
    EXPECT_FALSE(action(QStringLiteral("Remove Rule"))->isEnabled());
}

TEST_F(FoldersTabTest, TheImportAndExportAllPanelsSayWhatTheyAreFor)
{
    addToTab(QStringLiteral("Inbox"), {QStringLiteral("a")});
    // Triggers the action and returns the file dialog it put up. The action has to open the dialog
    // without blocking, or the search would not start until it was closed. Closed dialogs may
    // still be children of the window, so only a visible one counts.
    const auto openDialog = [this](QAction* action) {
        action->trigger();
        QFileDialog* dialog = nullptr;
        for (QFileDialog* found : tab->window()->findChildren<QFileDialog*>())
            if (found->isVisible())
                dialog = found;
        return dialog;
    };
    QFileDialog* import = openDialog(tab->importRulesAction());
    ASSERT_TRUE(import);
    EXPECT_EQ(import->fileMode(), QFileDialog::ExistingFile);
    // This is the object name of the line edit inside Qt's own file dialog. It is found only when
    // that dialog is used and not the platform's native one.
    ASSERT_TRUE(import->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")));
    // The suggested name is made from the current folder's name and the extension for rule files.
    EXPECT_EQ(import->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("Inbox.ferlorules"));
    import->reject();

    QFileDialog* exportAll = openDialog(tab->exportAllRulesAction());
    ASSERT_TRUE(exportAll);
    EXPECT_EQ(exportAll->windowTitle(), QStringLiteral("Export All"));
    EXPECT_EQ(exportAll->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(exportAll->labelText(QFileDialog::Accept), QStringLiteral("Save"));
    EXPECT_EQ(exportAll->labelText(QFileDialog::FileName), QStringLiteral("Save To:"));
    // The explanation is a label placed inside the dialog, found by its object name. Its
    // visibility is checked too, since a label left out of the layout or hidden would still carry
    // the right text.
    auto* message = exportAll->findChild<QLabel*>(QStringLiteral("ExportAllMessage"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), ComVantorel_FerloFoldersTab::exportAllMessage());
    EXPECT_TRUE(message->isVisible());
    exportAll->reject();
}

TEST_F(FoldersTabTest, ThePartialDownloadAgeShowsAndSetsTheFoldersOption)
{
    ComVantorel_FerloUnitField* field = tab->partialDownloadAgeField();
    const auto inbox = addToTab(QStringLiteral("Inbox"), {});
    EXPECT_FALSE(field->isEnabled()); // not a browser's download folder
    const auto shown = field->measurement();
    // The field shows a usable value even though it is disabled and the folder was given no age,
    // which makes one week the default.
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->unit(), ComVantorel_PemmetUnit::timeUnits().at(4)); // one week
    EXPECT_DOUBLE_EQ(shown->amount(), 1.0);

    field->amountField()->setValue(3);
    // setValue does not emit editingFinished, which for a user comes with Return or with leaving
    // the field. The test emits it by hand, because that is when the tab takes the value over.
    emit field->amountField()->editingFinished();
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(inbox);
    const auto stored = set->options().value(ComVantorel_FerloRuleSet::partialDownloadMaxAgeOption)
                            .as<ComVantorel_PemmetMeasurement>();
    ASSERT_TRUE(stored);
    EXPECT_DOUBLE_EQ(stored->amount(), 3.0);
    // A new age also has the folder checked again, and the pane notes that under the folder's
    // identifier.
    EXPECT_TRUE(pane.validated.contains(inbox->identifier()));

    addToTab(QStringLiteral("Other"), {});
    // Other was given no age, so the field falls back to the default of 1 instead of keeping
    // Inbox's 3.
    EXPECT_DOUBLE_EQ(field->measurement()->amount(), 1.0);
    tab->folders().setCurrentFolder(inbox);
    EXPECT_DOUBLE_EQ(field->measurement()->amount(), 3.0);
}

// No file manager on the bus that could select the folder: its parent opens.
TEST_F(FoldersTabTest, RevealingWithoutAFileManagerOpensTheParentFolder)
{
    QDBusConnectionInterface* bus = ComVantorel_FerloCommon::busConnection().interface();
    ASSERT_TRUE(bus);
    // The activatable names are services the bus would start on demand. With a file manager among
    // them the reveal could succeed, and the fallback tested here would not be reached.
    if (bus->activatableServiceNames().value().contains(QStringLiteral("org.freedesktop.FileManager1")))
        GTEST_SKIP() << "this bus starts a real file manager";
    addToTab(QStringLiteral("Inbox"), {});
    // Has to exist before the trigger, so that the opened address is recorded.
    UrlRecorder catcher({QStringLiteral("file")});
    tab->folderContextMenu()->revealAction()->trigger();
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(work)});
}

// A new user met two look-alike "Actions" buttons and two blank lists.
TEST_F(FoldersTabTest, TheMenuButtonsAreNamedForTheirListsAndEmptyListsSayWhatToDo)
{
    EXPECT_EQ(tab->folderActionsButton()->text(), QStringLiteral("Folder Actions"));
    EXPECT_EQ(tab->ruleActionsButton()->text(), QStringLiteral("Rule Actions"));
    // Qt's default style for tool buttons shows the icon alone, and then the two names would not
    // be seen.
    EXPECT_EQ(tab->folderActionsButton()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    EXPECT_EQ(tab->folderListHint()->text(), QStringLiteral("Add a folder with +"));
    EXPECT_EQ(tab->ruleListHint()->text(), QStringLiteral("Import rules or add one with +"));
    EXPECT_TRUE(tab->folderListHint()->isVisible());
    EXPECT_FALSE(tab->ruleListHint()->isVisible()) << "no folder to add rules to";

    const auto inbox = addToTab(QStringLiteral("Inbox"), {});
    tab->folderView()->selectionModel()->setCurrentIndex(tab->folderView()->model()->index(0, 0),
                                                          QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(tab->folderListHint()->isVisible());
    EXPECT_TRUE(tab->ruleListHint()->isVisible());
    // The rule is added through the controller while the folder is already shown, so the hint has
    // to follow changes to the list and not only a change of folder.
    tab->rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Sort"), QStringLiteral("x")), inbox);
    EXPECT_FALSE(tab->ruleListHint()->isVisible());
    // A search that finds nothing is not an empty list.
    tab->searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_FALSE(tab->ruleListHint()->isVisible());
}

// The add button's panel opens where the selected folder is (at home
// without one, never in the process's working folder), and takes a saved
// search as well as a folder, but no application bundle.
TEST_F(FoldersTabTest, TheAddFolderPanelOpensAtTheCurrentFolderAndTakesASavedSearch)
{
    // If both were the same directory, the check further down could not tell a panel opened at
    // home from one opened in the working folder.
    ASSERT_NE(QDir::currentPath(), QDir::homePath());
    QToolButton* add = nullptr;
    for (QToolButton* button : tab->findChildren<QToolButton*>())
        if (button->toolTip() == QStringLiteral("Add a folder to watch"))
            add = button;
    ASSERT_NE(add, nullptr);
    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a lambda
    // that returns one. The callers assert on the result themselves.
    const auto openPanel = [&] {
        add->click();
        auto* dialog = tab->window()->findChild<ComVantorel_FerloAddFolderPanel*>();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    };
    ComVantorel_FerloAddFolderPanel* dialog = openPanel();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(QDir::homePath()).absolutePath());
    dialog->reject();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents called like this does not carry out deleteLater, so deferred deletions are
    // sent explicitly. Otherwise findChild, which pays no heed to visibility, could return the
    // closed panel at the next opening.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const auto inbox = addToTab(QStringLiteral("Inbox"), {});
    tab->folders().setCurrentFolder(inbox);
    dialog = openPanel();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(inbox->path()).absolutePath());

    const QString bundle = inbox->path() + QStringLiteral("/Viewer.app");
    // The bundle is an ordinary directory on disk, so only its name can be the reason for turning
    // it down. The panel then stays open and the folder list keeps its single entry.
    ASSERT_TRUE(QDir().mkpath(bundle));
    dialog->selectFile(bundle);
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible()) << "an application bundle is no folder to watch";
    EXPECT_EQ(tab->folders().folderList().size(), 1u);

    const QString search = inbox->path() + QStringLiteral("/Recent.savedSearch");
    QFile searchFile(search);
    // An empty file is enough: it has to exist to be picked, and its extension marks it as a saved
    // search.
    ASSERT_TRUE(searchFile.open(QIODevice::WriteOnly));
    searchFile.close();
    dialog->selectFile(search);
    dialog->accept();
    ASSERT_EQ(tab->folders().folderList().size(), 2u);
    EXPECT_EQ(tab->folders().folderList()[1]->path(), search);
    EXPECT_TRUE(tab->folders().folderList()[1]->isSmartFolder());
}

// The rule search field hides behind its button until wanted: shown, it
// filters; its clear button, or leaving it empty, puts it away and shows
// every rule again, keeping the rows chosen; switching folders hides it.
TEST_F(FoldersTabTest, TheSearchFieldShowsOnItsButtonAndGoesWhenClearedOrLeftEmpty)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), {QStringLiteral("Sort invoices"), QStringLiteral("Tag receipts"),
                                                          QStringLiteral("Invoices to archive")});
    addToTab(QStringLiteral("Desk"), {QStringLiteral("One")});
    // Desk was added last and is current, so the test goes back to the folder with three rules.
    tab->folders().setCurrentFolder(inbox);
    // Each step's end state at once (the steps themselves: the test below).
    pane.motion.setReduced(true);
    QLineEdit* field = tab->searchField();
    QToolButton* button = tab->searchButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(button->isVisible());

    button->click();
    EXPECT_TRUE(field->isVisible());
    EXPECT_FALSE(button->isVisible());
    field->setText(QStringLiteral("invoices"));
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 2);
    // The clear button: every rule again, and the field away.
    tab->searchField()->cancelButtonAction()->trigger();
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 3);

    // Leaving it empty puts it away; the rows chosen stay chosen.
    tab->toggleRuleSearchField();
    ASSERT_TRUE(field->isVisible());
    // Row 2 is chosen without a filter, so its index means the same rule before and after the
    // field is put away.
    tab->rules().selectVisibleRows({2});
    QFocusEvent leaving(QEvent::FocusOut, Qt::MouseFocusReason);
    // The event is sent directly, since true focus changes depend on the window being active,
    // which a test run cannot count on.
    QApplication::sendEvent(field, &leaving);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(tab->rules().selectedRows(), QList<int>{2});
    // Not while it holds a search.
    tab->toggleRuleSearchField();
    field->setText(QStringLiteral("tag"));
    // The same event as before, but now with text in the field: hiding it would leave a filter at
    // work with nothing to show for it.
    QApplication::sendEvent(field, &leaving);
    EXPECT_TRUE(field->isVisible());
    // Another folder: the field goes and the filter with it.
    tab->folders().setCurrentFolder(tab->folders().folderList().back());
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
    // Desk's only rule, "One", does not contain "tag", so one row means that no filter is left.
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 1);
}

// The field's width, set by the divider beside it, is kept for the next
// time; the usual width of 100 points is no setting, and a narrower stored
// one is taken as 100.
TEST_F(FoldersTabTest, TheSearchFieldKeepsItsWidthInThePreferences)
{
    const QString key = ComVantorel_FerloFoldersTab::ruleSearchFieldWidthKey;
    const auto inbox = addToTab(QStringLiteral("Inbox"), {QStringLiteral("Sort")});
    tab->folders().setCurrentFolder(inbox);
    pane.motion.setReduced(true);
    auto* splitter = tab->findChild<QSplitter*>(QStringLiteral("RuleSearchSplitter"));
    ASSERT_NE(splitter, nullptr);
    // Shows the field, moves the divider and hides the field again. The total stays the same, so a
    // splitter 500 wide becomes 320 and 180 for a width of 180. setSizes does not emit
    // splitterMoved, so keeping the width cannot hang on that signal alone.
    const auto widen = [&](int width) {
        tab->showRuleSearchField(true);
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        splitter->setSizes({total - width, width});
        tab->showRuleSearchField(false);
    };
    widen(180);
    EXPECT_EQ(pane.preferences.value(key), platform::Value(180.0));
    tab->showRuleSearchField(true);
    EXPECT_EQ(splitter->sizes().value(1), 180) << "shown again at its width";
    tab->showRuleSearchField(false);
    // Going back to 100 must take the stored 180 away and not write 100 in its place, so that the
    // preference holds only widths that differ from the usual one.
    widen(100);
    EXPECT_TRUE(pane.preferences.value(key).isNull()) << "the usual width is removed";

    pane.preferences.setValue(key, 40.0);
    // Each stored width is read by a newly built tab, so the result comes from the preferences and
    // not from where this tab's divider stands.
    ComVantorel_FerloFoldersTab narrow(pane);
    EXPECT_EQ(narrow.ruleSearchFieldWidth(), 100.0);
    pane.preferences.setValue(key, 240.0);
    ComVantorel_FerloFoldersTab wide(pane);
    EXPECT_EQ(wide.ruleSearchFieldWidth(), 240.0);
}

// The field comes in from its button in one eased-in step: its side of the
// divider widens to its width as it fades in and the button fades out; it
// goes the same way back, the button then in its place. With reduced motion
// asked for, and while the window is not shown, each step ends at once.
TEST_F(FoldersTabTest, TheSearchFieldSlidesAndFadesInAndOutUnlessMotionIsReduced)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), {QStringLiteral("Sort")});
    tab->folders().setCurrentFolder(inbox);
    auto* splitter = tab->findChild<QSplitter*>(QStringLiteral("RuleSearchSplitter"));
    ASSERT_NE(splitter, nullptr);
    QLineEdit* field = tab->searchField();
    QToolButton* button = tab->searchButton();
    ComVantorel_FerloRuleSearchReveal* reveal = tab->ruleSearchReveal();
    // A widget without an effect is drawn fully opaque, so it counts as 1.0. The effects exist
    // only while a step is running.
    const auto opacity = [](QWidget* widget) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };

    button->click();
    QVariantAnimation* in = reveal->animation();
    // Reduced motion is not asked for and the window is shown, so a step must be running. Without
    // one, the lines below would have nothing to move on.
    ASSERT_NE(in, nullptr) << "shown at once";
    EXPECT_EQ(in->easingCurve().type(), QEasingCurve::InQuad);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(button->isVisible()) << "the button fades out, it does not vanish";
    // Setting the time by hand puts the step at a known point whatever the machine's speed. InQuad
    // squares the progress, so halfway through a run from 0 to 1 the value is about 0.25: the
    // field is then at 0.25 opacity and the button at 0.75.
    in->setCurrentTime(ComVantorel_FerloRuleSearchReveal::duration / 2);
    const double halfway = in->currentValue().toDouble();
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 0.5) << "eased in: slow at first";
    EXPECT_DOUBLE_EQ(opacity(field), halfway);
    EXPECT_DOUBLE_EQ(opacity(button), 1.0 - halfway);
    EXPECT_LT(splitter->sizes().value(1), 100);
    // Reaching the end finishes the step and clears it from the reveal object, so the pointer
    // taken above is not used after this.
    in->setCurrentTime(ComVantorel_FerloRuleSearchReveal::duration);
    EXPECT_EQ(reveal->animation(), nullptr);
    EXPECT_FALSE(button->isVisible());
    // The effect is taken off again, not left in place at full opacity.
    EXPECT_EQ(field->graphicsEffect(), nullptr);
    EXPECT_EQ(splitter->sizes().value(1), 100);

    // Hiding empties the field at once; the field then fades out.
    field->setText(QStringLiteral("sort"));
    tab->toggleRuleSearchField();
    EXPECT_TRUE(field->text().isEmpty());
    // The state changes as soon as the hiding begins, although the field can still be seen. This
    // is what lets a toggle in the middle of a step turn it round.
    EXPECT_FALSE(tab->isRuleSearchFieldShown());
    QVariantAnimation* out = reveal->animation();
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(button->isVisible());
    out->setCurrentTime(ComVantorel_FerloRuleSearchReveal::duration / 2);
    // On the way out the value still counts progress from 0 upwards, so the field's opacity is its
    // complement, the reverse of the way in.
    EXPECT_DOUBLE_EQ(opacity(field), 1.0 - out->currentValue().toDouble());
    EXPECT_GT(splitter->sizes().value(1), 0);
    // Showing again before the step ends completes it first.
    tab->toggleRuleSearchField();
    EXPECT_TRUE(tab->isRuleSearchFieldShown());
    ASSERT_NE(reveal->animation(), nullptr);
    EXPECT_NE(reveal->animation(), out);
    // Jumps to the end state without waiting for the remaining time.
    reveal->finish();
    EXPECT_TRUE(field->isVisible());
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(pane.preferences.value(ComVantorel_FerloFoldersTab::ruleSearchFieldWidthKey), platform::Value())
        << "a width in passing is no width of the user's";

    // Reduced motion, and a window not shown: no step, the end state at once.
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "window hidden");
        pane.motion.setReduced(reduced);
        if (!reduced)
            tab->hide();
        tab->toggleRuleSearchField();
        EXPECT_EQ(reveal->animation(), nullptr);
        // isHidden tells whether the widget itself was hidden. isVisible would be false for both
        // widgets in the second pass, where the window around them is hidden.
        EXPECT_TRUE(field->isHidden());
        EXPECT_FALSE(button->isHidden());
        tab->toggleRuleSearchField();
        EXPECT_EQ(reveal->animation(), nullptr);
        EXPECT_FALSE(field->isHidden());
        EXPECT_TRUE(button->isHidden());
    }
}

// While Alt is held the add button duplicates the selected rule, and says so.
TEST_F(FoldersTabTest, WithAltHeldTheAddButtonDuplicatesTheSelectedRule)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), {QStringLiteral("Sort"), QStringLiteral("Tag")});
    tab->folders().setCurrentFolder(inbox);
    tab->rules().selectVisibleRows({1});
    QToolButton* add = tab->addRuleButton();

    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    // The key goes to the rule view and not to the button, so the tab has to follow Alt wherever
    // the focus is within its lists.
    QApplication::sendEvent(tab->ruleView(), &altDown);
    EXPECT_EQ(add->toolTip(), ComVantorel_FerloFoldersTab::duplicateRuleToolTip());
    EXPECT_TRUE(add->isEnabled());
    // click() carries no modifier of its own, so the duplicate can only come from the state that
    // the Alt press left behind.
    add->click();
    // Row 1 is "Tag". The copy goes to the editor under its new name, and the pane records that
    // name.
    EXPECT_EQ(pane.edited, QStringList{QStringLiteral("Copy of Tag")});

    // Nothing chosen: nothing to duplicate.
    tab->rules().selectVisibleRows({});
    EXPECT_FALSE(add->isEnabled());

    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(tab->ruleView(), &altUp);
    EXPECT_EQ(add->toolTip(), ComVantorel_FerloFoldersTab::addRuleToolTip());
    // The selection is still empty, but adding a new rule needs only a current folder, so the
    // release enables the button again.
    EXPECT_TRUE(add->isEnabled());
    add->click();
    // The extra parentheses keep the comma inside the braces from being read as a separator
    // between macro arguments.
    EXPECT_EQ(pane.edited, (QStringList{QStringLiteral("Copy of Tag"), QStringLiteral("New Rule")}));
}

// A rule that cannot run shows the warning badge at its checkbox's left; a
// valid rule leaves that room empty, so that the checkboxes line up.
TEST_F(FoldersTabTest, AnInvalidRuleShowsTheWarningBadgeBeforeItsCheckbox)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), {QStringLiteral("Sort")});
    // This rule has nothing but a name, which is not enough for it to run, while the rule added by
    // addToTab is valid.
    tab->rules().addRuleForFolder(ComVantorel_FerloRule::initWithName(QStringLiteral("Unfinished")), inbox);
    tab->folders().setCurrentFolder(inbox);
    // Takes the selection away, so that no highlight adds colours to the pixels counted below.
    tab->rules().selectVisibleRows({});
    QListView* view = tab->ruleView();
    auto* delegate = qobject_cast<ComVantorel_FerloRuleListDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Makes sure of the premise first: row 0 is the valid rule and row 1 the invalid one.
    // Otherwise the colour counts would prove nothing.
    ASSERT_FALSE(view->model()->index(0, 0).data(ComVantorel_FerloRuleListModel::invalidRole).toBool());
    ASSERT_TRUE(view->model()->index(1, 0).data(ComVantorel_FerloRuleListModel::invalidRole).toBool());

    const QImage shot = view->viewport()->grab().toImage();
    // Counts the colours in a row's badge area. Plain background gives one, while anything drawn
    // there gives more, so the test needs no knowledge of what the badge looks like.
    const auto distinctColours = [&](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        // toAlignedRect rounds outwards to whole pixels and could reach into the next row. The
        // intersection keeps the count within this row.
        const QRect badge = delegate->layoutForRow(rect).badge.toAlignedRect().intersected(rect);
        QSet<QRgb> colours;
        // The loops run in the view's coordinates, while the grabbed image may be larger on a
        // high-density screen. With a viewport 200 wide and an image 400 wide, x = 5 is read at 5
        // * 400 / 200 = 10.
        for (int y = badge.top(); y <= badge.bottom(); ++y)
            for (int x = badge.left(); x <= badge.right(); ++x)
                colours.insert(shot.pixel(x * shot.width() / view->viewport()->width(),
                                          y * shot.height() / view->viewport()->height()));
        return colours.size();
    };
    EXPECT_EQ(distinctColours(0), 1) << "a valid rule's badge room stays empty";
    EXPECT_GT(distinctColours(1), 1) << "the badge of the rule that cannot run";
    const auto layout = delegate->layoutForRow(QRect(0, 0, 200, 20));
    EXPECT_EQ(layout.badge.left(), 0);
    // The layout is worked out from the row's rectangle alone, without asking whether the rule is
    // valid, so every row leaves the same room and the checkboxes line up.
    EXPECT_EQ(layout.interior.left(), ComVantorel_FerloRuleListDelegate::badgeSize - 3);
}
