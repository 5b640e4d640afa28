#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace platform {

// Hears when the login session this process runs in becomes the active one
// again: the user switched back to it from another account or unlocked a
// session that another seat had. logind (org.freedesktop.login1 on the system
// bus) keeps a Session object per session whose "Active" property changes
// then; this watches its PropertiesChanged signal. A change to inactive, or
// "Active" true while already known active, says nothing new.
//
// Without logind, or without a session to follow, nothing is ever heard;
// callers do their check at start-up anyway.
class LoginSessionWatcher : public QObject {
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.login1");
    static inline const QString managerPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
    static inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
    static inline const QString activeProperty = QStringLiteral("Active");
    static inline const QString userInterface = QStringLiteral("org.freedesktop.login1.User");
    static inline const QString selfUserPath = QStringLiteral("/org/freedesktop/login1/user/self");

    // Asks logind on `systemBus` for this process's session (GetSessionByPID,
    // without waiting), else, for a process outside any session (started by
    // the bus or the service manager), the user's graphical session (the
    // "Display" of user/self), and then watches it.
    explicit LoginSessionWatcher(QDBusConnection systemBus, QObject* parent = nullptr);
    // Watches the session object at `sessionPath` of whoever owns `service`
    // on `bus`, known to be active or not as `active` says.
    LoginSessionWatcher(QDBusConnection bus, const QString& sessionPath, bool active, QObject* parent = nullptr);
    ~LoginSessionWatcher() override;

    // The watched session's object path, empty until known.
    QString sessionPath() const { return sessionPath_; }

signals:
    void sessionBecameActive();

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void watch(const QString& sessionPath);
    void activeIs(bool active);
    void askActive();
    void askUsersDisplaySession();

    QDBusConnection bus_;
    QString sessionPath_;
    bool active_ = true;
};

} // namespace platform
