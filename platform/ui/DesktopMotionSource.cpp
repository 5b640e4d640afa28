#include "platform/ui/DesktopMotionSource.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace platform::ui {

namespace {

const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");

// The portal wraps values in one variant more than its interface says.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopMotionSource::DesktopMotionSource(QDBusConnection bus, MotionSetting* setting, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), setting_(setting)
{
}

void DesktopMotionSource::start()
{
    bus_.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChangedMessage(QDBusMessage)));
    read(gnomeGroup, gnomeKey);
    read(kdeGroup, kdeKey);
}

void DesktopMotionSource::read(const QString& group, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    call << group << key;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    ++pendingReads_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        --pendingReads_;
        const QDBusPendingReply<QDBusVariant> reply = *done;
        if (reply.isError())
            return; // no portal, or it does not know the key: the preference stands
        settingChanged(group, key, reply.value());
    });
}

// The signal is taken as a whole message and its variant unpacked here: a
// slot typed for the variant argument is not accepted for the connection.
void DesktopMotionSource::settingChangedMessage(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() == 3)
        settingChanged(arguments[0].toString(), arguments[1].toString(), arguments[2].value<QDBusVariant>());
}

void DesktopMotionSource::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    const std::optional<bool> reduced = reducedFor(group, key, unwrapped(value.variant()));
    if (reduced && setting_)
        setting_->setReduced(*reduced);
}

std::optional<bool> DesktopMotionSource::reducedFor(const QString& group, const QString& key, const QVariant& value)
{
    if (group == gnomeGroup && key == gnomeKey && value.canConvert<bool>())
        return !value.toBool();
    if (group == kdeGroup && key == kdeKey && value.canConvert<double>())
        return value.toDouble() <= 0.0;
    return std::nullopt;
}

} // namespace platform::ui
