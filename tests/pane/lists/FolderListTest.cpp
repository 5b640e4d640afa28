#include "tests/pane/lists/ListsFixture.h"
#include "tests/support/widgets/UrlRecorder.h"

#include "model/rules/RulesFile.h"

#include <QFile>
#include <QUrl>

#include <cerrno>

namespace {

// Reads the saved list and not the controller's, so a change that was made in memory but not
// stored shows up as a difference. Entries that are not folders are skipped.
QStringList storedFolderPaths()
{
    QStringList paths;
    for (const platform::Value& item : ComVantorel_FerloCommon::sourceFolders())
        if (const auto folder = item.as<ComVantorel_FerloFolder>())
            paths.append(folder->path());
    return paths;
}

// Gives the controller's rows in the same form as storedFolderPaths, so that the two can be
// compared directly, order included.
QStringList listedPaths(const ComVantorel_FerloFolderListController& controller)
{
    QStringList paths;
    for (const auto& folder : controller.folderList())
        paths.append(folder->path());
    return paths;
}

} // namespace

using FolderListTest = ListsFixture;

TEST_F(FolderListTest, AddingInsertsAfterTheSelectionStoresTheListAndMakesABlankRuleSet)
{
    const auto a = addFolderWithRules(QStringLiteral("A"), 0);
    const auto b = addFolderWithRules(QStringLiteral("B"), 0);
    const auto c = addFolderWithRules(QStringLiteral("C"), 0);
    // With row 0 selected the new folder has to land at index 1; C, added last, would otherwise be
    // the likely neighbour.
    folders.setCurrentFolder(a);
    platform::Error error;
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/D")));
    ASSERT_TRUE(folders.addFolderAtPath(work + QStringLiteral("/D"), &error)) << error.toString().toStdString();
    EXPECT_EQ(listedPaths(folders), (QStringList{a->path(), work + QStringLiteral("/D"), b->path(), c->path()}));
    EXPECT_EQ(storedFolderPaths(), listedPaths(folders));
    EXPECT_EQ(folders.currentFolder()->path(), work + QStringLiteral("/D"));
    EXPECT_EQ(rules.currentFolder(), folders.currentFolder());
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folders.currentFolder());
    EXPECT_TRUE(set->rules().isEmpty());
    // The blank set counts as changed although it holds no rule, so it is still due to be written.
    EXPECT_NE(set->dirtyMask(), 0u);

    // With nothing selected the new folder goes to the end; a listed path is only selected.
    folders.setCurrentFolder(nullptr);
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/E")));
    ASSERT_TRUE(folders.addFolderAtPath(work + QStringLiteral("/E"), &error));
    EXPECT_EQ(listedPaths(folders).last(), work + QStringLiteral("/E"));
    // B is already listed. The call succeeds, but the list stays at its five folders A, D, B, C
    // and E, and B becomes current.
    ASSERT_TRUE(folders.addFolderAtPath(b->path(), &error));
    EXPECT_EQ(folders.folderList().size(), 5u);
    EXPECT_EQ(folders.currentFolder(), b);
}

TEST_F(FolderListTest, SameDisplayNamesShowTheirParentUntilOneIsRemoved)
{
    const auto first = watchedFolder(QStringLiteral("one/Inbox"));
    const auto second = watchedFolder(QStringLiteral("two/Inbox"));
    // An index of -1 appends, so the rows follow the order of these two calls.
    folders.insertFolder(first, -1);
    folders.insertFolder(second, -1);
    auto* model = folders.model();
    // Both folders are called Inbox, so each row adds the name of its parent after a dash.
    EXPECT_EQ(model->data(model->index(0), Qt::DisplayRole).toString(), QStringLiteral("Inbox \u2014 one"));
    EXPECT_EQ(model->data(model->index(1), Qt::DisplayRole).toString(), QStringLiteral("Inbox \u2014 two"));
    folders.setCurrentFolder(second);
    folders.deleteFolder();
    // With one Inbox left the name is unique again, and the row that stayed must drop its addition
    // too.
    EXPECT_EQ(model->data(model->index(0), Qt::DisplayRole).toString(), QStringLiteral("Inbox"));
}

TEST_F(FolderListTest, MovingPlacesTheFolderBeforeTheTargetRow)
{
    for (const char* name : {"A", "B", "C", "D"})
        addFolderWithRules(QString::fromLatin1(name), 0);
    const auto names = [this] {
        QStringList list;
        for (const auto& folder : folders.folderList())
            list.append(folder->displayName());
        return list.join(QString());
    };
    // The target row is counted before the folder is taken out: A goes in front of D, which is row
    // 3, and ends at index 2.
    folders.moveFolder(0, 3);
    EXPECT_EQ(names(), QStringLiteral("BCAD"));
    EXPECT_EQ(folders.currentFolder()->displayName(), QStringLiteral("A"));
    folders.moveFolder(3, 0);
    EXPECT_EQ(names(), QStringLiteral("DBCA"));
    // One update for each move; adding the four folders does not count here.
    EXPECT_EQ(pane.validatedAll, 2);
    EXPECT_EQ(storedFolderPaths().size(), 4);
}

TEST_F(FolderListTest, RemovingAskesThenDeletesRulesDatabaseAndDeployment)
{
    const auto keep = addFolderWithRules(QStringLiteral("Keep"), 1);
    const auto gone = addFolderWithRules(QStringLiteral("Gone"), 2);
    // Writes the rules files to disk, since the test is about their deletion and they must exist
    // first.
    ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
    const QString rulesFile = ComVantorel_FerloRulesFile::pathForFolder(*gone);
    const QString database = ComVantorel_FerloCommon::dbPathForFolder(*gone);
    ASSERT_TRUE(QFile::exists(rulesFile));
    // Any content will do, because the test looks at whether the file exists and does not open it
    // as a database.
    ASSERT_TRUE(writeFile(database, "records"));

    folders.setCurrentFolder(gone);
    // A refused question must leave both folders in the list.
    pane.answer = false;
    folders.deleteFolder();
    EXPECT_EQ(folders.folderList().size(), 2u);
    ASSERT_EQ(pane.questions.size(), 1);
    EXPECT_TRUE(pane.questions[0].startsWith(QStringLiteral("Remove Folder: Do you really want to remove folder \"Gone\"")));

    pane.answer = true;
    folders.deleteFolder();
    EXPECT_EQ(listedPaths(folders), QStringList{keep->path()});
    EXPECT_EQ(storedFolderPaths(), QStringList{keep->path()});
    EXPECT_FALSE(QFile::exists(rulesFile));
    EXPECT_FALSE(QFile::exists(database));
    EXPECT_EQ(pane.removed, QStringList{gone->identifier()});
    // The test still holds the folder through gone, so the lookup fails because the folder was
    // taken out of the register and not because the object died.
    EXPECT_FALSE(ComVantorel_FerloFolder::folderWithIdentifier(gone->identifier()));
    // The files of the folder that stays are not touched.
    EXPECT_TRUE(QFile::exists(ComVantorel_FerloRulesFile::pathForFolder(*keep)));
}

// The folder at the removed row's index no longer exists when the last row
// goes: the new last row is selected instead of an index past the end.
TEST_F(FolderListTest, RemovingTheLastRowSelectsTheNewLastRow)
{
    addFolderWithRules(QStringLiteral("A"), 0);
    const auto b = addFolderWithRules(QStringLiteral("B"), 3);
    const auto c = addFolderWithRules(QStringLiteral("C"), 1);
    folders.setCurrentFolder(c);
    folders.deleteFolder();
    EXPECT_EQ(folders.currentFolder(), b);
    EXPECT_EQ(folders.selectedRow(), 1);
    EXPECT_EQ(rules.currentFolder(), b);
    // The folders have 0, 3 and 1 rules, so these names show that the rule list was reloaded for
    // B.
    EXPECT_EQ(ruleNames(), (QStringList{QStringLiteral("B rule 1"), QStringLiteral("B rule 2"), QStringLiteral("B rule 3")}));
}

TEST_F(FolderListTest, RemovingTheOnlyFolderLeavesNoCurrentFolderAndNoRules)
{
    addFolderWithRules(QStringLiteral("Only"), 2);
    // The folder just added is the current one, so it needs no selecting before the removal.
    folders.deleteFolder();
    EXPECT_TRUE(folders.folderList().empty());
    EXPECT_FALSE(folders.currentFolder());
    EXPECT_EQ(folders.selectedRow(), -1);
    EXPECT_FALSE(rules.currentFolder());
    EXPECT_EQ(rules.model()->rowCount(), 0);
}

TEST_F(FolderListTest, ReplacingAMissingFolderHandsItsRulesOn)
{
    const auto old = addFolderWithRules(QStringLiteral("Old"), 2);
    // The rules must be on disk before the folder itself disappears, as they are to be handed on
    // to its replacement.
    ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
    ASSERT_TRUE(QDir(old->path()).removeRecursively());
    EXPECT_TRUE(folders.model()->toolTip(*old).contains(QStringLiteral("cannot be found")));
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/New")));
    platform::Error error;
    ASSERT_TRUE(folders.replaceFolder(old, work + QStringLiteral("/New"), &error));
    EXPECT_EQ(listedPaths(folders), QStringList{work + QStringLiteral("/New")});
    EXPECT_EQ(storedFolderPaths(), listedPaths(folders));
    // The rules keep their names, which shows that they were carried over and not made afresh for
    // the new folder.
    EXPECT_EQ(ruleNames(), (QStringList{QStringLiteral("Old rule 1"), QStringLiteral("Old rule 2")}));
    EXPECT_TRUE(pane.removed.contains(old->identifier()));
}

TEST_F(FolderListTest, PausingAndPeriodicRunsAreStoredWithTheList)
{
    const auto folder = addFolderWithRules(QStringLiteral("Downloads"), 1);
    store.toggleFolderPause(folders);
    store.toggleFolderPolling(folders);
    EXPECT_TRUE(folder->isPaused());
    EXPECT_TRUE(folders.model()->data(folders.model()->index(0), ComVantorel_FerloFolderListModel::pausedRole).toBool());
    EXPECT_TRUE(folders.model()->toolTip(*folder).endsWith(QStringLiteral("Rules processing has been paused for this folder.")));
    // Read back from the stored list, so a flag set on the object in memory alone would not pass.
    const auto stored = ComVantorel_FerloCommon::sourceFolders().at(0).as<ComVantorel_FerloFolder>();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isPaused());
    EXPECT_TRUE(stored->needsPolling());
    // One synchronisation for each of the two toggles.
    EXPECT_EQ(pane.synced, 2);
    EXPECT_EQ(pane.validated.count(folder->identifier()), 4); // added, its rule, paused, polled

    store.toggleFolderPause(folders);
    EXPECT_FALSE(ComVantorel_FerloCommon::sourceFolders().at(0).as<ComVantorel_FerloFolder>()->isPaused());
}

TEST_F(FolderListTest, APathChangeRenamesTheRowAndItsNameCount)
{
    // The name is a plain member, so the test can rename the folder between two notifications
    // without touching the disk.
    class Movable final : public ComVantorel_FerloFolder {
    public:
        QString name = QStringLiteral("Inbox");
        QString displayName() const override { return name; }
        QString displayContext() const override { return QStringLiteral("moved"); }
    };
    const auto inbox = watchedFolder(QStringLiteral("Inbox"));
    const auto movable = std::make_shared<Movable>();
    folders.insertFolder(inbox, -1);
    folders.insertFolder(movable, -1);
    EXPECT_FALSE(folders.folderNameIsUnique(*inbox));

    auto& center = platform::NotificationCenter::defaultCenter();
    // The order matters: the first notification goes out while the folder still answers to its old
    // name, the second once it has the new one. Inbox thus drops from two holders to one, and
    // Outbox gains one.
    center.post(ComVantorel_FerloFolder::pathWillChangeNotification, movable);
    movable->name = QStringLiteral("Outbox");
    center.post(ComVantorel_FerloFolder::pathDidChangeNotification, movable);
    EXPECT_TRUE(folders.folderNameIsUnique(*inbox));
    EXPECT_TRUE(folders.folderNameIsUnique(*movable));
    EXPECT_EQ(folders.model()->data(folders.model()->index(1), Qt::DisplayRole).toString(), QStringLiteral("Outbox"));

    // A removed folder is no longer followed.
    folders.setCurrentFolder(movable);
    folders.deleteFolder();
    center.post(ComVantorel_FerloFolder::pathWillChangeNotification, movable);
    movable->name = QStringLiteral("Inbox");
    center.post(ComVantorel_FerloFolder::pathDidChangeNotification, movable);
    // Were the removed folder still followed, its return to the name Inbox would make two of them,
    // and the remaining folder would no longer be unique.
    EXPECT_TRUE(folders.folderNameIsUnique(*inbox));
}


// Only a refusal by the system's protections (EPERM) sends the user to the
// instructions; a plain permission problem (EACCES) is no such case.
TEST_F(FolderListTest, AFolderTheSystemKeepsUsOutOfOffersInstructions)
{
    // The check answers with an errno value, where 0 means that the folder can be read.
    store.setAccessCheck([](const QString& path) {
        return path.endsWith(QStringLiteral("Protected")) ? EPERM : path.endsWith(QStringLiteral("Locked")) ? EACCES : 0;
    });
    // Takes the https addresses that get opened, so the test can compare them afterwards.
    UrlRecorder catcher({QStringLiteral("https")});
    folders.insertFolder(watchedFolder(QStringLiteral("Open")), -1);
    folders.insertFolder(watchedFolder(QStringLiteral("Locked")), -1);
    // Neither the readable folder nor the one refused with EACCES leads to a question.
    EXPECT_TRUE(pane.questions.isEmpty());
    pane.answer = true;
    const auto protectedFolder = watchedFolder(QStringLiteral("Protected"));
    folders.insertFolder(protectedFolder, -1);
    EXPECT_EQ(pane.questions, QStringList{ComVantorel_FerloFolderListStore::privacyTitle() + QStringLiteral(": ")
                                          + ComVantorel_FerloFolderListStore::privacyText()});
    // The answer was yes, so the help address is opened, exactly once.
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(ComVantorel_FerloFolderListStore::privacyHelpAddress)});
    // The folder is listed all the same.
    EXPECT_EQ(folders.folderList().size(), 3u);
    EXPECT_EQ(folders.currentFolder(), protectedFolder);
}
