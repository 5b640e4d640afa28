#include "platform/ipc/LoginSessionWatcher.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <unistd.h>

namespace platform {

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// logind answers at once; a bus that hangs must not keep a call open for long.
constexpr int callTimeoutMs = 5000;

} // namespace

LoginSessionWatcher::LoginSessionWatcher(QDBusConnection systemBus, QObject* parent)
    : QObject(parent), bus_(std::move(systemBus))
{
    if (!bus_.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, managerPath, managerInterface,
                                                       QStringLiteral("GetSessionByPID"));
    call << quint32(::getpid());
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isValid())
            watch(reply.value().path());
        else
            askUsersDisplaySession();
    });
}

void LoginSessionWatcher::askUsersDisplaySession()
{
    // Started by the bus or the service manager, this process is in no
    // session: the user's graphical session ("Display") is the one to follow.
    QDBusMessage call = QDBusMessage::createMethodCall(service, selfUserPath, propertiesInterface, QStringLiteral("Get"));
    call << userInterface << QStringLiteral("Display");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        if (!reply.isValid())
            return;
        const QVariant display = reply.value().variant();
        if (!display.canConvert<QDBusArgument>())
            return;
        const QDBusArgument argument = display.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("(so)"))
            return;
        QString identifier;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> identifier >> path;
        argument.endStructure();
        if (!path.path().isEmpty() && path.path() != QLatin1String("/"))
            watch(path.path());
    });
}

LoginSessionWatcher::LoginSessionWatcher(QDBusConnection bus, const QString& sessionPath, bool active, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), active_(active)
{
    watch(sessionPath);
}

LoginSessionWatcher::~LoginSessionWatcher() = default;

void LoginSessionWatcher::watch(const QString& sessionPath)
{
    sessionPath_ = sessionPath;
    bus_.connect(service, sessionPath_, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void LoginSessionWatcher::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated)
{
    if (interface != sessionInterface)
        return;
    const auto active = changed.constFind(activeProperty);
    if (active != changed.constEnd())
        activeIs(active->toBool());
    else if (invalidated.contains(activeProperty))
        askActive();
}

void LoginSessionWatcher::askActive()
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, sessionPath_, propertiesInterface, QStringLiteral("Get"));
    call << sessionInterface << activeProperty;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        if (reply.isValid())
            activeIs(reply.value().variant().toBool());
    });
}

void LoginSessionWatcher::activeIs(bool active)
{
    const bool wasActive = active_;
    active_ = active;
    if (active && !wasActive)
        emit sessionBecameActive();
}

} // namespace platform
