#include "tests/pane/shell/PaneFixture.h"
#include "tests/pane/shell/PaneAlerts.h"

#include "pane/editor/FileDropView.h"
#include "pane/editor/FolderPickerController.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;

// Pictures of the folder picker sheet and of the window under a dragged
// rules file, written to <build>/screens (rendered as a desktop would in the
// Xvfb run of this program).
using SheetScreensTest = PaneFixture;

TEST_F(SheetScreensTest, TheFolderPickerAndTheDropHighlight)
{
    startHelper();
    storeWatchedFolders({QStringLiteral("Inbox"), QStringLiteral("Desk"), QStringLiteral("Projects"),
                         QStringLiteral("Screenshots")});
    domain().setValue(Pref::lastRunVersionKey, ComVantorel_FerloCommon::ferloVersion());
    Pref& pref = makePref();
    pref.mainView()->resize(760, 560);
    pref.mainView()->show();
    pref.mainViewDidLoad();

    QMimeData rules;
    rules.setUrls({QUrl::fromLocalFile(path(QStringLiteral("Desk.ferlorules")))});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &rules, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pref.tabView(), &enter);
    ASSERT_TRUE(pref.fileDropView()->isDragging());
    savePaneScreen(pref.mainView(), QStringLiteral("drop-highlight"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(pref.tabView(), &leave);

    ASSERT_TRUE(pref.openFile(path(QStringLiteral("Desk.ferlorules"))));
    ASSERT_TRUE(pref.folderPickerController()->window()->isVisible());
    savePaneScreen(pref.folderPickerController()->window(), QStringLiteral("folder-picker"));
    pref.folderPickerController()->window()->reject();
}

} // namespace
} // namespace panetest
