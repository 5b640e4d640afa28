/*
 * Runs the folder picker as a sheet over a real parent window and checks which folder its handler
 * receives. Each run() hands the picker the fixture's folders and an identifier to preselect; the
 * sheet then ends by the Done button, a double click or a rejection, and `chosen` holds what was
 * handed over. An ended picker has an empty list and can be run again.
 */
#include "pane/editor/FolderPickerController.h"

#include "model/files/Registration.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using Picker = ComVantorel_FerloFolderPickerController;

// Watched folders in a temporary folder, a parent window for the sheet, and
// a handler that records the folder chosen.
class FolderPickerControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ferloRegisterFileModelClasses();
        // Two of the folders are called "Desk", so a name alone cannot tell them apart. Index 2 is
        // the one inside "old".
        for (const QString& relative : {QStringLiteral("Inbox"), QStringLiteral("Desk"), QStringLiteral("old/Desk")}) {
            QDir().mkpath(root.filePath(relative));
            folders.append(ComVantorel_FerloFolder::folderWithPath(root.filePath(relative)));
        }
        parent.resize(400, 300);
        parent.show();
    }
    // The registry is reached through a static call and so is not tied to one fixture; clearing it
    // keeps a test's folders out of the next one.
    void TearDown() override { ComVantorel_FerloFolder::clearRegistry(); }

    // Preselects the folder of that identifier.
    void run(const QString& initialIdentifier)
    {
        picker.runForWindow(&parent, folders, initialIdentifier, [this](Picker& sender, const Picker::FolderPtr& folder) {
            EXPECT_EQ(&sender, &picker);
            chosen.append(folder);
        });
    }
    // Sends the press, release, double click and release that Qt delivers for a real double click.
    // They go to the viewport, which is where an item view receives its mouse events and whose
    // coordinates visualRect() uses.
    void doubleClickRow(int row)
    {
        QListView* table = picker.folderTable();
        const QPoint point = table->visualRect(table->model()->index(row, 0)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            // The last button argument is the state after the event, so a release reports no
            // button held.
            QMouseEvent event(type, point, table->viewport()->mapToGlobal(point), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(table->viewport(), &event);
        }
    }

    // Members are destroyed from the last to the first: the picker goes before `parent`, the
    // parent of its window, and the temporary folder goes last.
    QTemporaryDir root;
    QList<Picker::FolderPtr> folders;
    QWidget parent;
    Picker picker;
    QList<Picker::FolderPtr> chosen;
};

TEST_F(FolderPickerControllerTest, TheFolderOfTheIdentifierIsPreselectedAndDoneHandsItOver)
{
    run(folders[2]->identifier());
    ASSERT_TRUE(picker.window()->isVisible());
    EXPECT_EQ(picker.window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(picker.window()->parentWidget(), &parent);
    EXPECT_EQ(picker.folderTable()->model()->rowCount(), 3);
    EXPECT_EQ(picker.folderTable()->model()->index(2, 0).data().toString(), QStringLiteral("Desk"));
    EXPECT_EQ(picker.selectedRow(), 2); // the second "Desk", not the first of that name
    EXPECT_EQ(picker.folderList().size(), 3);

    picker.doneButton()->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first(), folders[2]);
    EXPECT_FALSE(picker.window()->isVisible());
    EXPECT_TRUE(picker.folderList().isEmpty());
    EXPECT_EQ(picker.folderTable()->model()->rowCount(), 0);
}

TEST_F(FolderPickerControllerTest, AnUnknownIdentifierSelectsNothingAndDoneThenCallsNothing)
{
    run(QStringLiteral("Elsewhere"));
    EXPECT_EQ(picker.selectedRow(), -1);
    // With no row selected, Done still ends the sheet and empties the list, but the handler is not
    // called.
    picker.doneButton()->click();
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_FALSE(picker.isRunning());
    EXPECT_TRUE(picker.folderList().isEmpty());

    // Cancel calls nothing either, even with a folder selected.
    run(folders[0]->identifier());
    EXPECT_EQ(picker.selectedRow(), 0);
    picker.window()->reject();
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(picker.folderList().isEmpty());
}

TEST_F(FolderPickerControllerTest, DoubleClickingARowEndsTheSheetAsTheDoneButtonDoes)
{
    // Nothing is preselected, so the folder handed over can come only from the double click.
    run(QString());
    EXPECT_EQ(picker.selectedRow(), -1);
    doubleClickRow(2);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first(), folders[2]);
    EXPECT_FALSE(picker.isRunning());

    // The picker runs again with a fresh list and selection.
    folders.removeLast();
    // One folder fewer than in the first run: a list left over from that run would show three rows
    // instead of two.
    run(folders[0]->identifier());
    EXPECT_EQ(picker.folderTable()->model()->rowCount(), 2);
    EXPECT_EQ(picker.selectedRow(), 0);
    picker.doneButton()->click();
    EXPECT_EQ(chosen.last(), folders[0]);
}

TEST_F(FolderPickerControllerTest, MessageAndDoneButtonTextAreTheControlsTexts)
{
    // Set before any run, so the texts must reach the controls without a sheet being open, and
    // setting them must not show the window.
    picker.setMessage(QStringLiteral("Where do the rules of \u201cDesk\u201d go?"));
    picker.setDoneButtonText(QStringLiteral("Import"));
    EXPECT_EQ(picker.message(), QStringLiteral("Where do the rules of \u201cDesk\u201d go?"));
    EXPECT_EQ(picker.doneButtonText(), QStringLiteral("Import"));
    EXPECT_EQ(picker.doneButton()->text(), QStringLiteral("Import"));
    EXPECT_FALSE(picker.window()->isVisible());
}

} // namespace
