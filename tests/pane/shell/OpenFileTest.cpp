/*
 * Follows a rules file from the moment the pane is handed it to the import into a watched folder.
 * The file comes in by a direct call, by a helper's signal on the bus or by a drop on the window,
 * and each way ends in the same folder picker. The picker preselects the folder named like the
 * file, and only its Done button with a row selected leads to the importer. That importer is
 * replaced by one that records "file -> folder" strings, so the tests can check target, number and
 * order of imports.
 */
#include "tests/pane/shell/PaneFixture.h"

#include "model/engine/Helper.h"
#include "pane/editor/FileDropView.h"
#include "pane/editor/FolderPickerController.h"
#include "pane/shell/PrefModule.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDialog>
#include <QDragEnterEvent>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace panetest {

// Counts the helper's file announcements as the pane's connection delivers
// them, so that a test knows the pane has seen one.
class AnnouncementProbe : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    // Counts without looking at the arguments, so announcements the pane ignores are counted too.
    void received(const QString&, const QVariantMap&) { ++count; }
};

namespace {

using Pref = ComVantorel_FerloPref;
using Announcements = ComVantorel_FerloHelper::Announcements;

// A pane with the watched folders "Inbox" and "Desk", loaded and shown, whose
// rules-file importer records what it is asked to import.
class OpenFileTest : public PaneFixture {
protected:
    void SetUp() override
    {
        // The base comes first, since it makes the home, the bus and the preference domain that
        // the next lines write to. Folders, version and helper are in place before the module is
        // made.
        PaneFixture::SetUp();
        storeWatchedFolders({QStringLiteral("Inbox"), QStringLiteral("Desk")});
        domain().setValue(Pref::lastRunVersionKey, ComVantorel_FerloCommon::ferloVersion());
        startHelper();
        module_ = std::make_unique<ComVantorel_FerloPrefModule>();
        Pref& pref = module_->pref();
        // Set before the pane loads. Returning true reports the import as done.
        pref.setRulesFileImporter([this](const QString& file, const ComVantorel_FerloFolder::Ptr& folder) {
            imported.append(QFileInfo(file).fileName() + QStringLiteral(" -> ") + folder->displayName());
            return true;
        });
        module_->mainView()->resize(600, 400);
        module_->mainView()->show();
        module_->mainViewDidLoad();
    }
    void TearDown() override
    {
        // The pane has to go before the base takes away the helper, the bus connection and the
        // folder registry beneath it.
        module_.reset();
        PaneFixture::TearDown();
    }

    Pref& pref() { return module_->pref(); }
    ComVantorel_FerloFolderPickerController* picker() { return pref().folderPickerController(); }
    // The controller stays after its run has ended, so its mere presence does not mean that the
    // picker is up.
    bool pickerShown() { return picker() && picker()->isRunning() && picker()->window()->isVisible(); }
    QString selectedFolderName()
    {
        // A row of -1 means no selection and gives an empty name. Call this only while the picker
        // is shown: the controller is null before the first file, and its folder list is empty
        // after a run.
        const int row = picker()->selectedRow();
        return row < 0 ? QString() : picker()->folderList()[row]->displayName();
    }
    QString currentFolderName() { return pref().folderList().currentFolder()->displayName(); }

    // Owns the pane under test; the base's pref_ stays empty here.
    std::unique_ptr<ComVantorel_FerloPrefModule> module_;
    QStringList imported;
};

TEST_F(OpenFileTest, ARulesFileAsksForTheFolderNamedLikeItAndImportsIntoTheChosenOne)
{
    // Tried before any rules file, while a null picker() still proves that none was made.
    EXPECT_FALSE(module_->openFile(path(QStringLiteral("notes.txt"))));
    EXPECT_FALSE(picker());

    // Starts on another tab and with the first folder current, so the checks below show that
    // opening the file brought the Folders tab forward.
    pref().selectTabWithIdentifier(Pref::trashTabIdentifier);
    pref().folderList().selectFolderWithIdentifier(pref().folderList().folders()[0]->identifier());
    ASSERT_TRUE(module_->openFile(path(QStringLiteral("Desk.FerloRules"))));
    EXPECT_EQ(pref().currentTabIdentifier(), Pref::foldersTabIdentifier);
    ASSERT_TRUE(pickerShown());
    EXPECT_EQ(picker()->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(picker()->window()->parentWidget(), pref().tabView()->window());
    EXPECT_EQ(selectedFolderName(), QStringLiteral("Desk"));
    // Preselecting a folder is not enough; nothing is imported before Done.
    EXPECT_TRUE(imported.isEmpty());

    picker()->doneButton()->click();
    EXPECT_EQ(imported, QStringList{QStringLiteral("Desk.FerloRules -> Desk")});
    // The folder imported into also becomes the current one in the pane's list.
    EXPECT_EQ(currentFolderName(), QStringLiteral("Desk"));
    EXPECT_FALSE(picker()->isRunning());
    EXPECT_TRUE(picker()->folderList().isEmpty());
}

TEST_F(OpenFileTest, CancellingOrNoMatchingFolderImportsNothing)
{
    ASSERT_TRUE(pref().openFile(path(QStringLiteral("Inbox.ferlorules"))));
    ASSERT_TRUE(pickerShown());
    EXPECT_EQ(selectedFolderName(), QStringLiteral("Inbox"));
    // reject() is also what the Escape key triggers in a QDialog.
    picker()->window()->reject();
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_FALSE(picker()->isRunning());

    // Only the last extension goes: "Desk.old" names no folder.
    ASSERT_TRUE(pref().openFile(path(QStringLiteral("Desk.old.ferlorules"))));
    ASSERT_TRUE(pickerShown());
    EXPECT_EQ(picker()->selectedRow(), -1);
    // Done without a selected row ends the picker like a cancel.
    picker()->doneButton()->click();
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_FALSE(picker()->isRunning());
}

TEST_F(OpenFileTest, AFileOpenedWhileThePickerIsUpIsAskedAboutAfterIt)
{
    ASSERT_TRUE(pref().openFile(path(QStringLiteral("Inbox.ferlorules"))));
    // Accepted at once although the picker is busy. The file waits, and the picker stays on
    // "Inbox".
    ASSERT_TRUE(pref().openFile(path(QStringLiteral("Desk.ferlorules"))));
    EXPECT_EQ(selectedFolderName(), QStringLiteral("Inbox"));
    picker()->doneButton()->click();
    // No events are processed in between: the click that ends the first run has already started
    // the second.
    ASSERT_TRUE(pickerShown());
    EXPECT_EQ(selectedFolderName(), QStringLiteral("Desk"));
    picker()->doneButton()->click();
    EXPECT_EQ(imported, (QStringList{QStringLiteral("Inbox.ferlorules -> Inbox"),
                                     QStringLiteral("Desk.ferlorules -> Desk")}));
}

TEST_F(OpenFileTest, TheHelpersAnnouncementWaitsUntilThePaneIsShown)
{
    AnnouncementProbe probe;
    // An empty service name takes the signal from any sender. The probe listens on the connection
    // the pane uses.
    ComVantorel_FerloCommon::busConnection().connect(QString(), ComVantorel_FerloCommon::helperObjectPath,
                                                     Announcements::interface, Announcements::openFileNotification,
                                                     &probe, SLOT(received(QString, QVariantMap)));
    // A connection of its own, so the signals really travel over the bus.
    QDBusConnection helper = bus_.connect();
    const auto announce = [&](const QString& object, const QString& file) {
        QDBusMessage signal = QDBusMessage::createSignal(ComVantorel_FerloCommon::helperObjectPath,
                                                         Announcements::interface, Announcements::openFileNotification);
        signal << object << QVariantMap{{Announcements::fileKey, file}};
        ASSERT_TRUE(helper.send(signal));
    };
    // Of the three announcements only the last may count: the first names another object and the
    // second has a relative path.
    announce(QStringLiteral("com.vantorel.Somebody"), path(QStringLiteral("Desk.ferlorules")));
    announce(Announcements::object, QStringLiteral("relative/Desk.ferlorules"));
    announce(Announcements::object, path(QStringLiteral("Inbox.ferlorules")));
    // Waits for all three, since "no picker" would otherwise hold simply because nothing had
    // arrived yet.
    ASSERT_TRUE(processUntil([&] { return probe.count == 3; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(pickerShown());

    // The view has been visible since SetUp(), so it is this call, not visibility, that lets the
    // held file through.
    pref().didSelect();
    ASSERT_TRUE(pickerShown());
    EXPECT_EQ(selectedFolderName(), QStringLiteral("Inbox"));
    picker()->doneButton()->click();
    // A single entry shows that the two ignored announcements were not queued behind the good one.
    EXPECT_EQ(imported, QStringList{QStringLiteral("Inbox.ferlorules -> Inbox")});
}

TEST_F(OpenFileTest, ARulesFileDroppedOnTheWindowGoesTheSameWay)
{
    ComVantorel_FerloFileDropView* drop = pref().fileDropView();
    ASSERT_TRUE(drop);
    QWidget* view = pref().tabView();
    EXPECT_EQ(drop->parentWidget(), view);
    EXPECT_EQ(drop->geometry(), view->rect());
    // The drop view covers the tab view but lets mouse events pass, so the drag events below are
    // sent to the tab view itself.
    EXPECT_TRUE(drop->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The order is left, top, right, bottom: 3 at the top and 5 on the other sides.
    EXPECT_EQ(drop->dragBoxInsets(), QMarginsF(5, 3, 5, 5));

    // The events only point to the mime data, so it has to outlive them.
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(path(QStringLiteral("notes.txt")))});
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(drop->isDragging());

    QMimeData rules;
    // One rules file among the dropped files is enough, whatever the case of its extension;
    // "notes.txt" is passed over.
    rules.setUrls({QUrl::fromLocalFile(path(QStringLiteral("Desk.FERLORULES"))),
                   QUrl::fromLocalFile(path(QStringLiteral("notes.txt")))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &rules, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The drag offers copy and move, and the pane settles on copy, so the source keeps its file.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(drop->isDragging());

    QDropEvent dropped(QPointF(50, 50), Qt::CopyAction | Qt::MoveAction, &rules, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &dropped);
    EXPECT_FALSE(drop->isDragging());
    ASSERT_TRUE(pickerShown());
    EXPECT_EQ(selectedFolderName(), QStringLiteral("Desk"));
    picker()->doneButton()->click();
    EXPECT_EQ(imported, QStringList{QStringLiteral("Desk.FERLORULES -> Desk")});
}

} // namespace
} // namespace panetest

#include "OpenFileTest.moc"
