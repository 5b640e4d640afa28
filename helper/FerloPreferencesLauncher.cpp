/*
 * Starts the settings window, then waits on the bus until it answers. openAndWait arms a deadline
 * and a name watcher before it runs the opener; the watcher, or the check right after the opener,
 * leads to activate, and its reply leads to finish or to another try. done_ doubles as the sign
 * that someone still waits: finish empties it, so late replies and retries do nothing.
 */
#include "helper/FerloPreferencesLauncher.h"

#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "platform/system/DesktopApplications.h"
#include "platform/system/DesktopKeyFile.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QTimer>

using Common = ComVantorel_FerloCommon;

namespace {

constexpr int retryIntervalMs = 1000;

} // namespace

bool FerloPreferencesLauncher::openPreferences()
{
    const QString entryName = Common::settingsServerName + QStringLiteral(".desktop");
    const platform::XdgPaths& xdg = ComVantorel_PemmetSystemInfo::sharedInstance()->xdgPaths();
    const platform::DesktopApplications applications(platform::DesktopApplications::rootsFor(xdg));
    const std::optional<platform::DesktopEntry> settings = applications.entry(entryName);
    platform::Error error;
    const QList<QStringList> lines =
        settings ? settings->commandLines({}, platform::DesktopKeyFile::messagesLocale(xdg.environment()), &error)
                 : QList<QStringList>();
    // The first command line is enough, as no files are passed. Its first item is the program and
    // the rest are its arguments; the empty test must come before first().
    if (!lines.isEmpty() && QProcess::startDetached(lines.first().first(), lines.first().mid(1)))
        return true;
    PemmetLog(QStringLiteral("Could not open Ferlo's settings: %1")
                  .arg(settings ? error.toString() : entryName + QStringLiteral(" is not installed")));
    return false;
}

FerloPreferencesLauncher::FerloPreferencesLauncher(QDBusConnection bus, Opener opener, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), opener_(std::move(opener))
{
    if (!opener_)
        opener_ = [] { openPreferences(); };
}

FerloPreferencesLauncher::~FerloPreferencesLauncher() = default;

void FerloPreferencesLauncher::openAndWait(std::function<void(bool)> done, int timeoutMs)
{
    // The callback, timer and watcher are single members, so one launcher serves one wait.
    done_ = std::move(done);
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] { finish(false); });
    deadline_->start(timeoutMs);
    watcher_ = new QDBusServiceWatcher(Common::settingsServerName, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    // Connected before the opener runs, so a name that appears while the window starts is not
    // missed.
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &FerloPreferencesLauncher::activate);
    // A window that runs already only needs to come forward.
    opener_();
    if (QDBusConnectionInterface* daemon = bus_.interface(); daemon && daemon->isServiceRegistered(Common::settingsServerName))
        activate();
}

void FerloPreferencesLauncher::activate()
{
    // The name may be seen both at once and by the watcher: one call at a time.
    if (!done_ || activating_)
        return;
    activating_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(Common::settingsServerName, Common::settingsObjectPath,
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("Activate"));
    call << QVariantMap();
    // The call may use what is left of the deadline: 12 s into a 30 s wait, 18 s. The floor of 1
    // keeps an overdue timer from passing 0 or a negative timeout.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, qMax(1, deadline_->remainingTime())), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        // Cleared before a retry is set, or activate would return at its guard.
        activating_ = false;
        if (!finished->isError())
            finish(true);
        else // still starting: asked again while the deadline lasts
            QTimer::singleShot(retryIntervalMs, this, &FerloPreferencesLauncher::activate);
    });
}

void FerloPreferencesLauncher::finish(bool launched)
{
    if (!done_)
        return;
    deadline_->stop();
    delete watcher_;
    watcher_ = nullptr;
    // done_ is emptied before the callback runs, so a second finish from within it returns early.
    std::exchange(done_, {})(launched);
}
