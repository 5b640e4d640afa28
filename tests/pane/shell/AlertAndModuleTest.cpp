/*
 * Checks the alert helper against the real QMessageBox it puts on screen: the code it answers, how
 * it shows text, and how it blocks. Each test starts an alert, finds the box through openAlert and
 * clicks a button. With a window the call returns while the box is still open, so the click comes
 * afterwards; without one the call blocks, so the click has to be queued beforehand.
 */
#include "tests/pane/shell/PaneFixture.h"

#include "pane/shell/AlertHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace panetest {
namespace {

// Hidden boxes are skipped, so one that is dismissed but not yet deleted doesn't count; null means
// no alert is showing.
QMessageBox* openAlert()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

using AlertAndModuleTest = PaneFixture;

TEST_F(AlertAndModuleTest, ASheetAlertAnswersTheCodeOfTheClickedButtonAndShowsTextAsItStands)
{
    QWidget window;
    window.show();
    for (int button = 0; button < 3; ++button) {
        int result = 0;
        ComVantorel_FerloAlertHelper::runAlertWithCompletion(QStringLiteral("Title"), QStringLiteral("One"),
                                                             QStringLiteral("Two"), QStringLiteral("Three"), &window,
                                                             QStringLiteral("100% %@ %1"), [&](int code) { result = code; });
        QMessageBox* box = openAlert();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->informativeText(), QStringLiteral("100% %@ %1"));
        ASSERT_EQ(box->buttons().size(), 3);
        const QStringList titles{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
        // Matching by text keeps the check independent of the order in which buttons() lists them.
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == titles[button])
                candidate->click();
        QCoreApplication::processEvents();
        // Codes count up from the first button: clicking "Three" (button 2) must answer
        // firstButtonReturn + 2.
        EXPECT_EQ(result, ComVantorel_FerloAlertHelper::firstButtonReturn + button);
    }
}

TEST_F(AlertAndModuleTest, MarkupInTheTextIsShownAsItStandsWithTheProgramIcon)
{
    QWidget window;
    window.show();
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(QStringLiteral("Title"), QStringLiteral("OK"), QString(),
                                                         QString(), &window, QStringLiteral("<b>Inbox</b> & co"));
    QMessageBox* box = openAlert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // This is Qt's internal object name for the label, so the lookup gives null if Qt renames it.
    const auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(informative);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_EQ(informative->text(), QStringLiteral("<b>Inbox</b> & co"));
    EXPECT_FALSE(box->iconPixmap().isNull());
    box->buttons().first()->click();
    QCoreApplication::processEvents();
}

TEST_F(AlertAndModuleTest, AnAlertWithoutWindowOrCompletionRunsModallyAndEndsQuietly)
{
    bool sawModal = false;
    // Fires inside the alert's own event loop; without its click the call below would not return.
    QTimer::singleShot(0, [&sawModal] {
        QMessageBox* box = openAlert();
        sawModal = box && QApplication::activeModalWidget() == box && box->windowModality() == Qt::ApplicationModal;
        if (box)
            box->buttons().first()->click();
    });
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(QStringLiteral("Alone"), QString(), QString(), QString(),
                                                         nullptr, QStringLiteral("No one listens."));
    EXPECT_TRUE(sawModal);
    EXPECT_FALSE(openAlert());
}

} // namespace
} // namespace panetest
