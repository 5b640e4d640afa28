#include "tests/endtoend/NewUserFixture.h"

#include <QPushButton>
#include <QToolButton>

namespace endtoend {
namespace {

using Pref = ComVantorel_FerloPref;

// The whole first session of a new user, with the helper and worker that
// ship: the window opens on a fresh home with the helper running, a folder
// added in the window gets a move rule imported from a rules file that the
// window exported earlier, and the helper files what arrives in the folder by
// it; "Stop Ferlo" holds the helper until it is started again.
class NewUserTest : public NewUserFixture {
protected:
    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    void clickRunButton(const QString& expectedTitle, const QString& stateAfter)
    {
        ComVantorel_FerloInfoTab& info = *pref().infoTab();
        ASSERT_TRUE(waitUntil([&] { return info.runButton()->isEnabled(); }, 60000));
        ASSERT_EQ(info.runButton()->text(), expectedTitle);
        info.runButton()->click();
        ASSERT_TRUE(waitUntil([&] { return info.runStateText() == stateAfter && info.runButton()->isEnabled(); }, 60000))
            << info.runStateText().toStdString();
    }
};

TEST_F(NewUserTest, AFolderAddedInTheWindowIsOrganisedByTheHelperWithAnImportedRule)
{
    startHelper();
    ASSERT_TRUE(QDir().mkpath(home(QStringLiteral("Pictures"))) && QDir().mkpath(home(QStringLiteral("Music"))));
    installSampleRules({moveRule(QStringLiteral("Sort Pictures"), QStringLiteral("png"), home(QStringLiteral("Pictures"))),
                        moveRule(QStringLiteral("Sort Music"), QStringLiteral("ogg"), home(QStringLiteral("Music")))});
    openWindow();

    // First run: a welcome that offers the sample rules, and the Downloads
    // folder is the one watched folder. "Yes" loads them there, switched
    // off, with the first one selected.
    answerWelcome(QStringLiteral("Yes"), QStringLiteral("Rules Loaded"));
    ComVantorel_FerloFoldersTab& tab = foldersTab();
    ASSERT_EQ(tab.folders().folderList().size(), 1u);
    const auto downloadsFolder = tab.folders().folderList().front();
    EXPECT_EQ(downloadsFolder->path(), downloads());
    {
        QAbstractItemModel* samples = tab.ruleView()->model();
        ASSERT_EQ(samples->rowCount(), 2);
        EXPECT_EQ(samples->index(0, 0).data().toString(), QStringLiteral("Sort Pictures"));
        EXPECT_EQ(samples->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_EQ(tab.rules().selectedRows(), QList<int>{0});
    }
    // The helper running before is replaced by the window's, started on the
    // bus; with no rule switched on yet, nothing is deployed.
    ASSERT_TRUE(waitUntil([&] { return helperPid() != 0 && pref().domain().contains(Pref::deployedFolderIDsKey); }));
    EXPECT_EQ(deployedFolderIDs(), QStringList());

    // A rules file as a previous export made it, from a rule set of another folder.
    const QString papers = home(QStringLiteral("Documents/Papers"));
    ASSERT_TRUE(QDir().mkpath(papers));
    const QString rulesFile = home(QStringLiteral("Move PDFs.ferlorules"));
    ASSERT_TRUE(tab.exchange().performExport({moveRule(QStringLiteral("Move PDFs"), QStringLiteral("pdf"), papers)}, rulesFile));

    // "+" and the folder panel add the inbox, which becomes the shown folder.
    const QString inbox = home(QStringLiteral("Inbox"));
    ASSERT_TRUE(QDir().mkpath(inbox));
    QToolButton* add = nullptr;
    for (QToolButton* button : tab.findChildren<QToolButton*>())
        if (button->toolTip() == QStringLiteral("Add a folder to watch"))
            add = button;
    ASSERT_NE(add, nullptr);
    add->click();
    chooseInFileDialog(inbox);
    ASSERT_EQ(tab.folders().folderList().size(), 2u);
    ASSERT_EQ(tab.folders().currentFolder()->path(), inbox);
    const auto inboxFolder = tab.folders().currentFolder();

    // "Import Rules…" brings the rule in, switched off; its checkbox switches it on.
    triggerMenuItem(QStringLiteral("Import Rules…"));
    chooseInFileDialog(rulesFile);
    ASSERT_EQ(alert(), nullptr) << alert()->text().toStdString();
    QAbstractItemModel* rules = tab.ruleView()->model();
    ASSERT_EQ(rules->rowCount(), 1);
    EXPECT_EQ(rules->index(0, 0).data().toString(), QStringLiteral("Move PDFs"));
    EXPECT_EQ(rules->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(rules->index(0, 0).data(ComVantorel_FerloRuleListModel::invalidRole).toBool());
    ASSERT_TRUE(rules->setData(rules->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rules->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // The window saves and deploys on its own; the helper then files what arrives.
    ASSERT_TRUE(waitUntil([&] { return deployedFolderIDs().contains(inboxFolder->identifier()); }))
        << deployedFolderIDs().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(QFile(inbox + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly));
    {
        QFile pdf(inbox + QStringLiteral("/report.pdf"));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n");
    }
    ASSERT_TRUE(waitUntil([&] { return entries(papers) == QStringList{QStringLiteral("report.pdf")}; }))
        << entries(inbox).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(entries(inbox), QStringList{QStringLiteral("notes.txt")});

    // "Stop Ferlo": what arrives stays until Ferlo is started again.
    ASSERT_TRUE(pref().selectTabWithIdentifier(Pref::infoTabIdentifier));
    clickRunButton(QStringLiteral("Stop Ferlo"), QStringLiteral("Ferlo is stopped"));
    {
        QFile pdf(inbox + QStringLiteral("/later.pdf"));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n");
    }
    // A round trip through the helper's event loop, after the file arrived.
    pref().infoTab()->initializeRunStatusUI();
    ASSERT_TRUE(waitUntil([&] { return pref().infoTab()->runButton()->isEnabled(); }, 60000));
    EXPECT_EQ(pref().infoTab()->runStateText(), QStringLiteral("Ferlo is stopped"));
    EXPECT_EQ(entries(inbox), (QStringList{QStringLiteral("later.pdf"), QStringLiteral("notes.txt")}));
    clickRunButton(QStringLiteral("Start Ferlo"), QStringLiteral("Ferlo is running"));
    ASSERT_TRUE(waitUntil([&] { return entries(papers).contains(QStringLiteral("later.pdf")); }))
        << entries(inbox).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(entries(inbox), QStringList{QStringLiteral("notes.txt")});
}

} // namespace
} // namespace endtoend
