#include "platform/ipc/LoginSessionWatcher.h"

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
