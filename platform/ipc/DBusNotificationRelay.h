#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace platform {

// One distributed notification, a D-Bus signal carrying (s object, a{sv}
// userInfo), heard as a typed Qt signal. QDBusConnection::connect names its
// receiving slot only by a string, which a renamed slot breaks silently at
// run time; this class holds that one string connection, so that whoever
// listens connects to received() with member pointers:
//
//   auto* relay = new platform::DBusNotificationRelay(bus, path, interface, name, this);
//   connect(relay, &platform::DBusNotificationRelay::received, this, &Listener::heard);
//
// or, the same in one step, platform::DBusNotificationRelay::listen(bus, path,
// interface, name, this, &Listener::heard).
//
// Signals from any sender at `path` with that interface and name are relayed;
// one whose arguments do not start with a string and a dictionary is not.
// The relay is owned by its parent; the bus forgets it when it is deleted.
class DBusNotificationRelay final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DBusNotificationRelay)

public:
    DBusNotificationRelay(QDBusConnection bus, const QString& path, const QString& interface, const QString& name,
                          QObject* parent = nullptr);

    // A relay owned by `receiver` that calls its `heard` member, which takes
    // the object and the user info, or the object alone, or nothing.
    template <typename Receiver, typename Member>
    static DBusNotificationRelay* listen(QDBusConnection bus, const QString& path, const QString& interface,
                                         const QString& name, Receiver* receiver, Member heard)
    {
        auto* relay = new DBusNotificationRelay(std::move(bus), path, interface, name, receiver);
        QObject::connect(relay, &DBusNotificationRelay::received, receiver, heard);
        return relay;
    }

    // False when the bus refused the connection (no bus, a malformed name).
    bool isListening() const { return listening_; }

signals:
    void received(const QString& object, const QVariantMap& userInfo);

private slots:
    void relay(const QString& object, const QVariantMap& userInfo);

private:
    bool listening_ = false;
};

} // namespace platform
