// The sync button of a folder row as a user and a screen reader meet it, on
// Qt's X platform under Xvfb: AT-SPI reads a push button named by its row
// where the marker of each folder that syncs is drawn, and none for a
// folder without a shared file; a real click on the marker opens the sync
// sheet of that row; Tab from the list reaches the button, which the reader
// then reads as focused, and Space opens the sheet. The list with the
// hovered, focused button is saved as screens/sync/folder-list-sync-button.png,
// and with the button's row selected as folder-list-sync-button-selected.png.

#include "tests/pane/lists/RuleSyncFixture.h"

#include "pane/lists/FolderListDelegate.h"
#include "pane/lists/FolderSyncButtons.h"
#include "tests/support/widgets/AccessibilityTree.h"
#include "tests/support/widgets/FocusChain.h"
#include "tests/support/widgets/RealInput.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListView>

namespace {

using ferlotest::AccessibleNode;
using ferlotest::RealInput;

constexpr const char* childVariable = "FERLO_FOLDER_SYNC_BUTTON_CHILD";

const QStringList shots{QStringLiteral("folder-list-sync-button"), QStringLiteral("folder-list-sync-button-selected")};

QString shotPath(const QString& name)
{
    return ferlotest::screensFolder() + QStringLiteral("/sync/") + name + QStringLiteral(".png");
}

class FolderSyncButtonXvfbTest : public RuleSyncInChild {
protected:
    FolderSyncButtonXvfbTest() : RuleSyncInChild(childVariable) {}

    QListView* view() const { return lists->tab().folderView(); }
    ComVantorel_FerloFolderSyncButtons& buttons() const { return *lists->tab().folderSyncButtons(); }

    // The middle of the marker of `row`, on the screen.
    QPoint marker(int row) const
    {
        const QRect rect =
            ComVantorel_FerloFolderListDelegate::statusMarkerRect(view()->visualRect(view()->model()->index(row, 0)));
        return RealInput::screenPoint(view()->viewport(), rect.center());
    }

    bool sheetShown() const
    {
        const QDialog* sheet = sync->syncOptions().sheet();
        return sheet && sheet->isVisible();
    }

    // Escape ends the sheet, and the window has the keyboard again.
    void escapeSheet(QWidget* window)
    {
        ASSERT_TRUE(RealInput::key(QStringLiteral("Escape")));
        ASSERT_TRUE(RealInput::waitFor([&] { return !sheetShown(); })) << "Escape left the sheet open";
        // Without a window manager nobody hands the keyboard back to the window.
        ASSERT_TRUE(RealInput::focusWindow(window));
    }

    void runTrial();

    ferlotest::AccessibilityTree reader_;
};

void FolderSyncButtonXvfbTest::runTrial()
{
    ASSERT_TRUE(reader_.start()) << reader_.errorString().toStdString();
    const auto office = watchedFolder(QStringLiteral("Office"));
    lists->tab().folders().insertFolder(office, -1);
    QWidget* window = pref->mainView()->window();
    window->setWindowTitle(QStringLiteral("Ferlo"));
    window->setGeometry(20, 20, 820, 520);
    window->show();
    ASSERT_TRUE(RealInput::focusWindow(window));
    ASSERT_TRUE(RealInput::waitFor([&] { return buttons().buttonForRow(1) && buttons().buttonForRow(1)->isVisible(); }));

    // 1. The reader finds a named button where each marker of a syncing folder is drawn.
    std::optional<AccessibleNode> tree = reader_.readOwnApplication();
    ASSERT_TRUE(tree) << reader_.errorString().toStdString();
    for (const auto& [row, name] : {std::pair{0, QStringLiteral("Inbox")}, std::pair{1, QStringLiteral("Desk")}}) {
        const QString spoken = ComVantorel_FerloFolderSyncButtons::accessibleNameFormat().arg(name);
        const AccessibleNode* node = tree->find([&](const AccessibleNode& candidate) { return candidate.name == spoken; });
        ASSERT_TRUE(node) << "no \"" << spoken.toStdString() << "\" for a screen reader";
        EXPECT_EQ(node->roleName.toStdString(), "push button");
        EXPECT_EQ(node->extents, RealInput::screenRect(buttons().buttonForRow(row)));
        EXPECT_TRUE(node->extents.contains(marker(row)));
        EXPECT_FALSE(node->description.isEmpty()) << "it tells where the rules are synced to";
    }
    EXPECT_FALSE(tree->find([](const AccessibleNode& node) { return node.name.endsWith(QLatin1String(": Office")); }))
        << "the office has no shared file";

    // 2. A click on the desk's marker selects the desk and opens its sheet.
    ASSERT_TRUE(RealInput::click(marker(1)));
    ASSERT_TRUE(RealInput::waitFor([&] { return sheetShown(); })) << "the click on the marker opened nothing";
    EXPECT_EQ(lists->tab().folders().currentFolder(), listed(desk));
    EXPECT_EQ(sync->syncOptions().title(), QStringLiteral("Desk"));
    escapeSheet(window);
    // A click where the office's marker would be only selects the office.
    ASSERT_TRUE(RealInput::click(marker(2)));
    ASSERT_TRUE(RealInput::waitFor([&] { return lists->tab().folders().currentFolder() == office; }));
    QApplication::processEvents();
    EXPECT_FALSE(sheetShown());

    // 3. Tab goes from the list to the inbox's button, read as focused; the
    // pointer rests on it for the picture; Space opens the inbox's sheet.
    ASSERT_TRUE(view()->hasFocus());
    ASSERT_TRUE(RealInput::key(QStringLiteral("Tab")));
    QAbstractButton* inboxButton = buttons().buttonForRow(0);
    ASSERT_TRUE(RealInput::waitFor([&] { return inboxButton->hasFocus(); }))
        << "Tab went to " << ferlotest::describe(QApplication::focusWidget()).toStdString();
    // The list's current row stays "focused" for AT-SPI too: the button is looked up by its name.
    tree = reader_.readOwnApplication();
    ASSERT_TRUE(tree) << reader_.errorString().toStdString();
    const QString inboxName = ComVantorel_FerloFolderSyncButtons::accessibleNameFormat().arg(QStringLiteral("Inbox"));
    const AccessibleNode* focused = tree->find([&](const AccessibleNode& node) { return node.name == inboxName; });
    ASSERT_TRUE(focused);
    EXPECT_TRUE(focused->focused) << "the reader is not told that the button has the keyboard";
    ASSERT_TRUE(RealInput::run(RealInput::moveTo(RealInput::globalCentre(inboxButton))));
    ASSERT_TRUE(RealInput::waitFor([&] { return inboxButton->underMouse(); }));
    ASSERT_TRUE(ferlotest::grabWindowToFile(window, shotPath(shots[0])));
    ASSERT_TRUE(RealInput::key(QStringLiteral("space")));
    ASSERT_TRUE(RealInput::waitFor([&] { return sheetShown(); })) << "Space on the button opened nothing";
    EXPECT_EQ(lists->tab().folders().currentFolder(), listed(inbox));
    EXPECT_EQ(sync->syncOptions().title(), QStringLiteral("Inbox"));
    escapeSheet(window);
    // The button on the selected row, the pointer elsewhere.
    ASSERT_TRUE(RealInput::run(RealInput::moveTo(RealInput::globalCentre(lists->tab().ruleView()))));
    ASSERT_TRUE(ferlotest::grabWindowToFile(window, shotPath(shots[1])));
    window->hide();
}

TEST_F(FolderSyncButtonXvfbTest, TheMarkerOfASyncingFolderIsANamedButtonForThePointerTheKeyboardAndScreenReaders)
{
    if (!qEnvironmentVariableIsSet(childVariable)) {
        ferlotest::AccessibilityTree::enableForChildren();
        QDir().mkpath(ferlotest::screensFolder() + QStringLiteral("/sync"));
        for (const QString& name : shots)
            QFile::remove(shotPath(name));
    }
    ferlotest::runWithRealInput(
        childVariable, [this] { runTrial(); },
        QStringLiteral("FolderSyncButtonXvfbTest.TheMarkerOfASyncingFolderIsANamedButtonForThePointerTheKeyboardAndScreenReaders"));
    if (!qEnvironmentVariableIsSet(childVariable) && !IsSkipped())
        for (const QString& name : shots)
            EXPECT_FALSE(QImage(shotPath(name)).isNull()) << name.toStdString();
}

} // namespace
