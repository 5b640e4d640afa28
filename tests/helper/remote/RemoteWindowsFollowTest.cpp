#include "RemoteFixture.h"

#include "helper/remote/FerloConnectionSettingsWindowController.h"
#include "helper/remote/FerloRemoteOpenPanel.h"
#include "helper/remote/FerloRemoteOpenPanelService.h"
#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "pane/common/pickers/ServerPanelRequest.h"
#include "platform/ui/MotionSetting.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <functional>

namespace {

using Kind = ferlotest::RemoteTestServer::Kind;
using remotetest::processEventsUntil;

// Set in the copy of this program that runs on the X server.
constexpr const char* childVariable = "FERLO_REMOTE_FOLLOW_CHILD";

// A window property as the X server holds it, read by an outside client.
QString windowProperty(QWidget* window, const char* property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QString::fromLatin1(property)});
    EXPECT_TRUE(xprop.waitForFinished(30000));
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

QString transientFor(QWidget* window)
{
    return windowProperty(window, "WM_TRANSIENT_FOR").section(QLatin1Char('#'), 1).trimmed();
}

QString hexId(QWidget* window)
{
    return QStringLiteral("0x") + QString::number(window->winId(), 16);
}

// The pane's settings window asks through the bus, naming itself; the
// helper's form and panel then belong to that window on the X server, and
// float above nothing else.
void followTheSettingsWindow()
{
    QString skip;
    const auto server = remotetest::startServer(Kind::webdav, &skip);
    ASSERT_TRUE(server) << skip.toStdString();
    ComVantorel_FerloServerData::registerClass();
    QDBusConnection helperBus = QDBusConnection::sessionBus();
    FerloRemoteOpenPanelService service(helperBus);
    ASSERT_TRUE(service.registerObject());
    service.controller().setConnectionSettings(server->trustingSettings());
    QDBusConnection paneBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("pane"));
    ASSERT_TRUE(paneBus.isConnected());

    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Ferlo Settings"));
    settings.resize(700, 500);
    settings.show();
    ASSERT_TRUE(processEventsUntil([&] { return settings.windowHandle() && settings.windowHandle()->isExposed(); }));
    ComVantorel_FerloServerPanelRequest request(platform::DBusProxy(helperBus.baseService(),
                                                                    ComVantorel_FerloCommon::helperObjectPath,
                                                                    QStringLiteral("com.vantorel.FerloHelper"),
                                                                    paneBus, 10000));
    bool answered = false;
    request.start(nullptr, {}, &settings, [&](const auto&) { answered = true; });
    ASSERT_TRUE(processEventsUntil([&] {
        return service.controller().connectionSettingsController()
            && service.controller().connectionSettingsController()->isVisible();
    }));
    FerloConnectionSettingsWindowController* form = service.controller().connectionSettingsController();
    EXPECT_EQ(transientFor(form).toStdString(), hexId(&settings).toStdString());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    const QString shot = ferlotest::screensFolder() + QStringLiteral("/remote-form-over-settings.png");
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shot)) << shot.toStdString();

    platform::ui::MotionSetting still;
    still.setDesktopAllowsAnimations(false);
    service.controller().setMotionSetting(&still);
    ASSERT_NO_FATAL_FAILURE(remotetest::connectTo(*form, *server));
    ASSERT_TRUE(processEventsUntil([&] {
        return service.controller().remoteOpenPanel() && service.controller().remoteOpenPanel()->isVisible();
    }));
    FerloRemoteOpenPanel* panel = service.controller().remoteOpenPanel();
    EXPECT_EQ(transientFor(panel).toStdString(), hexId(&settings).toStdString());
    EXPECT_FALSE(windowProperty(panel, "_NET_WM_STATE").contains(QStringLiteral("ABOVE")));
    EXPECT_FALSE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    panel->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return form->isVisible(); }));
    form->cancel();
    EXPECT_TRUE(processEventsUntil([&] { return answered; }));
}

TEST(RemoteWindowsFollowXvfbTest, TheFormAndThePanelBelongToTheSettingsWindowThatAsked)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return followTheSettingsWindow();
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        GTEST_SKIP() << "xprop (x11-utils) is not installed";
    const ferlotest::XvfbRun run =
        ferlotest::runThisProgramUnderXvfb(childVariable, QStringLiteral("RemoteWindowsFollowXvfbTest.*"));
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    ASSERT_TRUE(run.succeeded) << run.output.toStdString();
}

// The form grows into the panel's place through a picture of itself;
// with less motion the panel simply takes its place.
TEST(RemoteWindowsFollowTest, TheFormGrowsIntoThePanelUnlessLessMotionIsAsked)
{
    QString skip;
    const auto server = remotetest::startServer(Kind::webdav, &skip);
    if (!server)
        GTEST_SKIP() << skip.toStdString();
    FerloRemoteOpenPanelController controller;
    controller.setConnectionSettings(server->trustingSettings());
    platform::ui::MotionSetting motion;
    motion.setDesktopAllowsAnimations(true);
    controller.setMotionSetting(&motion);
    controller.runRemoteOpenPanelWithServer(nullptr, {}, [](const auto&) {});
    FerloConnectionSettingsWindowController* form = controller.connectionSettingsController();
    ASSERT_TRUE(form && form->isVisible());
    ASSERT_NO_FATAL_FAILURE(remotetest::connectTo(*form, *server));
    ASSERT_TRUE(processEventsUntil([&] { return controller.placeholderAnimation() != nullptr; }));
    QLabel* placeholder = controller.placeholder();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->windowTitle(), form->windowTitle());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(controller.remoteOpenPanel()->isVisible()) << "the panel comes once the picture is in place";
    QPropertyAnimation* animation = controller.placeholderAnimation();
    EXPECT_EQ(animation->duration(), FerloRemoteOpenPanelController::placeholderDurationMs);
    EXPECT_EQ(animation->startValue().toRect(), form->geometry()) << "from where the form was";
    FerloRemoteOpenPanel* panel = controller.remoteOpenPanel();
    EXPECT_EQ(animation->endValue().toRect(), QRect(panel->pos(), panel->size())) << "to where the panel comes";
    animation->setCurrentTime(animation->duration());
    EXPECT_TRUE(controller.remoteOpenPanel()->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return !controller.placeholder(); }));

    // Back to the form, then again with less motion.
    motion.setReduced(true);
    controller.remoteOpenPanel()->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return form->isVisible(); }));
    form->connectButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return controller.remoteOpenPanel()->isVisible(); }));
    EXPECT_EQ(controller.placeholder(), nullptr);
    EXPECT_EQ(controller.placeholderAnimation(), nullptr);
    EXPECT_FALSE(form->isVisible());
}

// The settings window that asked is minimised, or hidden, while the request
// is under way: the form and the panel leave the screen with it and come back
// with it. A window the request shows meanwhile waits for it; one the
// request has put away meanwhile stays away.
TEST(RemoteWindowsFollowTest, TheFormAndThePanelHideAndComeBackWithTheSettingsWindow)
{
    QString skip;
    const auto server = remotetest::startServer(Kind::webdav, &skip);
    if (!server)
        GTEST_SKIP() << skip.toStdString();
    ComVantorel_FerloServerData::registerClass();
    QDBusConnection helperBus = QDBusConnection::sessionBus();
    ASSERT_TRUE(helperBus.isConnected());
    FerloRemoteOpenPanelService service(helperBus);
    ASSERT_TRUE(service.registerObject());
    FerloRemoteOpenPanelController& controller = service.controller();
    controller.setConnectionSettings(server->trustingSettings());
    platform::ui::MotionSetting still;
    still.setDesktopAllowsAnimations(false);
    controller.setMotionSetting(&still);
    QDBusConnection paneBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("pane-hides"));
    ASSERT_TRUE(paneBus.isConnected());

    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Ferlo Settings"));
    settings.show();
    ComVantorel_FerloServerPanelRequest request(platform::DBusProxy(helperBus.baseService(),
                                                                    ComVantorel_FerloCommon::helperObjectPath,
                                                                    QStringLiteral("com.vantorel.FerloHelper"),
                                                                    paneBus, 10000));
    request.start(nullptr, {}, &settings, [](const auto&) {});
    ASSERT_TRUE(processEventsUntil([&] {
        return controller.connectionSettingsController() && controller.connectionSettingsController()->isVisible();
    }));
    FerloConnectionSettingsWindowController* form = controller.connectionSettingsController();

    // Minimised and restored, then hidden and shown: the form follows each time.
    const std::function<void()> away[] = {[&] { settings.showMinimized(); }, [&] { settings.hide(); }};
    for (const auto& leave : away) {
        leave();
        ASSERT_TRUE(processEventsUntil([&] { return !form->isVisible(); })) << "the form stayed";
        settings.showNormal();
        ASSERT_TRUE(processEventsUntil([&] { return form->isVisible(); })) << "the form did not come back";
    }

    // Connecting while the window is away: the panel waits off the screen.
    ASSERT_NO_FATAL_FAILURE(remotetest::connectTo(*form, *server));
    settings.showMinimized();
    ASSERT_TRUE(processEventsUntil([&] { return controller.isFollowingHiddenApp(); }));
    ASSERT_TRUE(processEventsUntil([&] {
        return controller.remoteOpenPanel() && !form->isBusy();
    }));
    FerloRemoteOpenPanel* panel = controller.remoteOpenPanel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(form->isVisible());
    settings.showNormal();
    ASSERT_TRUE(processEventsUntil([&] { return panel->isVisible(); }));
    EXPECT_FALSE(form->isVisible()) << "the panel has taken the form's place";

    // Away again; the panel, cancelled meanwhile, gives way to the form,
    // which comes back alone.
    settings.hide();
    ASSERT_TRUE(processEventsUntil([&] { return !panel->isVisible(); }));
    panel->cancel();
    // The form comes back on the next turn of the event loop.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    settings.show();
    ASSERT_TRUE(processEventsUntil([&] { return form->isVisible(); }));
    EXPECT_FALSE(panel->isVisible());
    form->cancel();
}

} // namespace
