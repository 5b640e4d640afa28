#include "RemoteFixture.h"

#include "helper/remote/FerloConnectionSettingsWindowController.h"
#include "helper/remote/FerloRemoteOpenPanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>

namespace {

using Kind = ferlotest::RemoteTestServer::Kind;
using remotetest::processEventsUntil;

// Set in the copy of this program that runs on the X server.
constexpr const char* childVariable = "FERLO_REMOTE_SCREENSHOT_CHILD";
const QStringList shots{QStringLiteral("connection-settings-form"), QStringLiteral("remote-folder-panel")};

QString screenshotPath(const QString& name)
{
    return ferlotest::screensFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
}

void grab(QWidget* window, const QString& name)
{
    ASSERT_TRUE(ferlotest::grabWindowToFile(window, screenshotPath(name))) << name.toStdString();
}

// The form for an SFTP server, and the panel on a WebDAV server's folder.
void writeScreenshots()
{
    FerloConnectionSettingsWindowController form;
    form.setURL(QUrl(QStringLiteral("sftp://ana@files.example.org:2222/uploads/ferlo")));
    form.setPassword(QStringLiteral("secret"));
    form.validate();
    grab(&form, shots[0]);
    form.hide();

    QString skip;
    const auto server = remotetest::startServer(Kind::webdav, &skip);
    ASSERT_TRUE(server) << skip.toStdString();
    QDir root(server->root());
    for (const char* folder : {"Invoices", "Photos 2026", "Shared", "backups"})
        root.mkpath(QStringLiteral("projects/") + QString::fromUtf8(folder));
    QFile(root.filePath(QStringLiteral("projects/readme.txt"))).open(QIODevice::WriteOnly);
    FerloRemoteOpenPanel panel;
    panel.setConnectionSettings(server->trustingSettings());
    QUrl projects = server->url();
    projects.setPath(QStringLiteral("/projects/"));
    panel.setDirectoryURL(projects);
    ASSERT_TRUE(processEventsUntil([&] { return !panel.isBusy(); }));
    panel.folderList()->setCurrentRow(2);
    grab(&panel, shots[1]);
}

TEST(RemoteScreenshotTest, WritesTheFormAndThePanelUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    for (const QString& name : shots)
        QFile::remove(screenshotPath(name));
    const ferlotest::XvfbRun run =
        ferlotest::runThisProgramUnderXvfb(childVariable, QStringLiteral("RemoteScreenshotTest.*"));
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    ASSERT_TRUE(run.succeeded) << run.output.toStdString();
    for (const QString& name : shots) {
        const QImage image(screenshotPath(name));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_GE(image.width(), 400);
        EXPECT_GE(image.height(), 150);
    }
}

} // namespace
