// The sync button of a folder row, in the whole settings window (offscreen):
// the marker of a folder whose rules live in a shared file is a button that
// a click, or the keyboard, opens the sync sheet with, for its own row; the
// marker of a folder without a shared file is only a picture.

#include "tests/pane/lists/RuleSyncFixture.h"

#include "pane/lists/FolderListDelegate.h"
#include "pane/lists/FolderListModel.h"
#include "pane/lists/FolderSyncButtons.h"
#include "tests/support/widgets/FocusChain.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QListView>
#include <QTest>

namespace {

class FolderSyncButtonTest : public RuleSync {
protected:
    void SetUp() override
    {
        RuleSync::SetUp();
        // A third folder, without a shared file, whose rules could not be read: its marker is an error marker.
        office = watchedFolder(QStringLiteral("Office"));
        lists->tab().folders().insertFolder(office, -1);
        // Its blank rules are saved first: rules that could not be read are never written.
        pref->syncSettings();
        Set::ruleSetForFolder(office)->setReadError(platform::Error{QStringLiteral("Ferlo"), 902, QStringLiteral("Unreadable")});
        lists->tab().folders().invalidateAllFolders();
        window = pref->mainView()->window();
        window->resize(820, 520);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return QApplication::activeWindow() == window; }));
        settle();
        ASSERT_EQ(rowName(2), QStringLiteral("Office"));
    }

    QListView* view() const { return lists->tab().folderView(); }
    QString rowName(int row) const { return view()->model()->index(row, 0).data().toString(); }

    // Where the marker of `row` is drawn, in the window.
    QPoint markerInWindow(int row) const
    {
        const QRect marker =
            ComVantorel_FerloFolderListDelegate::statusMarkerRect(view()->visualRect(view()->model()->index(row, 0)));
        return view()->viewport()->mapTo(window, marker.center());
    }

    // A click of the left button at `inWindow`, on whatever is there.
    void clickAt(const QPoint& inWindow)
    {
        QWidget* target = window->childAt(inWindow);
        ASSERT_TRUE(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, inWindow));
        settle();
    }

    bool sheetShown() const
    {
        const QDialog* sheet = sync->syncOptions().sheet();
        return sheet && sheet->isVisible();
    }

    void closeSheet()
    {
        sync->syncOptions().sheet()->reject();
        settle();
    }

    ComVantorel_FerloFolder::Ptr office;
    QWidget* window = nullptr;
};

TEST_F(FolderSyncButtonTest, AClickOnTheMarkerOfARowThatSyncsSelectsItAndOpensItsSheet)
{
    ASSERT_EQ(lists->tab().folders().currentFolder(), listed(office));
    for (const int row : {1, 0}) {
        clickAt(markerInWindow(row));
        ASSERT_TRUE(sheetShown()) << "row " << row;
        EXPECT_EQ(lists->tab().folders().selectedRow(), row);
        EXPECT_EQ(sync->syncOptions().title(), rowName(row));
        EXPECT_EQ(sync->syncOptions().path(), shared);
        closeSheet();
    }

    // The error marker of a folder without a shared file is no button; the
    // rest of a row is none either: both only select the row.
    clickAt(markerInWindow(2));
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(lists->tab().folders().currentFolder(), listed(office));
    clickAt(view()->viewport()->mapTo(window, view()->visualRect(view()->model()->index(1, 0)).center()));
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(lists->tab().folders().currentFolder(), listed(desk));

    // A folder that stops syncing loses its button; one that starts gains it.
    Set::ruleSetForFolder(office)->setReadError(std::nullopt);
    sync->applySyncChoice(desk, QString(), false);
    sync->applySyncChoice(office, shared, false);
    settle();
    settle();
    clickAt(markerInWindow(1));
    EXPECT_FALSE(sheetShown()) << "the desk no longer syncs";
    clickAt(markerInWindow(2));
    ASSERT_TRUE(sheetShown()) << "the office syncs now";
    EXPECT_EQ(sync->syncOptions().title(), QStringLiteral("Office"));
    closeSheet();
}

TEST_F(FolderSyncButtonTest, TabGoesFromTheListToEachSyncButtonAndSpaceOpensTheSheetOfItsRow)
{
    view()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(view()->hasFocus());
    ferlotest::pressKey(Qt::Key_Tab);
    QWidget* first = QApplication::focusWidget();
    EXPECT_EQ(ferlotest::accessibleName(first), QStringLiteral("Sync Options: Inbox"));
    ferlotest::pressKey(Qt::Key_Tab);
    QWidget* second = QApplication::focusWidget();
    ASSERT_EQ(ferlotest::accessibleName(second), QStringLiteral("Sync Options: Desk"));
    EXPECT_EQ(second->toolTip(), view()->model()->index(1, 0).data(ComVantorel_FerloFolderListModel::markerToolTipRole));
    ComVantorel_FerloFolderSyncButtons* buttons = lists->tab().folderSyncButtons();
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->buttonForRow(1), second);
    EXPECT_EQ(buttons->buttonForRow(2), nullptr) << "the office has no shared file";

    ferlotest::pressKey(Qt::Key_Space);
    settle();
    ASSERT_TRUE(sheetShown());
    EXPECT_EQ(lists->tab().folders().currentFolder(), listed(desk));
    EXPECT_EQ(sync->syncOptions().title(), QStringLiteral("Desk"));
    closeSheet();

    // Every control of the tab, the sync buttons with them, is reached and named.
    ferlotest::expectEveryControlReachableAndNamed(window, QStringLiteral("folders tab with sync buttons"));
}

// The button stands over the row, not in the way of drags: a drag that
// reaches it goes on to the row beneath, so rules dropped there land in the
// row's folder, as anywhere else on the row; afterwards it is a button again.
TEST_F(FolderSyncButtonTest, ADragOverTheButtonGoesThroughToItsRow)
{
    lists->tab().rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Scans"), QStringLiteral("s")), office);
    Set::ruleSetForFolder(office)->setReadError(std::nullopt);
    lists->tab().folders().setCurrentFolder(listed(office));
    const std::unique_ptr<QMimeData> mime(lists->tab().ruleDrops().mimeDataForRows({0}));
    ASSERT_TRUE(mime);
    QAbstractButton* button = lists->tab().folderSyncButtons()->buttonForRow(1);
    ASSERT_TRUE(button);
    const QPoint inWindow = markerInWindow(1);
    ASSERT_EQ(window->childAt(inWindow), button);
    const auto actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(button->mapFrom(window, inWindow), actions, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(button, &enter);
    QWidget* viewport = view()->viewport();
    ASSERT_EQ(window->childAt(inWindow), viewport) << "the next move of the drag does not find the row";

    const QPoint onRow = viewport->mapFrom(window, inWindow);
    QDragEnterEvent enterRow(onRow, actions, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enterRow);
    QDragMoveEvent move(onRow, actions, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(onRow), actions, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    settle();
    EXPECT_TRUE(names(desk).contains(QStringLiteral("Scans")));
    EXPECT_EQ(window->childAt(inWindow), button) << "after the drop";
    EXPECT_FALSE(sheetShown());
}

} // namespace
