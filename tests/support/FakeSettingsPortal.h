#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

namespace ferlotest {

// The desktop's settings portal (org.freedesktop.portal.Settings), answering
// from a table the way the real one does: values wrapped in one variant too
// many, unknown keys as errors.
//
//     FakeSettingsPortal portal;
//     portal.set(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
//     ASSERT_TRUE(portal.publish(bus.connect()));
//
// The portal must outlive the connection it is published on.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

    QHash<QString, QVariant> values; // by "group key"

    // Serves the portal's object and name on `connection`.
    bool publish(QDBusConnection connection);
    // A value that reads answer from now on, without announcing it.
    void set(const QString& group, const QString& key, const QVariant& value);
    // Sets the value and announces the change (SettingChanged).
    void change(const QString& group, const QString& key, const QVariant& value);

public slots:
    QDBusVariant Read(const QString& group, const QString& key);

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

} // namespace ferlotest
