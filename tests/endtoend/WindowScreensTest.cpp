#include "tests/endtoend/NewUserFixture.h"

#include "platform/ui/HelpTextController.h"

#include <QImage>
#include <QScreen>
#include <QWindow>

namespace endtoend {
namespace {

using Pref = ComVantorel_FerloPref;

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_WINDOW_SCREENS_CHILD";

const QStringList tabs{Pref::foldersTabIdentifier, Pref::trashTabIdentifier, Pref::infoTabIdentifier};
const QStringList states{QStringLiteral("empty"), QStringLiteral("three-folders")};

// The first run's welcome with its offer of the sample rules, and the
// "Folders" tab with both lists empty.
const QString welcomeShot = QStringLiteral("window-welcome");
const QString noFoldersShot = QStringLiteral("window-folders-no-folders");
// The "Rule Status" help popover on its button at the window's right edge.
const QString ruleStatusHelpShot = QStringLiteral("window-folders-rule-status-help");

QString shotPath(const QString& name)
{
    return ferlotest::screensFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
}

QString screenPath(const QString& tab, const QString& state)
{
    return ferlotest::screensFolder() + QStringLiteral("/window-") + tab.toLower() + QLatin1Char('-') + state
         + QStringLiteral(".png");
}

// The settings window as a new user sees it, every tab, for people to look
// at: the welcome, then every tab empty (the first run, the Downloads folder
// without rules), then with three folders and five rules, and last the
// folder list emptied, drawn by an X server as a desktop draws it, into
// <build>/screens.
class WindowScreensTest : public NewUserFixture {
protected:
    void shootEveryTab(const QString& state)
    {
        for (const QString& tab : tabs) {
            ASSERT_TRUE(pref().selectTabWithIdentifier(tab));
            ComVantorel_FerloInfoTab& info = *pref().infoTab();
            ASSERT_TRUE(waitUntil([&] { return info.runButton()->isEnabled(); }, 60000));
            ASSERT_TRUE(ferlotest::grabWindowToFile(window(), screenPath(tab, state))) << screenPath(tab, state).toStdString();
        }
    }

    void writeScreenshots()
    {
        openWindow();
        ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; })) << "no welcome";
        ASSERT_TRUE(ferlotest::grabWindowToFile(alert(), shotPath(welcomeShot)));
        dismissWelcome();
        ASSERT_TRUE(waitUntil([&] { return helperPid() != 0; }));
        shootEveryTab(states[0]);

        ComVantorel_FerloFoldersTab& tab = foldersTab();
        const auto downloads = tab.folders().currentFolder();
        for (const QString& name : {QStringLiteral("Desktop"), QStringLiteral("Pictures/Screenshots")}) {
            ASSERT_TRUE(QDir().mkpath(home(name)));
            platform::Error error;
            ASSERT_TRUE(tab.folders().addFolderAtPath(home(name), &error)) << error.toString().toStdString();
        }
        const QString documents = home(QStringLiteral("Documents"));
        for (const QString& folder : {documents, home(QStringLiteral("Pictures")), home(QStringLiteral("Images")),
                                      home(QStringLiteral("Music"))})
            ASSERT_TRUE(QDir().mkpath(folder));
        std::vector<ComVantorel_FerloRulePtr> rules{
            moveRule(QStringLiteral("Move PDFs to Documents"), QStringLiteral("pdf"), documents),
            moveRule(QStringLiteral("Sort photos into Pictures"), QStringLiteral("jpg"), home(QStringLiteral("Pictures"))),
            moveRule(QStringLiteral("File invoices"), QStringLiteral("odt"), documents),
            moveRule(QStringLiteral("Put disk images away"), QStringLiteral("iso"), home(QStringLiteral("Images"))),
            moveRule(QStringLiteral("Keep music together"), QStringLiteral("ogg"), home(QStringLiteral("Music")))};
        const QString rulesFile = home(QStringLiteral("Downloads.ferlorules"));
        ASSERT_TRUE(tab.exchange().performExport(rules, rulesFile));
        tab.folders().setCurrentFolder(downloads);
        ASSERT_TRUE(tab.exchange().importRulesFromFile(rulesFile, downloads, -1));
        QAbstractItemModel* rows = tab.ruleView()->model();
        ASSERT_EQ(rows->rowCount(), 5);
        for (int row = 0; row < 5; ++row)
            EXPECT_FALSE(rows->index(row, 0).data(ComVantorel_FerloRuleListModel::invalidRole).toBool()) << row;
        for (const int row : {0, 1, 2, 4})
            rows->setData(rows->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        tab.rules().selectVisibleRows({1});
        shootEveryTab(states[1]);

        // The popover is a window of its own: the screen's pixels over the
        // settings window show both, and whatever of it lies outside is cut.
        ASSERT_TRUE(pref().selectTabWithIdentifier(Pref::foldersTabIdentifier));
        ASSERT_TRUE(ferlotest::grabWindowToFile(window(), shotPath(ruleStatusHelpShot)));
        pref().showHelpText(ComVantorel_FerloRuleListController::ruleStatusHelpText(), tab.previewButton(),
                            ComVantorel_FerloListsPane::topEdge, QStringLiteral("ScreensRuleStatusHelp"));
        pref().showPendingHelpText();
        QWidget* popover = pref().helpTextController();
        ASSERT_TRUE(popover && popover->isVisible());
        ASSERT_TRUE(waitUntil([&] { return popover->windowHandle()->isExposed(); }));
        for (int pass = 0; pass < 2; ++pass)
            QCoreApplication::processEvents();
        const QRect area(window()->mapToGlobal(QPoint(0, 0)), window()->size());
        ASSERT_TRUE(window()->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                        .save(shotPath(ruleStatusHelpShot), "PNG"));
        pref().helpTextController()->close();
        QCoreApplication::processEvents();

        ASSERT_TRUE(pref().selectTabWithIdentifier(Pref::foldersTabIdentifier));
        tab.folders().setFolderList({});
        ASSERT_TRUE(tab.folderListHint()->isVisible());
        ASSERT_TRUE(ferlotest::grabWindowToFile(window(), shotPath(noFoldersShot)));
    }
};

TEST_F(WindowScreensTest, WritesEveryTabEmptyAndWithThreeFoldersAndFiveRulesUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    QStringList paths;
    for (const QString& tab : tabs)
        for (const QString& state : states)
            paths.append(screenPath(tab, state));
    paths << shotPath(noFoldersShot) << shotPath(ruleStatusHelpShot);
    // The welcome is an alert of its own, narrower than the window.
    QFile::remove(shotPath(welcomeShot));
    const ferlotest::XvfbRun run =
        ferlotest::writeScreenshotsUnderXvfb(childVariable, QStringLiteral("WindowScreensTest.*"), paths, 700);
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    EXPECT_TRUE(run.succeeded) << run.output.toStdString();
    EXPECT_FALSE(QImage(shotPath(welcomeShot)).isNull());
}

} // namespace
} // namespace endtoend
