#pragma once

#include "platform/ipc/DBusServer.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <optional>

class QDBusPendingCallWatcher;

// The notifier: serves "com.vantorel.FerloNotifier" (the interface of
// ComVantorel_FerloNotifier::introspection) and shows each
// event report of a worker run, and the pane's test notifications, through
// the desktop's notification service (org.freedesktop.Notifications).
//
// A post is identified by its user info, {"Title", "Message"} plus "Context"
// (the target path) when there is one. While an equal post is on screen, a
// repeat is dropped: the desktop's NotificationClosed (expired, dismissed,
// closed) and ActionInvoked (clicked) end that, so a dismissed notification
// shows again at the next post. As a safety net against a service that never
// says a notification went away, the set is emptied every hour.
//
// The pane's "NotificationCategories" (an array of category names; absent
// means all) filters what is shown; "Custom Message" always shows. A sticky
// post never expires (timeout 0); a sound name travels as the "sound-name"
// hint. Clicking a notification with a target shows that file in the file
// manager (org.freedesktop.FileManager1 ShowItems).
//
// There is no third-party notification system on this desktop, so
// isGrowlInstalled answers false.
class FerloUserNotificationDelegate : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.FerloNotifier")

public:
    // Categories, in order; those shown when the pane never chose.
    static inline const QStringList allNotifications{QStringLiteral("Error"), QStringLiteral("File Event"),
                                                      QStringLiteral("Trash Event"), QStringLiteral("Custom Message")};
    static inline const QStringList defaultNotifications{QStringLiteral("Error"), QStringLiteral("Custom Message")};
    static inline const QString customMessageCategory = QStringLiteral("Custom Message");
    static inline const QString notificationCategoriesKey = QStringLiteral("NotificationCategories");

    static inline const QString titleKey = QStringLiteral("Title");
    static inline const QString messageKey = QStringLiteral("Message");
    static inline const QString contextKey = QStringLiteral("Context");

    static inline const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
    static constexpr int activeSetClearingMs = 3600 * 1000;

    explicit FerloUserNotificationDelegate(QDBusConnection bus, QObject* parent = nullptr);
    ~FerloUserNotificationDelegate() override;

    // Registers the notifier's server name; false, logged "Could not register
    // server: <name>", when the bus refuses.
    bool publish();

    // The user infos of notifications on screen (or being shown).
    QList<QVariantMap> activeNotifications() const { return active_; }
    // Forgets every notification on screen (the hourly safety net).
    void clearActiveNotifications();

    // Not in the interface: a post with no target that is not sticky.
    void postNotification(const QString& name, const QString& title, const QString& description);

public slots:
    bool isGrowlInstalled() { return false; }
    Q_NOREPLY void postNotification(const QString& name, const QString& title, const QString& description,
                                    const QString& target, bool sticky, const QString& soundName);

private slots:
    void notificationClosed(uint identifier, uint reason);
    void actionInvoked(uint identifier, const QString& actionKey);

private:
    bool categoryIsShown(const QString& name) const;
    void shown(QDBusPendingCallWatcher* watcher, const QVariantMap& userInfo);
    void forget(uint identifier);
    void revealTarget(const QVariantMap& userInfo);

    QDBusConnection bus_;
    std::optional<platform::DBusServer> server_;
    QList<QVariantMap> active_;
    QHash<uint, QVariantMap> shownByIdentifier_;
    QTimer clearingTimer_;
};
