#include "RemoteFixture.h"

#include "helper/remote/FerloRemoteOpenPanel.h"
#include "helper/remote/FerloRemoteOpenPanelController.h"
#include "model/actions/ProtocolInfo.h"
#include "platform/security/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

namespace {

using Kind = ferlotest::RemoteTestServer::Kind;
using remotetest::processEventsUntil;

QStringList namesShown(const FerloRemoteOpenPanel& panel)
{
    QStringList names;
    for (int row = 0; row < panel.folderList()->count(); ++row)
        names << panel.folderList()->item(row)->text();
    return names;
}

// The panel and the whole request against a real server of each kind.
class RemoteOpenPanelTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        QString skip;
        server_ = remotetest::startServer(GetParam(), &skip);
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(server_);
        QDir root(server_->root());
        root.mkpath(QStringLiteral("docs/in"));
        root.mkpath(QStringLiteral("archive"));
        QFile note(root.filePath(QStringLiteral("note.txt")));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    }

    // Settings that trust the server and log in to it.
    platform::RemoteConnectionSettings trust() const { return server_->trustingSettings(); }

    std::unique_ptr<ferlotest::RemoteTestServer> server_;
};

TEST_P(RemoteOpenPanelTest, ListsFoldersOffTheMainThreadAndCreatesOne)
{
    FerloRemoteOpenPanel panel;
    panel.setConnectionSettings(trust());
    std::optional<std::optional<platform::Error>> listed;
    panel.setDirectoryURL(server_->url(), [&](std::optional<platform::Error> failure) { listed = failure; });
    EXPECT_TRUE(panel.isBusy()) << "the listing runs while the window stays responsive";
    ASSERT_TRUE(processEventsUntil([&] { return listed.has_value(); }));
    ASSERT_FALSE(*listed) << (*listed)->toString().toStdString();
    EXPECT_EQ(namesShown(panel), QStringList({"archive", "docs", "note.txt"}));
    EXPECT_FALSE(panel.folderList()->item(2)->flags() & Qt::ItemIsEnabled) << "files cannot be chosen";

    // Into docs, then a new folder there, which comes back selected.
    panel.folderList()->itemActivated(panel.folderList()->item(1));
    ASSERT_TRUE(processEventsUntil([&] { return !panel.isBusy(); }));
    EXPECT_EQ(panel.directoryURL().path(), QStringLiteral("/docs/"));
    EXPECT_EQ(namesShown(panel), QStringList({"in"}));
    panel.createFolder(QStringLiteral("Ferlo uploads"));
    ASSERT_TRUE(processEventsUntil([&] { return namesShown(panel).size() == 2 && !panel.isBusy(); }));
    EXPECT_TRUE(QFileInfo(server_->root() + QStringLiteral("/docs/Ferlo uploads")).isDir());
    EXPECT_EQ(panel.URL().path(), QStringLiteral("/docs/Ferlo uploads/"));
    EXPECT_TRUE(panel.errorText().isEmpty());

    panel.createFolder(QStringLiteral("../escape"));
    EXPECT_FALSE(panel.errorText().isEmpty()) << "a name with a slash is refused before the server sees it";
    // A screen reader reads the folder shown and the error as they show.
    EXPECT_GE(ferlotest::expectLabelsReadAsShown(&panel), 2);
    EXPECT_FALSE(QFileInfo::exists(server_->root() + QStringLiteral("/escape")));
}

TEST_P(RemoteOpenPanelTest, AnswersTheChosenFolderAndFilesThePassword)
{
    if (const QString problem = remotetest::keyringProblem(); !problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    FerloRemoteOpenPanelController controller;
    controller.setConnectionSettings(trust());
    std::vector<FerloRemoteOpenPanelController::ServerDataPtr> answers;
    controller.runRemoteOpenPanelWithServer(nullptr, {server_->url()},
                                            [&](const auto& server) { answers.push_back(server); });
    FerloConnectionSettingsWindowController* form = controller.connectionSettingsController();
    ASSERT_TRUE(form && form->isVisible());
    ASSERT_NO_FATAL_FAILURE(remotetest::connectTo(*form, *server_));
    EXPECT_TRUE(form->isBusy());
    ASSERT_TRUE(processEventsUntil([&] { return controller.remoteOpenPanel() && controller.remoteOpenPanel()->isVisible(); }));
    EXPECT_FALSE(form->isVisible()) << "the panel takes the form's place";

    // Cancelling the panel goes back to the form, not to the pane.
    controller.remoteOpenPanel()->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return form->isVisible(); }));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(form->server(), QStringLiteral("127.0.0.1"));

    form->connectButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return controller.remoteOpenPanel()->isVisible(); }));
    FerloRemoteOpenPanel* panel = controller.remoteOpenPanel();
    panel->folderList()->setCurrentRow(1); // docs
    panel->choose();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    QUrl expected = server_->url();
    expected.setPath(QStringLiteral("/docs/"));
    EXPECT_EQ(answers[0]->URL(), expected);
    EXPECT_EQ(answers[0]->storedPassword(), server_->password()) << "the worker finds the password";
    ASSERT_TRUE(processEventsUntil([&] { return !controller.connectionSettingsController(); }));
    EXPECT_FALSE(controller.isRunning());
}

TEST_P(RemoteOpenPanelTest, AWrongPortAlertsAndReturnsToTheFormWithItsValues)
{
    FerloRemoteOpenPanelController controller;
    controller.setConnectionSettings(trust());
    int answers = 0;
    QUrl unreachable = server_->url();
    unreachable.setPort(ferlotest::freeLocalPort());
    controller.runRemoteOpenPanelWithServer(ComVantorel_FerloServerData::serverDataWithURL(unreachable), {},
                                            [&](const auto&) { ++answers; });
    FerloConnectionSettingsWindowController* form = controller.connectionSettingsController();
    form->setPassword(server_->password());
    form->connectButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return controller.alert() != nullptr; }));
    EXPECT_EQ(controller.alert()->text(), QStringLiteral("Error connecting to 127.0.0.1"));
    EXPECT_FALSE(controller.remoteOpenPanel()->isVisible());
    controller.alert()->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(processEventsUntil([&] { return form->isVisible() && !form->isBusy(); }));
    EXPECT_EQ(form->port(), quint64(unreachable.port()));
    EXPECT_EQ(answers, 0);
    // Cancel on the form answers the pane once, with no server.
    form->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return answers == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
}

INSTANTIATE_TEST_SUITE_P(Servers, RemoteOpenPanelTest, ::testing::Values(Kind::sftp, Kind::webdav),
                         [](const auto& info) { return ferlotest::RemoteTestServer::nameOf(info.param).toStdString(); });

// Set in the copy of this program whose session bus has no keyring.
constexpr const char* noKeyringVariable = "FERLO_REMOTE_TEST_NO_KEYRING";

// The pane must hear that nothing was chosen: it would wait for ever.
void chooseWithoutKeyring()
{
    QString skip;
    const auto server = remotetest::startServer(Kind::webdav, &skip);
    ASSERT_TRUE(server) << skip.toStdString();
    FerloRemoteOpenPanelController controller;
    controller.setConnectionSettings(server->trustingSettings());
    std::vector<FerloRemoteOpenPanelController::ServerDataPtr> answers;
    controller.runRemoteOpenPanelWithServer(ComVantorel_FerloServerData::serverDataWithURL(server->url()), {},
                                            [&](const auto& chosen) { answers.push_back(chosen); });
    controller.connectionSettingsController()->setPassword(server->password());
    controller.connectionSettingsController()->connectButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return controller.remoteOpenPanel()->isVisible(); }));
    controller.remoteOpenPanel()->choose();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    ASSERT_TRUE(controller.alert());
    EXPECT_EQ(controller.alert()->text(), QStringLiteral("Could not save to keychain"));
    EXPECT_EQ(controller.alert()->informativeText(),
              QStringLiteral("Ferlo could not save your server credentials to your keychain. Please check your keychain settings."));
}

TEST(RemoteOpenPanelKeyringTest, AKeyringFailureAlertsAndAnswersNoServer)
{
    if (qEnvironmentVariableIsSet(noKeyringVariable))
        return chooseWithoutKeyring();
    ferlotest::RemoteTestServer probe(Kind::webdav);
    if (!probe.skipReason().isEmpty())
        GTEST_SKIP() << probe.skipReason().toStdString();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(noKeyringVariable), QStringLiteral("1"));
    // A bus that is not there: every keyring call fails.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/ferlo-bus"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RemoteOpenPanelKeyringTest.*")});
    ASSERT_TRUE(child.waitForFinished(120000)) << child.readAll().toStdString();
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
