#include "tests/pane/lists/ListsFixture.h"

#include "pane/lists/FoldersTab.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>

// The tab on real widgets: what the user does reaches the lists, and the
// controls follow the selection.
class FoldersTabTest : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        tab = std::make_unique<ComVantorel_FerloFoldersTab>(pane);
        tab->resize(800, 500);
        tab->show();
    }
    void TearDown() override
    {
        tab.reset();
        ListsFixture::TearDown();
    }
    ComVantorel_FerloFolder::Ptr addToTab(const QString& name, const QStringList& ruleNames)
    {
        const auto folder = watchedFolder(name);
        tab->folders().insertFolder(folder, -1);
        for (const QString& ruleName : ruleNames)
            tab->rules().addRuleForFolder(ruletest::stampRule(ruleName, QStringLiteral("x")), folder);
        return folder;
    }
    static void pressKey(QWidget* widget, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }

    std::unique_ptr<ComVantorel_FerloFoldersTab> tab;
};

TEST_F(FoldersTabTest, SelectingAFolderShowsItsRulesAndEnablesTheControls)
{
    EXPECT_FALSE(tab->removeFolderButton()->isEnabled());
    EXPECT_FALSE(tab->addRuleButton()->isEnabled());
    EXPECT_FALSE(tab->searchField()->isEnabled());
    const auto inbox = addToTab(QStringLiteral("Inbox"), {QStringLiteral("Sort invoices"), QStringLiteral("Tag receipts")});
    const auto desk = addToTab(QStringLiteral("Desk"), {QStringLiteral("Archive screenshots")});
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 1);

    tab->folderView()->selectionModel()->setCurrentIndex(tab->folderView()->model()->index(0, 0),
                                                          QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(tab->folders().currentFolder(), inbox);
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 2);
    EXPECT_TRUE(tab->removeFolderButton()->isEnabled());
    EXPECT_TRUE(tab->addRuleButton()->isEnabled());
    EXPECT_EQ(tab->pauseFolderAction()->text(), QStringLiteral("Pause \u201cInbox\u201d Rules"));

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
    tab->searchField()->setText(QStringLiteral("invoices"));
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 2);
    tab->folders().setCurrentFolder(tab->folders().folderList().front());
    EXPECT_TRUE(tab->searchField()->text().isEmpty());
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 1);
}

TEST_F(FoldersTabTest, TheDeleteKeyRemovesAfterTheQuestion)
{
    const auto keep = addToTab(QStringLiteral("Keep"), {QStringLiteral("a")});
    addToTab(QStringLiteral("Gone"), {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    tab->ruleView()->selectionModel()->select(tab->ruleView()->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    pressKey(tab->ruleView(), Qt::Key_Delete);
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 2);
    EXPECT_TRUE(pane.questions.last().startsWith(QStringLiteral("Remove Rule: ")));

    pane.answer = false;
    pressKey(tab->folderView(), Qt::Key_Delete);
    EXPECT_EQ(tab->folders().folderList().size(), 2u);
    pane.answer = true;
    pressKey(tab->folderView(), Qt::Key_Delete);
    EXPECT_EQ(tab->folders().folderList().size(), 1u);
    EXPECT_EQ(tab->folders().currentFolder(), keep);
    EXPECT_EQ(tab->ruleView()->model()->rowCount(), 1);
}

TEST_F(FoldersTabTest, TheCheckboxSwitchesTheRuleAndARunReachesTheList)
{
    const auto folder = addToTab(QStringLiteral("Inbox"), {QStringLiteral("a"), QStringLiteral("b")});
    auto* model = tab->ruleView()->model();
    ASSERT_TRUE(model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    EXPECT_FALSE(set->isRuleActive(*set->ruleList()[1]));
    EXPECT_TRUE(set->isRuleActive(*set->ruleList()[0]));
    EXPECT_TRUE(tab->runRulesAction()->isEnabled());
    ASSERT_TRUE(model->setData(model->index(0, 0), QStringLiteral("Renamed"), Qt::EditRole));
    EXPECT_EQ(set->ruleList()[0]->name(), QStringLiteral("Renamed"));
}

TEST_F(FoldersTabTest, AMissingFolderOffersAReplacementAndDecliningSwitchesItsRulesOff)
{
    const auto present = addToTab(QStringLiteral("Present"), {QStringLiteral("a")});
    const auto missing = addToTab(QStringLiteral("Missing"), {QStringLiteral("b"), QStringLiteral("c")});
    ASSERT_TRUE(QDir(missing->path()).removeRecursively());
    tab->folders().setCurrentFolder(present);
    pane.answer = false;
    tab->folders().setCurrentFolder(missing);
    settle();
    ASSERT_EQ(pane.questions.size(), 1);
    EXPECT_TRUE(pane.questions[0].startsWith(ComVantorel_FerloFoldersTab::missingFolderTitle));
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(missing);
    EXPECT_FALSE(set->hasActiveRules());
    EXPECT_NE(set->dirtyMask() & ComVantorel_FerloRuleSet::localDatabaseBit, 0u);
    EXPECT_TRUE(ComVantorel_FerloRuleSet::ruleSetForFolder(present)->hasActiveRules());
}

TEST_F(FoldersTabTest, TheDuplicatesBoxShowsAndSetsTheFoldersOption)
{
    EXPECT_FALSE(tab->purgeDupesBox()->isEnabled());
    const auto inbox = addToTab(QStringLiteral("Inbox"), {});
    EXPECT_TRUE(tab->purgeDupesBox()->isEnabled());
    EXPECT_FALSE(tab->purgeDupesBox()->isChecked());
    EXPECT_FALSE(tab->purgePartialDownloadsBox()->isEnabled());
    tab->purgeDupesBox()->click();
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(inbox);
    EXPECT_TRUE(set->options().value(ComVantorel_FerloRuleSet::purgeDupesOption).toBool());
    EXPECT_TRUE(tab->runRulesAction()->isEnabled()); // no rules, but duplicates to delete

    addToTab(QStringLiteral("Other"), {});
    EXPECT_FALSE(tab->purgeDupesBox()->isChecked());
    tab->folders().setCurrentFolder(inbox);
    EXPECT_TRUE(tab->purgeDupesBox()->isChecked());
}
