/*
 * Opens an exported rules file with the settings window and checks what comes of the folder
 * picker: accepting it adds the rules, inactive, to the picked folder, and rejecting it changes
 * neither list. SetUp() gives the inbox two rules and the desk one, then exports the inbox, which
 * stays the current folder. The last test covers the rule search and the class of the tab's
 * buttons.
 */
#include "tests/pane/lists/PaneListsFixture.h"

#include "pane/editor/FolderPickerController.h"
#include "pane/lists/FoldersTab.h"
#include "platform/ui/Button.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>

// A rules file opened with the window: the user picks the folder, whose
// list receives the file's rules at its end, switched off.
class OpenedRulesFileTest : public PaneListsFixture {
protected:
    void SetUp() override
    {
        PaneListsFixture::SetUp();
        pref->tabView()->resize(800, 500);
        pref->tabView()->show();
        // The loop below matches by path: the listed folder with the inbox's path replaces
        // `inbox`, and the other one `desk`. This holds for a list of just these two folders.
        ComVantorel_FerloFoldersTab& tab = lists->tab();
        // From here on, the list's own folder objects.
        for (const auto& listed : tab.folders().folderList())
            (listed->path() == inbox->path() ? inbox : desk) = listed;
        for (const QString& name : {QStringLiteral("Sort invoices"), QStringLiteral("Tag receipts")})
            tab.rules().addRuleForFolder(ruletest::stampRule(name, QStringLiteral("x")), inbox);
        // A rule already in the desk shows whether imported ones really go to the end.
        tab.rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Archive"), QStringLiteral("x")), desk);
        // An export of the inbox's rules, named like the other folder.
        rulesFile = base + QStringLiteral("/Desk.ferlorules");
        ASSERT_TRUE(tab.exchange().exportRulesOfFolder(inbox, rulesFile));
        tab.folders().setCurrentFolder(inbox);
    }
    QStringList namesIn(const ComVantorel_FerloFolder::Ptr& folder) const
    {
        QStringList names;
        for (const auto& rule : ComVantorel_FerloRuleSet::ruleSetForFolder(folder)->ruleList())
            names.append(rule->name());
        return names;
    }
    ComVantorel_FerloFolderPickerController& picker() const { return *pref->folderPickerController(); }

    QString rulesFile;
};

TEST_F(OpenedRulesFileTest, ThePickedFolderBecomesCurrentAndGetsTheRulesSwitchedOffAtItsEnd)
{
    ASSERT_TRUE(pref->openFile(rulesFile));
    ASSERT_TRUE(picker().window()->isVisible());
    // The file is called "Desk", so the picker must offer row 1, the desk, although the inbox is
    // current.
    ASSERT_EQ(picker().selectedRow(), 1);
    EXPECT_EQ(picker().folderList()[1]->path(), desk->path());
    picker().doneButton()->click();

    EXPECT_EQ(lists->tab().folders().currentFolder(), desk);
    EXPECT_EQ(namesIn(desk), (QStringList{QStringLiteral("Archive"), QStringLiteral("Sort invoices"),
                                          QStringLiteral("Tag receipts")}));
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(desk);
    // The rule that was there before stays active; just the two imported ones are off.
    EXPECT_TRUE(set->isRuleActive(*set->ruleList()[0]));
    EXPECT_FALSE(set->isRuleActive(*set->ruleList()[1]));
    EXPECT_FALSE(set->isRuleActive(*set->ruleList()[2]));
    // The view shows the desk's three rules, as picking made that folder current. The inbox keeps
    // its two: they were copied, not moved.
    EXPECT_EQ(lists->tab().ruleView()->model()->rowCount(), 3);
    EXPECT_EQ(namesIn(inbox).size(), 2);
    EXPECT_TRUE(pane.alerts.isEmpty());
}

TEST_F(OpenedRulesFileTest, CancellingThePickerImportsNothing)
{
    ASSERT_TRUE(pref->openFile(rulesFile));
    picker().window()->reject();
    EXPECT_EQ(lists->tab().folders().currentFolder(), inbox);
    EXPECT_EQ(namesIn(desk), QStringList{QStringLiteral("Archive")});
    EXPECT_EQ(namesIn(inbox).size(), 2);
    // A file with another extension is turned down at once, and no picker starts.
    EXPECT_FALSE(pref->openFile(base + QStringLiteral("/Desk.txt")));
    EXPECT_FALSE(picker().isRunning());
}

TEST_F(OpenedRulesFileTest, EscapeInTheRuleSearchShowsAllRulesAgainAndTheButtonsAreThePanes)
{
    ComVantorel_FerloFoldersTab& tab = lists->tab();
    // "Sort invoices" contains the word and "Tag receipts" does not, so one row is left.
    tab.searchField()->setText(QStringLiteral("invoices"));
    EXPECT_EQ(tab.ruleView()->model()->rowCount(), 1);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the field, so the test does not depend on which widget has the focus.
    QApplication::sendEvent(tab.searchField(), &escape);
    EXPECT_TRUE(tab.searchField()->text().isEmpty());
    EXPECT_EQ(tab.ruleView()->model()->rowCount(), 2);

    for (QToolButton* button : {tab.removeFolderButton(), tab.addRuleButton(), tab.removeRuleButton(),
                                tab.editRuleButton()})
        EXPECT_TRUE(qobject_cast<ComVantorel_FerloButton*>(button)) << button->toolTip().toStdString();
}
