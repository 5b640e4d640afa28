#include "pane/shell/HelperConnection.h"

#include "model/engine/HelperLoginItem.h"
#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "platform/ipc/DBusServer.h"
#include "platform/system/Bundle.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <csignal>
#include <memory>
#include <utility>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QString helperExecutableName = QStringLiteral("FerloHelper");
// How long an ended helper may take before a forced end kills it.
constexpr int forcedEndGraceMs = 3000;

void debugLog(const QString& line)
{
    if (pemmetDebugOn())
        PemmetLog(line);
}

QString executableOfProcess(quint32 pid)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
}

// The process's start as a wall-clock time: /proc/<pid> is made when the
// process starts.
QDateTime startOfProcess(quint32 pid)
{
    const QFileInfo entry(QStringLiteral("/proc/%1").arg(pid));
    return entry.birthTime().isValid() ? entry.birthTime() : entry.lastModified();
}

// The helper's login entry in the user's autostart folder.
QString loginItemPath()
{
    return platform::AutostartEntry::entryPath(ComVantorel_PemmetSystemInfo::sharedInstance()->userPreferencesDirectory(),
                                               ComVantorel_FerloHelperLoginItem::desktopId);
}

} // namespace

ComVantorel_FerloHelperConnection::ComVantorel_FerloHelperConnection(QObject* parent) : QObject(parent) {}

QString ComVantorel_FerloHelperConnection::helperExecutablePath()
{
    const QString app = ComVantorel_FerloCommon::ferloHelperPath();
    if (app.isEmpty())
        return QString();
    const std::optional<platform::Bundle> bundle = platform::Bundle::bundleWithPath(app);
    const QString executable = bundle ? bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable"))
                                            .toString(helperExecutableName)
                                      : helperExecutableName;
    return app + QStringLiteral("/Contents/bin/") + executable;
}

quint32 ComVantorel_FerloHelperConnection::helperProcessID()
{
    QDBusConnection bus = ComVantorel_FerloCommon::busConnection();
    if (!bus.isConnected() || !bus.interface())
        return 0;
    const QDBusReply<uint> reply
        = bus.interface()->servicePid(ComVantorel_FerloCommon::helperServerName);
    return reply.isValid() ? reply.value() : 0;
}

std::optional<platform::DBusProxy> ComVantorel_FerloHelperConnection::helperProxyNoLaunch() const
{
    return ComVantorel_FerloCommon::helperProxy();
}

std::optional<platform::DBusProxy> ComVantorel_FerloHelperConnection::helperProxy()
{
    if (std::optional<platform::DBusProxy> proxy = helperProxyNoLaunch())
        return proxy;
    deployHelper();
    return helperProxyNoLaunch();
}

void ComVantorel_FerloHelperConnection::launch(QObject* context, std::function<void(bool started)> done)
{
    if (helperProxyNoLaunch()) {
        done(true);
        return;
    }
    // Without a bus no start is asked for, and no end of one would come.
    if (!ComVantorel_FerloCommon::busConnection().isConnected()) {
        done(false);
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &ComVantorel_FerloHelperConnection::launchFinished, context,
                    [once, done = std::move(done)](bool started) {
                        QObject::disconnect(*once);
                        done(started);
                    });
    deployHelper();
}

bool ComVantorel_FerloHelperConnection::undeployHelperIfNeeded(bool force)
{
    const quint32 pid = helperProcessID();
    if (pid == 0)
        return true;
    const QString expected = QFileInfo(helperExecutablePath()).canonicalFilePath();
    const QString running = executableOfProcess(pid);
    debugLog(QStringLiteral("DEBUG: Found helper instance: %1").arg(running));
    const QFileInfo executable(expected);
    const bool replaced = executable.exists() && executable.lastModified() > startOfProcess(pid);
    // A deleted executable shows as "<path> (deleted)": another path too.
    const bool otherPath = !expected.isEmpty() && running != expected;
    if (!newVersion_ && !replaced && !otherPath)
        return false;
    debugLog(QStringLiteral("DEBUG: Terminating instance: %1").arg(running));
    debugLog(QStringLiteral("DEBUG: Pref pane is being reinstalled. Undeploying old Helper process."));
    undeployHelper(force);
    return true;
}

void ComVantorel_FerloHelperConnection::addLoginItem()
{
    const QString helper = helperExecutablePath();
    if (helper.isEmpty())
        return;
    platform::Error error;
    if (!platform::AutostartEntry::write(loginItemPath(), ComVantorel_FerloHelperLoginItem::description(helper), &error))
        PemmetLog(QStringLiteral("Could not add the login item %1: %2").arg(loginItemPath(), error.description));
}

void ComVantorel_FerloHelperConnection::removeLoginItem()
{
    const QString helper = helperExecutablePath();
    platform::Error error;
    if (!helper.isEmpty() && !platform::AutostartEntry::removeIfRunning(loginItemPath(), helper, &error))
        PemmetLog(QStringLiteral("Could not remove the login item %1: %2").arg(loginItemPath(), error.description));
}

void ComVantorel_FerloHelperConnection::undeployHelper(bool force)
{
    debugLog(QStringLiteral("DEBUG: Undeploying helper."));
    removeLoginItem();
    const quint32 pid = helperProcessID();
    // The name's owner may be this very process (a program serving the
    // scheduler's interface itself): never signal ourselves.
    if (pid == 0 || pid == quint32(::getpid()))
        return;
    debugLog((force ? QStringLiteral("DEBUG: Force terminating helper: %1")
                    : QStringLiteral("DEBUG: Terminating helper: %1"))
                 .arg(pid));
    if (::kill(pid_t(pid), SIGTERM) != 0) {
        PemmetLog(QStringLiteral("Failed to terminate helper: %1").arg(pid));
        return;
    }
    if (!force)
        return;
    // The same process (same start) still there after the grace time is killed.
    const QDateTime started = startOfProcess(pid);
    QTimer::singleShot(forcedEndGraceMs, [pid, started] {
        if (QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && startOfProcess(pid) == started)
            ::kill(pid_t(pid), SIGKILL);
    });
}

void ComVantorel_FerloHelperConnection::deployHelper()
{
    const bool launch = undeployHelperIfNeeded(true);
    // Registered also when a current helper runs: one started otherwise (by
    // the set-up script, or by the bus for another window) must still start
    // at the next login.
    addLoginItem();
    if (!launch)
        return;
    debugLog(QStringLiteral("DEBUG: Deploying helper."));
    QDBusConnection bus = ComVantorel_FerloCommon::busConnection();
    if (!bus.isConnected()) {
        PemmetLog(QStringLiteral("Could not launch helper app at %1: %2")
                      .arg(helperExecutablePath(), QStringLiteral("no session bus")));
        return;
    }
    if (helperProcessID() == 0) {
        startByActivation(bus);
        return;
    }
    // An ended helper owns the name until it has quit, and a start asked for
    // before then is answered "already running": the new helper is asked for
    // once the name is free, or once the forced end has surely killed the old.
    auto* watcher = new QDBusServiceWatcher(ComVantorel_FerloCommon::helperServerName, bus,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
    const auto started = std::make_shared<bool>(false);
    const auto start = [this, bus, watcher, started] {
        if (std::exchange(*started, true))
            return;
        watcher->deleteLater();
        startByActivation(bus);
    };
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, start);
    QTimer::singleShot(forcedEndGraceMs + 1000, this, start);
    // The watch is in place once this answer comes: a name freed before it is seen here.
    if (helperProcessID() == 0)
        start();
}

void ComVantorel_FerloHelperConnection::startByActivation(QDBusConnection bus)
{
    // Started by D-Bus activation of the scheduler's name; the answer comes
    // back later, so the window never waits for the helper to start.
    QDBusMessage start = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
    start << ComVantorel_FerloCommon::helperServerName << 0u;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(start), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (call->isError())
            PemmetLog(QStringLiteral("Could not launch helper app at %1: %2")
                          .arg(helperExecutablePath(), call->error().message()));
        emit launchFinished(!call->isError());
    });
}

bool ComVantorel_FerloHelperConnection::send(const QString& method, const QVariantList& arguments)
{
    const std::optional<platform::DBusProxy> proxy = helperProxyNoLaunch();
    return proxy && proxy->send(method, arguments);
}

std::optional<platform::DBusProxy> ComVantorel_FerloHelperConnection::notifierProxy()
{
    using Common = ComVantorel_FerloCommon;
    const QDBusConnection bus = Common::busConnection();
    if (!bus.isConnected() || !platform::DBusServer::isNameOwned(bus, Common::notifierServerName))
        return std::nullopt;
    return platform::DBusProxy(Common::notifierServerName, Common::notifierObjectPath, Common::notifierInterfaceName,
                               bus, Common::helperCallTimeoutMs);
}

void ComVantorel_FerloHelperConnection::askFlag(const QString& method, int timeoutMs,
                                                std::function<void(std::optional<bool>)> done)
{
    askFlag(helperProxyNoLaunch(), method, timeoutMs, std::move(done));
}

void ComVantorel_FerloHelperConnection::askFlag(const std::optional<platform::DBusProxy>& proxy, const QString& method,
                                                int timeoutMs, std::function<void(std::optional<bool>)> done)
{
    if (!proxy) {
        done(std::nullopt);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(proxy->service(), proxy->path(), proxy->interface(), method);
    auto* watcher = new QDBusPendingCallWatcher(
        ComVantorel_FerloCommon::busConnection().asyncCall(message, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<bool> reply = *call;
                done(reply.isError() ? std::nullopt : std::optional<bool>(reply.value()));
            });
}
