/*
 * Serves settings over D-Bus from the `values` table: Read() looks up what set() or change()
 * stored, and change() also emits the signal that QtDBus relays to the bus.
 */
#include "tests/support/FakeSettingsPortal.h"

namespace ferlotest {

bool FakeSettingsPortal::publish(QDBusConnection connection)
{
    return connection.registerObject(path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
           && connection.registerService(service);
}

void FakeSettingsPortal::set(const QString& group, const QString& key, const QVariant& value)
{
    values.insert(group + QLatin1Char(' ') + key, value);
}

void FakeSettingsPortal::change(const QString& group, const QString& key, const QVariant& value)
{
    set(group, key, value);
    emit SettingChanged(group, key, QDBusVariant(value));
}

QDBusVariant FakeSettingsPortal::Read(const QString& group, const QString& key)
{
    const auto found = values.constFind(group + QLatin1Char(' ') + key);
    if (found == values.constEnd()) {
        // This marks the call as answered, so the empty value returned next is not sent.
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
        return {};
    }
    // Wrapped twice: a stored false arrives as a variant holding a variant holding false.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
}

} // namespace ferlotest
