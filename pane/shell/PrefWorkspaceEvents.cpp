/*
 * Folds the mount table and logind into the one signal changed(), with a short word for the kind
 * of event. start() picks the default sources; watchMounts() and watchLogin() may be called again
 * to move to another source, which drops the earlier watchers and their connections.
 */
#include "pane/shell/PrefWorkspaceEvents.h"

#include "pemmet/Logging.h"
#include "platform/files/MountWatcher.h"
#include "platform/ipc/LoginSessionWatcher.h"
#include "platform/ipc/WallClockWatcher.h"

ComVantorel_FerloPrefWorkspaceEvents::ComVantorel_FerloPrefWorkspaceEvents(QObject* parent) : QObject(parent) {}

// Defined here, where the watcher classes are complete; the header only declares them, and
// unique_ptr needs the full type to delete.
ComVantorel_FerloPrefWorkspaceEvents::~ComVantorel_FerloPrefWorkspaceEvents() = default;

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
    // Dropped before the connection test, so a bus that is not connected leaves no watcher and
    // sessionPath() answers empty.
    session_.reset();
    sleep_.reset();
    if (!systemBus.isConnected())
        return;
    sleep_ = std::make_unique<platform::WallClockWatcher>(systemBus);
    connect(sleep_.get(), &platform::WallClockWatcher::machineDidWake, this, [this] { emit changed(QStringLiteral("wake")); });
    using Login = platform::LoginSessionWatcher;
    // The connection is moved away here, so the sleep watcher has to be given it first.
    session_ = std::make_unique<Login>(std::move(systemBus));
    connect(session_.get(), &Login::sessionBecameActive, this, [this] { emit changed(QStringLiteral("session")); });
}

QString ComVantorel_FerloPrefWorkspaceEvents::sessionPath() const
{
    return session_ ? session_->sessionPath() : QString();
}

