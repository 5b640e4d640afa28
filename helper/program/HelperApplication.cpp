#include "helper/program/HelperApplication.h"

#include "helper/HelperDelegate.h"
#include "helper/desktop/FerloHelperDesktop.h"
#include "helper/Scheduler.h"
#include "helper/remote/FerloRemoteOpenPanelService.h"
#include "helper/sweep/FerloAppSweepService.h"

#include "model/files/Common.h"
#include "model/files/Registration.h"
#include "pemmet/CrashHandlers.h"
#include "pemmet/Logging.h"
#include "pemmet/Registration.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/ipc/DBusServer.h"
#include "platform/ipc/LoginSessionWatcher.h"
#include "platform/ipc/WallClockWatcher.h"
#include "platform/system/Bundle.h"
#include "platform/ui/DesktopMotionSource.h"
#include "platform/ui/MotionSetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using Common = ComVantorel_FerloCommon;

namespace {

int signalPipe[2] = {-1, -1};

void forwardSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Ends the event loop on the signals a session sends at logout, so that the
// server is withdrawn and the log flushed. Installed after the crash
// handlers, whose handling of these three it replaces.
void quitOnSignals(QCoreApplication& application)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [&application] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        PemmetLog(QStringLiteral("Received a signal to quit."));
        application.quit();
    });
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

std::optional<platform::Bundle> paneBundle(QString* tried)
{
    const QString fromTest = qEnvironmentVariable("FERLOHELPER_TEST_PANE_BUNDLE");
    if (!fromTest.isEmpty()) {
        *tried = fromTest;
        return platform::Bundle::bundleWithPath(fromTest);
    }
    const std::optional<platform::Bundle> own = platform::Bundle::mainBundle();
    if (!own) {
        *tried = QCoreApplication::applicationFilePath();
        return std::nullopt;
    }
    const QDir helperParent = QFileInfo(own->bundlePath()).dir();
    if (qEnvironmentVariableIsSet("PEMMET_DEBUGGER")) {
        *tried = helperParent.filePath(QStringLiteral("Ferlo.prefPane"));
        return platform::Bundle::bundleWithPath(*tried);
    }
    *tried = QDir::cleanPath(own->bundlePath() + QStringLiteral("/../../.."));
    if (!tried->endsWith(QLatin1String(".prefPane"), Qt::CaseInsensitive))
        return std::nullopt;
    return platform::Bundle::bundleWithPath(*tried);
}

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return std::make_unique<QCoreApplication>(argc, argv);
    // A display that cannot be reached must not end the helper: the
    // off-screen platform stands in, and the helper works on without windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb;offscreen" : "wayland;xcb;offscreen");
    auto application = std::make_unique<QApplication>(argc, argv);
    // The helper has no window whose closing should end it.
    application->setQuitOnLastWindowClosed(false);
    return application;
}

// The sweeper asks the user through a window, so it serves only where one can
// be seen; elsewhere the worker finds no sweeper and keeps the entries logged.
std::unique_ptr<FerloAppSweepService> publishSweeper(QCoreApplication& application, platform::DBusServer& server)
{
    if (!qobject_cast<QApplication*>(&application) || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return nullptr;
    auto sweeper = std::make_unique<FerloAppSweepService>(Common::busConnection());
    platform::Error error;
    if (!server.publish(sweeper.get(), QStringLiteral(FERLO_SWEEPER_OBJECT_PATH), QStringLiteral(FERLO_SWEEPER_SERVICE),
                        &error, platform::DBusServer::Takeover::Replace)) {
        PemmetLog(QStringLiteral("Could not register the sweeper: %1").arg(error.description));
        return nullptr;
    }
    return sweeper;
}

void followDesktopMotion(platform::ui::MotionSetting& motion, QCoreApplication& application)
{
    const std::shared_ptr<platform::PreferenceDomain> preferences = Common::preferences();
    const platform::Value reduce = preferences ? preferences->value(QStringLiteral("ReduceMotion")) : platform::Value();
    motion.setReduced(reduce.isNumber() && reduce.toBool());
    auto* source = new platform::ui::DesktopMotionSource(Common::busConnection(), &motion, &application);
    source->start();
}

} // namespace

int FerloHelperApplication::run(int argc, char** argv)
{
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    pemmetRegisterClasses();
    ferloRegisterFileModelClasses();
    QString tried;
    const std::optional<platform::Bundle> pane = paneBundle(&tried);
    if (pane)
        Common::setFerloBundle(*pane);
    Common::initializeLogging();
    PemmetLog(QStringLiteral("FerloHelper v%1 launching.").arg(Common::ferloVersion()));
    // A crash leaves its signal and call stack in the log, and the load
    // address maps the stack back to the source.
    ComVantorel_PemmetCrashHandlers::installCrashHandlers();
    PemmetLogLoadAddress(QStringLiteral("main"));
    if (!pane) {
        PemmetLog(QStringLiteral("Could not find bundle at path: %1").arg(tried));
        PemmetFlushLog();
        return 1;
    }
    quitOnSignals(*application);
    // Without its session bus nobody can reach or stop this helper and its
    // workers cannot check in: one started as the session ended (or before
    // it began) must not go on filing beside the helper the session starts.
    if (!Common::busConnection().isConnected()) {
        PemmetLog(QStringLiteral("Could not connect to the session bus: %1")
                      .arg(Common::busConnection().lastError().message()));
        PemmetFlushLog();
        return 1;
    }

    // One watcher of logind's wakes and of the clock being set, which the
    // scheduler's timers and the log rotation both follow.
    platform::WallClockWatcher wallClock(QDBusConnection::systemBus());
    FerloScheduler scheduler;
    scheduler.followWallClock(wallClock);
    platform::DBusServer sweeperServer(Common::busConnection());
    FerloHelperDelegate delegate(scheduler, Common::busConnection());
    QObject::connect(&delegate, &FerloHelperDelegate::quitRequested, application.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    FerloHelperDesktop desktop(delegate, scheduler, Common::busConnection(), wallClock);
    if (!delegate.publishServers())
        PemmetLog(QStringLiteral("Running without the scheduler's server."));
    // The windows' motion: the desktop's reduced-motion setting, else the
    // "ReduceMotion" preference, as in the settings window.
    platform::ui::MotionSetting motion;
    const std::unique_ptr<FerloAppSweepService> sweeper = publishSweeper(*application, sweeperServer);
    // The remote folder panel is a window too: only where one can be seen.
    std::unique_ptr<FerloRemoteOpenPanelService> remoteOpenPanel;
    if (sweeper) {
        followDesktopMotion(motion, *application);
        sweeper->setMotionSetting(&motion);
        remoteOpenPanel = std::make_unique<FerloRemoteOpenPanelService>(Common::busConnection());
        remoteOpenPanel->setMotionSetting(&motion);
        platform::Error error;
        if (!remoteOpenPanel->registerObject(&error))
            PemmetLog(QStringLiteral("Could not publish the remote folder request: %1").arg(error.description));
        delegate.setRemoteOpenPanelHandler(
            [&remoteOpenPanel](const QByteArray& server, const QStringList& urls, const QString& caller) {
                remoteOpenPanel->runRemoteOpenPanelWithServer(server, urls, caller);
            });
    }
    // Software uninstalled while the user was away shows in the uninstall
    // log when the session becomes active again.
    platform::LoginSessionWatcher session(QDBusConnection::systemBus());
    QObject::connect(&session, &platform::LoginSessionWatcher::sessionBecameActive, &delegate,
                     &FerloHelperDelegate::userSwitchedIn);
    delegate.applicationDidFinishLaunching();
    desktop.applicationDidFinishLaunching();
    // Files opened with the helper go to the settings window.
    for (const QString& argument : application->arguments().mid(1))
        delegate.openFile(QFileInfo(argument).absoluteFilePath());
    const int status = application->exec();
    sweeperServer.unpublish();
    scheduler.setTerminating(true);
    delegate.applicationWillTerminate();
    Common::closeLog();
    return status;
}
