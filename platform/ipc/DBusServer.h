#pragma once

#include "platform/core/Error.h"

#include <QDBusConnection>
#include <QString>

class QObject;

namespace platform {

// Publishes one QObject as a server: its public slots and signals become
// the methods and signals of the D-Bus interface named by the object's
// Q_CLASSINFO("D-Bus Interface", "..."), at an object path, and the server is
// found by a well-known bus name. Calls reach the object through its
// thread's event loop, so that thread must run one (a modal loop does).
// Destroying the server releases the name and withdraws the object; the
// object itself is not owned.
class DBusServer {
public:
    // Whether a newer server may take the name over. With Replace, publish
    // takes the name from an owner that allows it, and lets a later server
    // take it in turn; the owner that loses it hears NameLost
    // (QDBusConnectionInterface::serviceUnregistered on its connection).
    enum class Takeover { Refuse, Replace };

    explicit DBusServer(QDBusConnection connection);
    ~DBusServer();
    DBusServer(const DBusServer&) = delete;
    DBusServer& operator=(const DBusServer&) = delete;

    // Exports `object` at `path`, then asks for `serviceName` without queueing
    // for it. Fails, leaving nothing published, with an IPC error: NameTaken
    // when another connection (or another server on this one) owns the name,
    // ExportFailed when the object declares no interface, the path is invalid
    // or in use, or the bus refuses the name, NotConnected without a bus. A
    // failed publish may be retried (say, after the owner has gone).
    bool publish(QObject* object, const QString& path, const QString& serviceName, Error* error = nullptr,
                 Takeover takeover = Takeover::Refuse);
    // Releases the name and withdraws the object; nothing when not published.
    void unpublish();

    bool isPublished() const { return !serviceName_.isEmpty(); }
    QString serviceName() const { return serviceName_; }
    QString path() const { return path_; }
    QDBusConnection connection() const { return connection_; }

    // Whether some connection on `connection`'s bus owns `serviceName` now.
    static bool isNameOwned(const QDBusConnection& connection, const QString& serviceName);

private:
    bool requestName(const QString& serviceName, Takeover takeover, Error* error);
    QString ownerOf(const QString& serviceName) const;

    QDBusConnection connection_;
    QString path_;
    QString serviceName_;
};

} // namespace platform
