// The rule editor sheet on a real X server (Xvfb) with real key presses
// (xdotool): a condition's value field offers, while the user types, the
// values the folder's items have for the row's attribute, and Down and
// Return put the chosen one in place of the word typed; the move row's
// folder pop-up offers the folders remembered from earlier sessions. The
// program writes pictures of both into <build>/screens/editor.

#include "tests/pane/editor/RuleSheetTestSupport.h"

#include "model/files/Common.h"
#include "model/files/Folder.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pemmet/ScopedSystemInfo.h"
#include "tests/pane/editor/rows/ActionRowsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/widgets/RealInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

namespace sheettest {
namespace {

// Set only for the copy of this program started under Xvfb; its presence tells the test to drive
// the sheet instead of starting another copy.
constexpr const char* childVariable = "FERLO_RULE_SHEET_COMPLETION_CHILD";

// For example, "value-completions" gives editor/rule-sheet-value-completions.png below the screens
// folder.
QString shotPath(const QString& name)
{
    return ferlotest::screensFolder() + QStringLiteral("/editor/rule-sheet-") + name + QStringLiteral(".png");
}

// The order counts: runCases() takes the completion picture from index 0 and the folder picture
// from index 1, and the parent process expects files under these same names.
const QStringList shotNames{QStringLiteral("value-completions"), QStringLiteral("remembered-folders")};

// The part of the screen that `widgets` cover (popups are windows of their own).
bool grabScreenAround(const QList<QWidget*>& widgets, const QString& path)
{
    // Starts null, and uniting a null rectangle with another gives the other. A sheet at 0,0 sized
    // 800x600 and a popup at 100,550 sized 300x200 give 0,0 sized 800x750.
    QRect area;
    for (QWidget* widget : widgets)
        area |= QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // Handles pending paint events, and those they post in turn, before the screen is read.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    // Window 0 stands for the whole screen, so the offsets are screen coordinates and separate
    // popup windows are in the picture. The result is false if the file can't be written.
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(path, "PNG");
}

class RuleSheetCompletionXvfbTest : public SheetTest {
protected:
    void runCases()
    {
        ASSERT_TRUE(home.isValid());
        // Starts empty rather than as a copy of the process's environment, so only the entries
        // added here are seen through it.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home.path());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            // Each folder simply bears the name of its variable, such as XDG_DATA_HOME inside the
            // temporary home.
            QDir().mkpath(home.filePath(QString::fromLatin1(name)));
            environment.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
        }
        ASSERT_TRUE(ferlotest::useOwnMountTable(environment, home.path()));
        // A named local, so that the scope lasts until runCases() returns; the entries above have
        // to be complete before the environment is handed over.
        ComVantorel_PemmetScopedSystemInfo info(
            std::make_shared<ComVantorel_PemmetSystemInfo>(ComVantorel_PemmetSystemInfo::Roots{environment}));
        const QString inbox = made(QStringLiteral("Inbox"));
        for (const char* name : {"Invoice-2024-03.pdf", "Inventory list.ods", "Report.txt", "Holiday.jpg"}) {
            QFile file(QDir(inbox).filePath(QString::fromUtf8(name)));
            // Opening for writing creates an empty file, which is enough because only the names
            // are offered. Two of the four begin with "Inv".
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const auto folderValue = [](const QString& path) { return rowstest::folderAt(path); };
        // Written before the sheet opens, so that its pop-up can offer them. The rule itself names
        // only Clients; the other two can come only from this list.
        ASSERT_TRUE(ComVantorel_FerloCommon::writeDestinationFoldersQuicklist(
            {folderValue(made(QStringLiteral("Clients"))), folderValue(made(QStringLiteral("Archive 2026"))),
             folderValue(made(QStringLiteral("Taxes")))}));

        openWithKeyboard(ruleWith(QStringLiteral("Invoices"), {leaf("name", "string contains", QStringLiteral("x"))},
                                  {rowstest::makeAction("move", folderValue(made(QStringLiteral("Clients"))))}),
                         ComVantorel_FerloFolder::folderWithPath(inbox));

        ASSERT_FALSE(conditionRows().isEmpty());
        const auto* content = conditionRows().front()->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        ASSERT_TRUE(content) << conditionRows().size();
        QLineEdit* field = content->valueArea()->stringField();
        ASSERT_TRUE(field && field->isVisible());
        ASSERT_TRUE(ferlotest::RealInput::click(field));
        // Key presses go to whatever has the focus, and the click arrives through the X server
        // some time after the call, so the focus is awaited before typing.
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return field->hasFocus(); }));
        // Removes the "x" the rule was opened with, so that "Inv" is the whole text to complete.
        ASSERT_TRUE(ferlotest::RealInput::run({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return field->text().isEmpty(); }));
        ASSERT_TRUE(ferlotest::RealInput::run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"),
                             QStringLiteral("Inv")}));
        // May still be null here. The lambda below holds the variable by reference, so it sees the
        // list once the wait finds it.
        auto* list = sheet().findChild<QListView*>(QStringLiteral("valueCompletions"));
        const auto offers = [&] {
            QStringList rows;
            if (list && list->isVisible())
                for (int row = 0; row < list->model()->rowCount(); ++row)
                    rows.append(list->model()->index(row, 0).data().toString());
            return rows;
        };
        ASSERT_TRUE(ferlotest::processEventsUntil([&] {
            list = sheet().findChild<QListView*>(QStringLiteral("valueCompletions"));
            return offers().contains(QStringLiteral("Invoice-2024-03.pdf"))
                && offers().contains(QStringLiteral("Inventory list.ods"));
        })) << offers().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(offers().contains(QStringLiteral("Report.txt"))) << "only what starts with the word typed";
        EXPECT_EQ(field->text(), QStringLiteral("Inv")) << "typing is not taken over by the list";
        EXPECT_TRUE(grabScreenAround({&sheet(), list}, shotPath(shotNames.at(0))));

        // Read before the keys are sent: choosing hides the list, and offers() is empty for a
        // hidden one. No order is assumed between the two matching names.
        const QString first = offers().front();
        ASSERT_TRUE(ferlotest::RealInput::run({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120"),
                             QStringLiteral("Down"), QStringLiteral("Return")}));
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return field->text() == first; }))
            << field->text().toStdString();
        EXPECT_FALSE(list->isVisible());
        EXPECT_TRUE(editor.sheet()->isVisible()) << "Return chose the word, not the sheet's OK";

        // Escape closes the list and leaves the text and the sheet as they were.
        ASSERT_TRUE(ferlotest::RealInput::run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral(" Rep")}));
        // The text is now the chosen name followed by " Rep". Report.txt is offered although the
        // whole text doesn't start its name, so completion goes by the last word.
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return offers().contains(QStringLiteral("Report.txt")); }));
        ASSERT_TRUE(ferlotest::RealInput::run({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !list->isVisible(); }));
        // Had Escape undone or completed anything, the text would differ from what was chosen and
        // typed.
        EXPECT_EQ(field->text(), first + QStringLiteral(" Rep"));
        EXPECT_TRUE(editor.sheet()->isVisible());

        QComboBox* folders = actionRows().front()->actionContent()->valueArea()->folderPopUp();
        ASSERT_TRUE(ferlotest::RealInput::click(folders));
        QWidget* popup = nullptr;
        // The view's window must be visible and not the sheet itself, which is visible all along
        // and would end the wait before the pop-up had opened.
        ASSERT_TRUE(ferlotest::processEventsUntil([&] {
            popup = folders->view()->window();
            return popup && popup->isVisible() && popup != &sheet();
        }));
        // findText() gives -1 for a missing entry.
        for (const char* name : {"Clients", "Archive 2026", "Taxes"})
            EXPECT_GE(folders->findText(QString::fromUtf8(name)), 0) << name;
        EXPECT_TRUE(grabScreenAround({&sheet(), popup}, shotPath(shotNames.at(1))));
        // Closes the pop-up first, so that the sheet is cancelled with no popup left open over it.
        ASSERT_TRUE(ferlotest::RealInput::run({QStringLiteral("key"), QStringLiteral("Escape")}));
        editor.cancelRuleSheet();
        settle();
    }

    // Creates the folder below the temporary home and returns its cleaned path. Asking twice for
    // one name, as with Clients, is fine: mkpath() succeeds for an existing folder.
    QString made(const QString& name)
    {
        QDir().mkpath(home.filePath(name));
        return QDir::cleanPath(home.filePath(name));
    }

    // A member, so it outlives all locals of runCases(); the folder is removed with the fixture.
    QTemporaryDir home;
};

TEST_F(RuleSheetCompletionXvfbTest, TypedWordsCompleteFromTheFolderAndTheFolderPopUpOffersRememberedFolders)
{
    // Comes before all else, or the child would start a child of its own.
    if (qEnvironmentVariableIsSet(childVariable))
        return runCases();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    QStringList paths;
    for (const QString& name : shotNames)
        paths.append(shotPath(name));
    // Saving a picture doesn't create missing folders, so this is done before the child runs.
    QDir().mkpath(ferlotest::screensFolder() + QStringLiteral("/editor"));
    const ferlotest::XvfbRun run = ferlotest::writeScreenshotsUnderXvfb(
        childVariable, QStringLiteral("RuleSheetCompletionXvfbTest.*"), paths, 300, QStringLiteral("1920x1200x24"));
    // Tested before the result, so that a machine without xvfb-run skips the test instead of
    // failing it.
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    EXPECT_TRUE(run.succeeded) << run.output.toStdString();
}

} // namespace
} // namespace sheettest
