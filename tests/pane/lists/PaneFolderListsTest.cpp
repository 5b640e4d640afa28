#include "tests/pane/lists/PaneListsFixture.h"

#include "model/rules/RulesFile.h"
#include "pane/lists/FoldersTab.h"
#include "pane/lists/PaneFolderLists.h"
#include "pane/shell/Pref.h"

#include <QListView>

// The lists inside the real pane controller: the pane reads the folders from
// them, edits reach its batched saving, and removals its deployment map.
using PaneFolderListsTest = PaneListsFixture;

TEST_F(PaneFolderListsTest, ThePaneReadsTheFoldersAndTheSelectionFromTheList)
{
    ComVantorel_FerloFoldersTab& tab = lists->tab();
    EXPECT_EQ(tab.parentWidget(), pref->foldersTab());
    EXPECT_FALSE(pref->foldersTab()->findChild<QWidget*>(QStringLiteral("FoldersPlaceholder")));
    ASSERT_EQ(pref->folderList().folders().size(), 2);
    EXPECT_EQ(pref->folderList().folders()[1]->path(), desk->path());

    EXPECT_TRUE(pref->folderList().selectFolderWithIdentifier(desk->identifier()));
    EXPECT_EQ(tab.folders().currentFolder()->path(), desk->path());
    EXPECT_EQ(pref->ruleSet(), ComVantorel_FerloRuleSet::ruleSetForFolder(tab.folders().currentFolder()));
}

TEST_F(PaneFolderListsTest, RuleEditsAreSavedByThePaneAndRemovalsLeaveItsDeployments)
{
    ComVantorel_FerloFoldersTab& tab = lists->tab();
    const auto folder = tab.folders().currentFolder();
    tab.rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Sort"), QStringLiteral("x")), folder);
    EXPECT_EQ(pref->pendingDeploymentForFolder(folder), ComVantorel_FerloPref::deployAction);
    pref->syncSettings();
    const auto read = ComVantorel_FerloRuleSet::readRuleSetFromFile(ComVantorel_FerloRulesFile::pathForFolder(*folder),
                                                                    nullptr, nullptr);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->ruleList().size(), 1u);
    EXPECT_EQ(read->ruleList()[0]->name(), QStringLiteral("Sort"));

    tab.folders().deleteFolderAlertDidEnd(true, folder);
    EXPECT_EQ(pref->pendingDeploymentForFolder(folder), ComVantorel_FerloPref::removeAction);
    EXPECT_EQ(pref->folderList().folders().size(), 1);
    EXPECT_EQ(pref->ruleSet(), ComVantorel_FerloRuleSet::ruleSetForFolder(pref->folderList().currentFolder()));
}
