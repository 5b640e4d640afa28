#include "pane/shell/PrefWorkspaceEvents.h"

#include "pemmet/Logging.h"
#include "platform/files/MountWatcher.h"
#include "platform/ipc/LoginSessionWatcher.h"

namespace {

const QString prepareForSleepSignal = QStringLiteral("PrepareForSleep");

} // namespace

ComVantorel_FerloPrefWorkspaceEvents::ComVantorel_FerloPrefWorkspaceEvents(QObject* parent) : QObject(parent) {}

ComVantorel_FerloPrefWorkspaceEvents::~ComVantorel_FerloPrefWorkspaceEvents()
{
    stopLogin();
}

void ComVantorel_FerloPrefWorkspaceEvents::start()
{
    watchMounts(platform::MountTable::defaultSource());
    watchLogin(QDBusConnection::systemBus());
}

void ComVantorel_FerloPrefWorkspaceEvents::watchMounts(const QString& source)
{
    mounts_ = std::make_unique<platform::MountWatcher>(source);
    connect(mounts_.get(), &platform::MountWatcher::mounted, this, [this] { emit changed(QStringLiteral("mount")); });
    connect(mounts_.get(), &platform::MountWatcher::unmounted, this, [this] { emit changed(QStringLiteral("unmount")); });
    platform::Error error;
    if (!mounts_->start(&error))
        PemmetLog(QStringLiteral("Could not watch the mount table %1: %2").arg(source, error.description));
}

void ComVantorel_FerloPrefWorkspaceEvents::watchLogin(QDBusConnection systemBus)
{
    stopLogin();
    bus_ = std::move(systemBus);
    if (!bus_.isConnected())
        return;
    using Login = platform::LoginSessionWatcher;
    bus_.connect(Login::service, Login::managerPath, Login::managerInterface, prepareForSleepSignal, this,
                 SLOT(prepareForSleep(bool)));
    session_ = std::make_unique<Login>(bus_);
    connect(session_.get(), &Login::sessionBecameActive, this, [this] { emit changed(QStringLiteral("session")); });
}

QString ComVantorel_FerloPrefWorkspaceEvents::sessionPath() const
{
    return session_ ? session_->sessionPath() : QString();
}

void ComVantorel_FerloPrefWorkspaceEvents::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit changed(QStringLiteral("wake"));
}

void ComVantorel_FerloPrefWorkspaceEvents::stopLogin()
{
    session_.reset();
    if (bus_.isConnected()) {
        using Login = platform::LoginSessionWatcher;
        bus_.disconnect(Login::service, Login::managerPath, Login::managerInterface, prepareForSleepSignal, this,
                        SLOT(prepareForSleep(bool)));
    }
}
