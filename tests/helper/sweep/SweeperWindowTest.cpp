/*
 * Drives a real sweeper window through its buttons, table clicks and closing, with files in a
 * temporary home. The fixture's addTab() makes three files and a tab whose handler adds one line
 * to `answers`, while the delegate counts how often the window reports that it is finished. The
 * tests then compare the check marks, those answers and that count. Vanished files are played by
 * deleting them from the temporary home behind the window's back.
 */
#include "SweepFixture.h"

#include "helper/sweep/FerloSweeperController.h"
#include "helper/sweep/FerloSweeperTableModel.h"
#include "helper/sweep/FerloSweeperTableView.h"
#include "helper/sweep/FerloSweeperWindowController.h"
#include "helper/sweep/FerloSweeperWindowControllerDelegate.h"
#include "helper/tabbar/FerloTabView.h"
#include "helper/tabbar/PSMTabBarControl.h"
#include "platform/system/UserAccount.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <optional>

namespace {

using sweeptest::FixtureHome;

// Counts the reports, so a test can tell "not yet" (0) and "exactly once" (1) apart from a
// repeated report.
class RecordingDelegate : public FerloSweeperWindowControllerDelegate {
public:
    void sweeperWindowDidFinish(FerloSweeperWindowController*) override { ++finished; }
    int finished = 0;
};

// Each test gets a new home, window and list of answers, so nothing carries over from one to the
// next.
class SweeperWindowTest : public ::testing::Test {
protected:
    // A tab for an application with three items; the last is offered unchecked.
    FerloSweeperController* addTab(const QString& name, const QString& user = platform::UserAccount::userName())
    {
        // The files lie in a folder named after the application, so two tabs never share a path
        // and a test can delete one application's items alone.
        const QString base = QStringLiteral(".config/") + name;
        QList<FerloAppSweepEntryPtr> entries{
            FixtureHome::entry(fixture.write(base + QStringLiteral("/settings.conf"))),
            FixtureHome::entry(fixture.write(base + QStringLiteral("/cache.db"))),
            FixtureHome::entry(fixture.write(base + QStringLiteral("/shared")), 0, false)};
        // The handler runs long after addTab() has returned, so it holds its own copy of `name`.
        auto* controller = windowController.addTabForUninstalledFile(
            QStringLiteral("/opt/") + name + QStringLiteral(".AppImage"), name, QIcon(), entries, user,
            [this, name](const QList<FerloAppSweepEntryPtr>& chosen) {
                // An answer reads "<name>:<chosen names>", such as "Writer:cache.db". With nothing
                // chosen it is "Writer:", which still differs from no answer at all.
                QStringList names;
                for (const auto& entry : chosen)
                    names.append(entry->displayName());
                answers.append(name + QLatin1Char(':') + names.join(QLatin1Char(',')));
            });
        EXPECT_NE(controller, nullptr);
        return controller;
    }

    // Reads the marks from the entries themselves, in row order, and not from what the table
    // paints.
    static QList<bool> checks(const FerloSweeperController* controller)
    {
        QList<bool> checked;
        for (const auto& entry : controller->associatedFiles())
            checked.append(entry->doUninstall());
        return checked;
    }

    // A click on a row's cell in `column` of the controller's table.
    static void clickRow(FerloSweeperController* controller, int row, int column,
                         Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        FerloSweeperTableView* table = controller->fileTable();
        // visualRect() is in the viewport's coordinates, so both events go to the viewport and not
        // to the table around it.
        const QPoint point = table->visualRect(table->model()->index(row, column)).center();
        QMouseEvent press(QEvent::MouseButtonPress, point, table->viewport()->mapToGlobal(point), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        QApplication::sendEvent(table->viewport(), &press);
        // On release the left button is the one that changed, but it no longer counts as held,
        // hence NoButton for the buttons.
        QMouseEvent release(QEvent::MouseButtonRelease, point, table->viewport()->mapToGlobal(point), Qt::LeftButton,
                            Qt::NoButton, modifiers);
        QApplication::sendEvent(table->viewport(), &release);
    }

    // The order of these members matters: the home comes first, so HOME already points into it
    // when the window is made, and the delegate comes before the controller that is given its
    // address. Destruction runs the other way, so both outlive the controller.
    FixtureHome fixture;
    RecordingDelegate delegate;
    FerloSweeperWindowController windowController{&delegate};
    QStringList answers;
};

TEST_F(SweeperWindowTest, EachApplicationGetsATabWithItsSuggestedRowsChecked)
{
    FerloSweeperController* writer = addTab(QStringLiteral("Writer"));
    ASSERT_TRUE(windowController.window()->isVisible());
    // With a single tab there is nothing to switch between, so the bar stays hidden until Painter
    // joins below.
    EXPECT_TRUE(windowController.tabBar()->isTabBarHidden());
    EXPECT_EQ(checks(writer), QList<bool>({true, true, false}));
    const QAbstractItemModel* model = writer->fileTable()->model();
    EXPECT_EQ(model->data(model->index(2, FerloSweeperTableModel::CheckColumn), Qt::CheckStateRole), Qt::Unchecked);
    // A name cell has two lines, the file's name and its folder, with the home shortened to "~".
    EXPECT_EQ(model->data(model->index(0, FerloSweeperTableModel::NameColumn)).toString(),
              QStringLiteral("settings.conf\n~/.config/Writer"));
    // write() puts "data" into a file unless told otherwise, which makes the 4 bytes.
    EXPECT_EQ(model->data(model->index(0, FerloSweeperTableModel::SizeColumn)), QStringLiteral("4 bytes"));
    EXPECT_EQ(writer->titleText(), QStringLiteral("Ferlo found files related to Writer."));

    addTab(QStringLiteral("Painter"));
    EXPECT_FALSE(windowController.tabBar()->isTabBarHidden());
    ASSERT_EQ(windowController.tabBar()->cells().size(), 2u);
    EXPECT_EQ(windowController.tabBar()->cells()[1]->stringValue(), QStringLiteral("Painter"));
    // The badge counts every item of the tab, the unchecked one included: 3, not 2.
    EXPECT_EQ(windowController.tabBar()->cells()[1]->count(), 3);
    // addTab() passes an empty QIcon, yet the cell still has an icon to show.
    EXPECT_TRUE(windowController.tabBar()->cells()[1]->hasIcon());
}

TEST_F(SweeperWindowTest, RowsOfOneNameAreToldApartByTheirFolder)
{
    // Three files share the name "gizmo" and differ only by folder. The fourth is a login item,
    // which is labelled by its kind and not by its folder.
    QList<FerloAppSweepEntryPtr> entries{
        FixtureHome::entry(fixture.write(QStringLiteral(".cache/gizmo"))),
        FixtureHome::entry(fixture.write(QStringLiteral(".config/gizmo"))),
        FixtureHome::entry(fixture.write(QStringLiteral(".local/share/gizmo"))),
        FixtureHome::entry(fixture.write(QStringLiteral(".config/autostart/gizmo.desktop")),
                           ComVantorel_FerloAppSweepEntry::LoginItem)};
    FerloSweeperController* gizmo = windowController.addTabForUninstalledFile(
        QStringLiteral("/opt/gizmo.AppImage"), QStringLiteral("Gizmo"), QIcon(), entries,
        platform::UserAccount::userName(), [](const QList<FerloAppSweepEntryPtr>&) {});
    ASSERT_NE(gizmo, nullptr);
    const QAbstractItemModel* model = gizmo->fileTable()->model();
    QStringList names;
    QStringList spoken;
    for (int row = 0; row < model->rowCount(); ++row) {
        names.append(model->data(model->index(row, FerloSweeperTableModel::NameColumn)).toString());
        // The check box's accessible text has to name the folder too, or a screen reader would say
        // "gizmo" three times.
        spoken.append(model->data(model->index(row, FerloSweeperTableModel::CheckColumn), Qt::AccessibleTextRole).toString());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("gizmo\n~/.cache"), QStringLiteral("gizmo\n~/.config"),
                                  QStringLiteral("gizmo\n~/.local/share"), QStringLiteral("gizmo.desktop\nLogin Items")}));
    EXPECT_EQ(spoken.first(), QStringLiteral("gizmo in ~/.cache"));
    // Two lines fit in every row.
    const int lineHeight = gizmo->fileTable()->fontMetrics().height();
    EXPECT_GE(gizmo->fileTable()->rowHeight(0), 2 * lineHeight);
}

TEST_F(SweeperWindowTest, ThrowingAwayAnswersTheCheckedEntriesAndKeepAllAnswersNone)
{
    FerloSweeperController* writer = addTab(QStringLiteral("Writer"));
    FerloSweeperController* painter = addTab(QStringLiteral("Painter"));
    // The rows start as checked, checked, unchecked. This click clears settings.conf, so cache.db
    // is the only one left to throw away.
    clickRow(writer, 0, FerloSweeperTableModel::CheckColumn);
    writer->throwAwayButton()->click();
    EXPECT_EQ(answers, QStringList({"Writer:cache.db"}));
    // Answering closes that tab alone. The window isn't finished while Painter is still open, so
    // the count stays at 0.
    EXPECT_EQ(windowController.tabView()->numberOfTabViewItems(), 1);
    EXPECT_TRUE(windowController.tabBar()->isTabBarHidden());
    EXPECT_EQ(delegate.finished, 0);

    // Painter still has two checked rows, but keeping all answers with an empty list whatever the
    // marks say. As the last tab, it also ends the window.
    painter->keepAllButton()->click();
    EXPECT_EQ(answers, QStringList({"Writer:cache.db", "Painter:"}));
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_FALSE(windowController.window()->isVisible());
}

TEST_F(SweeperWindowTest, CheckBoxesRowsAndCtrlClicksDecideAndTheButtonsFollow)
{
    FerloSweeperController* writer = addTab(QStringLiteral("Writer"));
    // A Ctrl click gives every row the new state of the clicked one. Row 1 was checked and becomes
    // unchecked, so {true, true, false} turns into three times false.
    clickRow(writer, 1, FerloSweeperTableModel::CheckColumn, Qt::ControlModifier);
    EXPECT_EQ(checks(writer), QList<bool>({false, false, false}));
    EXPECT_FALSE(writer->throwAwayButton()->isEnabled());

    // A click on the row beside the box flips it, and the buttons follow.
    clickRow(writer, 2, FerloSweeperTableModel::NameColumn);
    EXPECT_EQ(checks(writer), QList<bool>({false, false, true}));
    EXPECT_TRUE(writer->throwAwayButton()->isEnabled());
    // The size cell flips the row just as the name cell does. Row 2 was the only one checked, so
    // nothing is left to throw away.
    clickRow(writer, 2, FerloSweeperTableModel::SizeColumn);
    EXPECT_FALSE(writer->throwAwayButton()->isEnabled());

    // The other direction: row 0 goes from unchecked to checked and takes the other two with it.
    clickRow(writer, 0, FerloSweeperTableModel::CheckColumn, Qt::ControlModifier);
    EXPECT_EQ(checks(writer), QList<bool>({true, true, true}));
    EXPECT_TRUE(writer->throwAwayButton()->isEnabled());
}

TEST_F(SweeperWindowTest, ATabWhoseItemsVanishedClosesAndStillAnswers)
{
    FerloSweeperController* writer = addTab(QStringLiteral("Writer"));
    addTab(QStringLiteral("Painter"));
    // One of the three files goes. The tab only loses that row, and no answer is given while two
    // items remain.
    QFile::remove(fixture.home + QStringLiteral("/.config/Writer/settings.conf"));
    writer->validateFiles();
    EXPECT_EQ(writer->objectCount(), 2);
    EXPECT_TRUE(answers.isEmpty());

    QDir(fixture.home + QStringLiteral("/.config/Writer")).removeRecursively();
    writer->validateFiles();
    // The handler hears of it (with nothing chosen), so the sweep folder is tidied.
    EXPECT_EQ(answers, QStringList({"Writer:"}));
    // Only Writer's tab closes; Painter's files are untouched and its tab stays.
    EXPECT_EQ(windowController.tabView()->numberOfTabViewItems(), 1);
}

TEST_F(SweeperWindowTest, AVanishedRowIsUncheckedWhenShownAndDroppedRightAfter)
{
    FerloSweeperController* writer = addTab(QStringLiteral("Writer"));
    // validateFiles() isn't called here: asking the model for the row has to be enough to notice
    // that the file is gone.
    QFile::remove(fixture.home + QStringLiteral("/.config/Writer/settings.conf"));
    const QAbstractItemModel* model = writer->fileTable()->model();
    // Row 0 was suggested and so began checked; its missing file alone makes it read as unchecked
    // and disabled.
    EXPECT_EQ(model->data(model->index(0, FerloSweeperTableModel::CheckColumn), Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_FALSE(model->flags(model->index(0, FerloSweeperTableModel::CheckColumn)) & Qt::ItemIsEnabled);
    // The row is dropped later, from the event loop, and not while the model is answering, so the
    // test has to let events run.
    EXPECT_TRUE(sweeptest::processEventsUntil([writer] { return writer->objectCount() == 2; }));
}

TEST_F(SweeperWindowTest, AnotherUsersTrashingNamesThatUserWhenTheAccountIsKnown)
{
    // An account that can't be found gets the same title as the user's own trashing, without a
    // name.
    FerloSweeperController* unknown = addTab(QStringLiteral("Writer"), QStringLiteral("no-such-user-here"));
    EXPECT_EQ(unknown->titleText(), QStringLiteral("Ferlo found files related to Writer."));
    EXPECT_FALSE(unknown->messageText().startsWith(QStringLiteral("You still have")));
    // The account must exist and differ from the one running the test. Root serves for an ordinary
    // user, and daemon takes its place when the tests themselves run as root.
    if (platform::UserAccount::userName() != QLatin1String("root")) {
        FerloSweeperController* byRoot = addTab(QStringLiteral("Painter"), QStringLiteral("root"));
        EXPECT_EQ(byRoot->titleText(), QStringLiteral("Painter has been uninstalled by root."));
    } else {
        FerloSweeperController* byDaemon = addTab(QStringLiteral("Painter"), QStringLiteral("daemon"));
        EXPECT_EQ(byDaemon->titleText(), QStringLiteral("Painter has been uninstalled by daemon."));
        EXPECT_TRUE(byDaemon->messageText().startsWith(QStringLiteral("You still have")));
    }
}

TEST_F(SweeperWindowTest, ClosingTheWindowKeepsEverythingInEveryOpenTab)
{
    addTab(QStringLiteral("Writer"));
    addTab(QStringLiteral("Painter"));
    // As the window manager's close button would.
    ASSERT_NE(windowController.window()->windowHandle(), nullptr);
    // The close goes through the QWindow, which exists only once the widget has a native window;
    // adding the tabs has shown it by now.
    windowController.window()->windowHandle()->close();
    // Both tabs still had checked rows, yet each answers with none, in tab order, and the window
    // reports its end once for the two.
    EXPECT_EQ(answers, QStringList({"Writer:", "Painter:"}));
    EXPECT_EQ(delegate.finished, 1);
}

} // namespace
