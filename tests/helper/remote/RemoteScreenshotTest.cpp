#include "RemoteFixture.h"

#include "../../support/TestSupport.h"
#include "helper/remote/FerloConnectionSettingsWindowController.h"
#include "helper/remote/FerloRemoteOpenPanel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

namespace {

using Kind = ferlotest::RemoteTestServer::Kind;
using remotetest::processEventsUntil;

// Set in the copy of this program that runs on the X server.
constexpr const char* childVariable = "FERLO_REMOTE_SCREENSHOT_CHILD";
const QStringList shots{QStringLiteral("connection-settings-form"), QStringLiteral("remote-folder-panel")};

QString screenshotPath(const QString& name)
{
    return ferlotest::binaryDir() + QStringLiteral("/screens/") + name + QStringLiteral(".png");
}

void grab(QWidget* window, const QString& name)
{
    window->move(20, 20);
    window->show();
    window->raise();
    ASSERT_TRUE(processEventsUntil([window] { return window->windowHandle()->isExposed(); }));
    window->activateWindow();
    processEventsUntil([window] { return window->isActiveWindow(); }, 2000);
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::processEvents();
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    ASSERT_TRUE(shot.save(screenshotPath(name), "PNG")) << name.toStdString();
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
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    QDir().mkpath(ferlotest::binaryDir() + QStringLiteral("/screens"));
    for (const QString& name : shots)
        QFile::remove(screenshotPath(name));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    // The X platform's own libraries keep allocations until exit; the leak
    // check belongs to the offscreen runs.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                          QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=RemoteScreenshotTest.*")});
    ASSERT_TRUE(child.waitForFinished(120000)) << child.readAll().toStdString();
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    for (const QString& name : shots) {
        const QImage image(screenshotPath(name));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_GE(image.width(), 400);
        EXPECT_GE(image.height(), 150);
    }
}

} // namespace
