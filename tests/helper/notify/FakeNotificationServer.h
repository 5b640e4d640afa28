#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The desktop's notification service and file manager, in the test's own
// process on its own connection: they record what they are sent, and the test
// makes the service say that a notification was closed or clicked.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        uint identifier = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    explicit FakeNotificationServer(QDBusConnection bus);
    bool isServing() const { return serving_; }

    QList<Shown> shown;
    QList<uint> closedByCaller;

    void emitClosed(uint identifier, uint reason);
    void emitClicked(uint identifier);

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint identifier);
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }

private:
    QDBusConnection bus_;
    bool serving_ = false;
    uint next_ = 1;
};

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    explicit FakeFileManager(QDBusConnection bus);
    QStringList shownItems;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);
};
