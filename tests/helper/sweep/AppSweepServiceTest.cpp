/*
 * Drives the sweep service over a private bus, sending the messages a worker sends. An uninstall
 * request opens a tab, the tab's buttons start the job, and a reinstall request first asks a
 * question and then puts the files back. Alerts and questions go to handlers that only record
 * them, and a counter tells when jobs have ended. The service lives in the test's own thread, so
 * each wait has to process events.
 */
#include "FakeSystemd.h"
#include "SweepFixture.h"

#include "../../support/PrivateBus.h"
#include "helper/sweep/FerloAppSweepService.h"
#include "helper/sweep/FerloSweeperWindowController.h"
#include "helper/tabbar/FerloTabView.h"

#include "platform/files/Trash.h"
#include "tests/support/TrashList.h"

#include <QApplication>
#include <QDBusMessage>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace {

using sweeptest::FixtureHome;
using sweeptest::processEventsUntil;
using Interface = ComVantorel_FerloSweeper;

// The server on a private bus, reached as the worker reaches it.
class AppSweepServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        // The object is registered before the name is claimed, so a call that finds the name also
        // finds the object.
        ASSERT_TRUE(service.registerObject());
        ASSERT_TRUE(serviceConnection.registerService(Interface::serviceName));
        service.setAlertHandler([this](const QString& title, const QString&) { alerts.append(title); });
        // Stands in for a modal box that would hold up the test. The answer is read when the
        // question comes, so a test can change it between two requests.
        service.setReinstallQuestion([this](const QString& application) {
            questions.append(application);
            return answerReinstall;
        });
        QObject::connect(&service, &FerloAppSweepService::jobFinished, [this](bool) { ++jobsFinished; });
    }

    void send(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(Interface::serviceName, Interface::objectPath, Interface::interfaceName, method);
        message.setArguments(arguments);
        // The bus must not launch some installed program for this name; the service in this test
        // is the one to answer.
        message.setAutoStartService(false);
        // send() does not wait for a reply. A blocking call would hold the very thread in which
        // the service has to handle it.
        ASSERT_TRUE(workerConnection.send(message));
    }

    void sendUninstall(const QList<FerloAppSweepEntryPtr>& entries, const QString& directory = QString())
    {
        Interface::UninstallRequest request;
        request.entries = entries;
        request.file = QStringLiteral("/opt/Writer.AppImage");
        request.displayName = QStringLiteral("Writer");
        // An empty directory stands for the fixture's destination; the Trash test passes folders
        // of its own.
        request.directory = directory.isEmpty() ? fixture.destination : directory;
        // Not the user of the fixture, yet the tests expect the files to move: the locations given
        // to the service decide where it works, not this name.
        request.user = QStringLiteral("someone-else-entirely");
        send(Interface::uninstallMethod, Interface::uninstallArguments(request));
    }

    // Gives the newest tab, or null when none opened in time. The window controller is itself null
    // while there is no tab, so it is checked first.
    FerloSweeperController* waitForTab()
    {
        const bool shown = processEventsUntil([this] {
            return service.sweeperWindowController() &&
                   !service.sweeperWindowController()->sweeperControllers().isEmpty();
        });
        return shown ? service.sweeperWindowController()->sweeperControllers().constLast() : nullptr;
    }

    FixtureHome fixture;
    ferlotest::PrivateBus bus;
    sweeptest::FakeSystemd systemd{bus.connect()};
    QDBusConnection serviceConnection = bus.connect();
    QDBusConnection workerConnection = bus.connect();
    // Built from the connection and the fixture, so it has to stay declared below both; being
    // later, it is also destroyed before them.
    FerloAppSweepService service{serviceConnection, fixture.locations()};
    QStringList alerts;
    QStringList questions;
    bool answerReinstall = true;
    int jobsFinished = 0;
};

TEST_F(AppSweepServiceTest, ARequestBecomesATabAndTheAnswerMovesTheFilesAndBack)
{
    const QString settings = fixture.write(QStringLiteral(".config/writer/settings.conf"), "settings");
    const QString cache = fixture.write(QStringLiteral(".cache/writer/index"), "index");
    sendUninstall({FixtureHome::entry(settings), FixtureHome::entry(cache)});
    FerloSweeperController* tab = waitForTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->titleText(), QStringLiteral("Ferlo found files related to Writer."));
    // Takes the second entry, the cache file, out of the choice, so only the settings file is
    // moved and the cache must still be readable in its place.
    tab->toggleFileAtRow(1);
    tab->throwAwayButton()->click();
    ASSERT_TRUE(processEventsUntil([this] { return jobsFinished == 1; }));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(settings));
    EXPECT_EQ(FixtureHome::read(fixture.destination + settings), "settings");
    EXPECT_EQ(FixtureHome::read(cache), "index");
    // The window went with its last tab; a later request opens a new one.
    processEventsUntil([this] { return !service.sweeperWindowController(); });
    EXPECT_EQ(service.sweeperWindowController(), nullptr);

    answerReinstall = false;
    send(Interface::reinstallMethod, {fixture.destination, QStringLiteral("/opt/Writer.AppImage")});
    ASSERT_TRUE(processEventsUntil([this] { return questions.size() == 1; }));
    // After a refusal no job runs, so the count stays at 1 and the files stay swept; the same
    // request can then be sent again below.
    EXPECT_EQ(jobsFinished, 1);
    EXPECT_FALSE(QFileInfo::exists(settings));

    answerReinstall = true;
    send(Interface::reinstallMethod, {fixture.destination, QStringLiteral("/opt/Writer.AppImage")});
    ASSERT_TRUE(processEventsUntil([this] { return jobsFinished == 2; }));
    EXPECT_EQ(FixtureHome::read(settings), "settings");
    EXPECT_FALSE(QFileInfo::exists(fixture.destination));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(AppSweepServiceTest, KeepingEverythingRemovesTheEmptyFolderWithoutAlert)
{
    const QString settings = fixture.write(QStringLiteral(".config/writer/settings.conf"));
    sendUninstall({FixtureHome::entry(settings)});
    FerloSweeperController* tab = waitForTab();
    ASSERT_NE(tab, nullptr);
    tab->keepAllButton()->click();
    // Keeping all the files also ends in a finished job, which is what removes the unused folder.
    ASSERT_TRUE(processEventsUntil([this] { return jobsFinished == 1; }));
    EXPECT_TRUE(QFileInfo::exists(settings));
    EXPECT_FALSE(QFileInfo::exists(fixture.destination));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(AppSweepServiceTest, AnEmptiedSweepFolderLeavesTheTrashAsAWholeItem)
{
    // The sweep folders as the worker makes them: Trash items with their
    // info files, beside an item another program trashed.
    const platform::Trash trash;
    const auto homeTrash = trash.homeTrash(true, nullptr);
    ASSERT_TRUE(homeTrash);
    const QString kept = trash.makeDirectory(*homeTrash, QStringLiteral("Painter Support Files"), nullptr);
    const QString swept = trash.makeDirectory(*homeTrash, QStringLiteral("Sketcher Support Files"), nullptr);
    ASSERT_FALSE(kept.isEmpty());
    ASSERT_FALSE(swept.isEmpty());
    const std::optional<QStringList> before = ferlotest::trashList();
    // Without a listing the checks below have nothing to compare, so the test ends here.
    if (!before)
        return;
    EXPECT_EQ(before->size(), 2);
    const QString other = fixture.write(QStringLiteral("notes.txt"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("trash-put"), {other}), 0);
    // Two sweep folders and the foreign item make three. A listing that fails now counts as empty,
    // so the comparison fails without reading a missing value.
    EXPECT_EQ(ferlotest::trashList().value_or(QStringList()).size(), 3);

    // "Keep All": the emptied folder goes, info file and all.
    const QString settings = fixture.write(QStringLiteral(".config/painter.conf"));
    sendUninstall({FixtureHome::entry(settings)}, kept);
    FerloSweeperController* tab = waitForTab();
    ASSERT_NE(tab, nullptr);
    tab->keepAllButton()->click();
    ASSERT_TRUE(processEventsUntil([this] { return jobsFinished == 1; }));
    EXPECT_TRUE(QFileInfo::exists(settings));
    EXPECT_FALSE(QFileInfo::exists(kept));
    // An item in the Trash is a file plus an info file of the same name. If the info file stayed,
    // the Trash would still list an item that is gone.
    EXPECT_FALSE(QFileInfo::exists(homeTrash->infoFilePath(QFileInfo(kept).fileName())));

    // Thrown away and put back: the folder goes the same way.
    const QString sketcher = fixture.write(QStringLiteral(".config/sketcher/sketcher.conf"));
    sendUninstall({FixtureHome::entry(sketcher)}, swept);
    tab = waitForTab();
    ASSERT_NE(tab, nullptr);
    tab->throwAwayButton()->click();
    ASSERT_TRUE(processEventsUntil([this] { return jobsFinished == 2; }));
    send(Interface::reinstallMethod, {swept, QStringLiteral("/opt/Sketcher.AppImage")});
    ASSERT_TRUE(processEventsUntil([this] { return jobsFinished == 3; }));
    EXPECT_TRUE(QFileInfo::exists(sketcher));
    EXPECT_FALSE(QFileInfo::exists(swept));
    const QStringList after = ferlotest::trashList().value_or(QStringList());
    // Of the three items both sweep folders are gone, which leaves the foreign one, checked by its
    // original path on the next line.
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(ferlotest::trashListedPath(after.first()), other);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(AppSweepServiceTest, TheReinstallQuestionNamesTheApplicationAsItsEntryDoesWithItsIcon)
{
    // The entry's Name differs from its file name, so the text checked below shows which of the
    // two the question uses.
    const QString application = fixture.write(QStringLiteral(".local/share/applications/org.acme.Writer.desktop"),
                                              "[Desktop Entry]\nType=Application\nName=Writer\nExec=acme-writer\n"
                                              "Icon=org.acme.Writer\n");
    QImage red(48, 48, QImage::Format_ARGB32);
    // One solid colour survives scaling, so a single pixel is enough to recognise the icon.
    red.fill(Qt::red);
    // Follows the icon theme layout, where the entry's Icon value is the file name without its
    // extension.
    const QString icon = fixture.home + QStringLiteral("/.local/share/icons/hicolor/48x48/apps/org.acme.Writer.png");
    QDir().mkpath(QFileInfo(icon).path());
    ASSERT_TRUE(red.save(icon));
    const QString settings = fixture.write(QStringLiteral(".config/writer/settings.conf"));
    sendUninstall({FixtureHome::entry(settings)});
    FerloSweeperController* tab = waitForTab();
    ASSERT_NE(tab, nullptr);
    tab->throwAwayButton()->click();
    ASSERT_TRUE(processEventsUntil([this] { return jobsFinished == 1; }));

    // The question as the user meets it, answered "Leave in Trash".
    service.setReinstallQuestion(&FerloAppSweepService::askReinstallQuestion);
    QString text;
    QColor iconColour;
    QTimer answerer;
    // The real question is modal and runs its own event loop inside the wait below, so the test
    // cannot go on until it is answered. The timer still fires in that loop and presses the button
    // from there.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer may fire before the box is open or after it has closed; such a tick does
        // nothing.
        if (!box)
            return;
        // Text and icon are read before the click, because the click ends the box.
        text = box->text();
        iconColour = box->iconPixmap().toImage().pixelColor(box->iconPixmap().rect().center());
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Leave in Trash"))
                button->click();
    });
    answerer.start(20);
    send(Interface::reinstallMethod, {fixture.destination, application});
    // Both conditions are needed: the text alone is set while the box is still open, and a missing
    // box alone also holds before the question appears.
    ASSERT_TRUE(processEventsUntil([&] { return !text.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(text.toStdString(), "Writer has been re-installed.");
    EXPECT_EQ(iconColour.name().toStdString(), "#ff0000");
    EXPECT_FALSE(QFileInfo::exists(settings));
}

TEST_F(AppSweepServiceTest, AFailedPutBackEndsInOneAlertAndNothingIsAskedForAnEmptyFolder)
{
    const QString first = fixture.write(QStringLiteral(".config/writer/a"), "a");
    const QString second = fixture.write(QStringLiteral(".config/writer/b"), "b");
    sendUninstall({FixtureHome::entry(first), FixtureHome::entry(second)});
    FerloSweeperController* tab = waitForTab();
    ASSERT_NE(tab, nullptr);
    tab->throwAwayButton()->click();
    ASSERT_TRUE(processEventsUntil([this] { return jobsFinished == 1; }));
    // Both original places are taken again, so both items fail to go back; the single alert
    // expected below shows that failures are gathered for each job and not for each file.
    fixture.write(first, "new a");
    fixture.write(second, "new b");

    send(Interface::reinstallMethod, {fixture.destination, QStringLiteral("/opt/Writer.AppImage")});
    ASSERT_TRUE(processEventsUntil([this] { return jobsFinished == 2; }));
    EXPECT_EQ(alerts, QStringList({"Could not reinstall files"}));
    // The file that appeared in the meantime is not overwritten by the swept one.
    EXPECT_EQ(FixtureHome::read(first), "new a");

    const QString empty = fixture.home + QStringLiteral("/.local/share/Trash/files/Empty Support Files");
    QDir().mkpath(empty);
    send(Interface::reinstallMethod, {empty, QStringLiteral("/opt/Writer.AppImage")});
    // Neither the folder without swept items nor the relative path may lead to a question or a
    // job.
    send(Interface::reinstallMethod, {QStringLiteral("relative/folder"), QStringLiteral("/opt/Writer.AppImage")});
    // A call after them shows when both were handled.
    send(Interface::reinstallMethod, {fixture.destination, QStringLiteral("/opt/Writer.AppImage")});
    ASSERT_TRUE(processEventsUntil([this] { return jobsFinished == 3; }));
    // One question for the put-back that failed and one for the last call; the two requests
    // between them add none.
    EXPECT_EQ(questions.size(), 2);
}

} // namespace
