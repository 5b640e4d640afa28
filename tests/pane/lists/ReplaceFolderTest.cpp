// Replacing a folder that cannot be found, as the user meets it: selecting
// it asks, "Select" opens the add button's own panel on the window (saved
// searches yes, application bundles no, the quick folders at hand, opening
// where the folder was), and the chosen folder takes the missing one's
// place and rules; Cancel leaves everything as it was.

#include "tests/pane/lists/FoldersTabFixture.h"

#include "pane/lists/AddFolderPanel.h"
#include "pane/lists/FoldersTab.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QUrl>

#include <memory>

namespace {

// Two rows are set up: Present in row 0 with rule a, and Archive/Missing in row 1 with rules b and
// c. The tests select the missing row, answer its question, and compare the list, the selection
// and the rules with this start.
class ReplaceFolderTest : public FoldersTabFixture {
protected:
    void SetUp() override
    {
        FoldersTabFixture::SetUp();
        present = addToTab(QStringLiteral("Present"), {QStringLiteral("a")});
        missing = addToTab(QStringLiteral("Archive/Missing"), {QStringLiteral("b"), QStringLiteral("c")});
        // The folder is listed with its rules first and deleted afterwards, so the entry outlives
        // its directory. Its parent Archive stays on disk, and the panel is expected to open
        // there.
        ASSERT_TRUE(QDir(missing->path()).removeRecursively());
        // Downloads is not added to the tab; it serves as a quick folder, to be found again in the
        // panel's sidebar.
        downloads = watchedFolder(QStringLiteral("Downloads"));
        tab->folders().setQuickFolders({downloads});
    }

    // Selects the missing folder and answers "Select": the panel that opens.
    ComVantorel_FerloAddFolderPanel* openReplacementPanel()
    {
        // Going to Present first makes the next selection a real change, even when the missing
        // folder is still current after a cancelled panel.
        tab->folders().setCurrentFolder(present);
        pane.answer = true;
        tab->folders().setCurrentFolder(missing);
        settle();
        EXPECT_TRUE(pane.questions.last().startsWith(ComVantorel_FerloFoldersTab::missingFolderTitle()));
        // A panel closed earlier can remain a child of the window until its deferred deletion, so
        // visibility picks out the open one.
        for (auto* panel : tab->window()->findChildren<ComVantorel_FerloAddFolderPanel*>())
            if (panel->isVisible())
                return panel;
        // The ASSERT macros need a function returning void, so the failure is recorded here and
        // callers stop on the null pointer.
        ADD_FAILURE() << "the replacement is not chosen in the add button's panel";
        return nullptr;
    }

    // The user types the path into the panel's name field and presses its button.
    static void choose(ComVantorel_FerloAddFolderPanel* panel, const QString& path)
    {
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(path);
        // accept() may turn the path down and leave the panel open, as it does for the bundle
        // below.
        panel->accept();
    }

    // processEvents() alone does not deliver deferred deletions when called outside a running
    // event loop, so they are sent explicitly afterwards.
    static void closed()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Paths come in row order, so comparing them checks a folder's position as well as its
    // presence.
    QStringList listedPaths() const
    {
        QStringList paths;
        for (const auto& folder : tab->folders().folderList())
            paths.append(folder->path());
        return paths;
    }

    static QStringList ruleNamesOf(const ComVantorel_FerloFolder::Ptr& folder)
    {
        QStringList names;
        for (const auto& rule : ComVantorel_FerloRuleSet::ruleSetForFolder(folder)->ruleList())
            names.append(rule->name());
        return names;
    }

    ComVantorel_FerloFolder::Ptr present, missing, downloads;
};

TEST_F(ReplaceFolderTest, TheAddPanelTakesASavedSearchInTheMissingFoldersPlaceButNoApplicationBundle)
{
    const QString archive = work + QStringLiteral("/Archive");
    // A file dialog starts in the current directory by default; if that were Archive, the
    // directory check below would prove nothing.
    ASSERT_NE(QDir::currentPath(), archive);
    ComVantorel_FerloAddFolderPanel* panel = openReplacementPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->parentWidget()->window(), tab->window());
    EXPECT_EQ(panel->directory().absolutePath(), archive) << "where the missing folder was, as far as that exists";
    EXPECT_TRUE(panel->sidebarUrls().contains(QUrl::fromLocalFile(downloads->path()))) << "the quick folders";

    const QString bundle = archive + QStringLiteral("/Viewer.app");
    // The bundle really exists as a directory, so the refusal is due to its kind and not to a path
    // that cannot be found.
    ASSERT_TRUE(QDir().mkpath(bundle));
    choose(panel, bundle);
    EXPECT_TRUE(panel->isVisible()) << "an application bundle is no folder to watch";
    EXPECT_EQ(listedPaths(), (QStringList{present->path(), missing->path()}));
    panel->reject();
    closed();

    const QString search = archive + QStringLiteral("/Recent.savedSearch");
    // An empty file is enough here: the folder made from it must count as a smart folder without
    // any stored query.
    QFile searchFile(search);
    ASSERT_TRUE(searchFile.open(QIODevice::WriteOnly));
    searchFile.close();
    panel = openReplacementPanel();
    ASSERT_TRUE(panel);
    choose(panel, search);
    closed();
    ASSERT_EQ(listedPaths(), (QStringList{present->path(), search}))
        << "in the missing folder's place; " << pane.alerts.join('\n').toStdString();
    const auto replacement = tab->folders().folderList()[1];
    EXPECT_TRUE(replacement->isSmartFolder());
    EXPECT_EQ(tab->folders().currentFolder(), replacement);
    EXPECT_EQ(tab->folders().selectedRow(), 1);
    EXPECT_EQ(ruleNamesOf(replacement), (QStringList{"b", "c"})) << "the missing folder's rules moved with it";
    EXPECT_EQ(tab->rules().currentFolder(), replacement);
    QStringList stored;
    // The stored list must agree with the tab in content and order. An item that is no folder is
    // skipped, which would show as a shorter list.
    for (const platform::Value& item : ComVantorel_FerloCommon::sourceFolders())
        if (const auto folder = item.as<ComVantorel_FerloFolder>())
            stored.append(folder->path());
    EXPECT_EQ(stored, listedPaths());
    EXPECT_TRUE(pane.removed.contains(missing->identifier()));
}

TEST_F(ReplaceFolderTest, CancelKeepsTheMissingFolderAndAListedChoiceIsOnlySelected)
{
    ComVantorel_FerloAddFolderPanel* panel = openReplacementPanel();
    ASSERT_TRUE(panel);
    panel->reject();
    closed();
    // Cancelling also leaves the selection on row 1, so the missing folder remains current.
    EXPECT_EQ(listedPaths(), (QStringList{present->path(), missing->path()}));
    EXPECT_EQ(tab->folders().currentFolder(), missing);
    EXPECT_EQ(tab->folders().selectedRow(), 1);

    // A folder already listed is not listed twice: it becomes current, the missing one stays.
    panel = openReplacementPanel();
    ASSERT_TRUE(panel);
    choose(panel, present->path());
    closed();
    EXPECT_EQ(listedPaths(), (QStringList{present->path(), missing->path()}));
    EXPECT_EQ(tab->folders().currentFolder(), present);
    EXPECT_EQ(ruleNamesOf(missing), (QStringList{"b", "c"}));
    // Choosing a listed folder moves the selection from row 1 to row 0 and must not report any
    // folder to the pane as removed.
    EXPECT_TRUE(pane.removed.isEmpty());
}

} // namespace
