#pragma once

#include "platform/core/Error.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantList>

class QDBusMessage;

namespace platform {

// The client side of a server's interface: a bus name, an object path and a
// D-Bus interface on one connection. Every call has a timeout; nothing here
// needs an event loop, so a plain worker thread can call (QtDBus does the
// I/O on its own thread). A proxy is cheap to copy and safe to use from
// several threads at once.
class DBusProxy {
public:
    DBusProxy(QString service, QString path, QString interface, QDBusConnection connection, int timeoutMs);

    const QString& service() const { return service_; }
    const QString& path() const { return path_; }
    const QString& interface() const { return interface_; }
    const QDBusConnection& connection() const { return connection_; }
    int timeout() const { return timeoutMs_; }
    // The longest any later call waits for its answer, in milliseconds.
    void setTimeout(int timeoutMs) { timeoutMs_ = timeoutMs; }

    // Calls `method` and waits for its answer, at most timeout() ms. On
    // success `reply` receives the reply's arguments (as QtDBus delivers
    // them; read values with DBusCodec). Failures are IPC errors naming the
    // method and service: Timeout (a late answer is dropped), NoSuchService
    // (nobody owns the name), NotConnected, or RemoteError (the server
    // answered with an error, knows no such method, or left without answering).
    bool call(const QString& method, const QVariantList& arguments, QVariantList* reply,
              Error* error = nullptr) const;

    // Queues a one-way call and returns at once: the message asks for no
    // reply and never starts a service, so the server must already run.
    // Answers whether it was queued; it cannot tell whether it arrived.
    bool send(const QString& method, const QVariantList& arguments, Error* error = nullptr) const;

private:
    QDBusMessage message(const QString& method, const QVariantList& arguments) const;
    Error errorFor(const QString& method, const QDBusMessage& reply, qint64 waitedMs) const;
    Error notConnected(const QString& method) const;

    QString service_;
    QString path_;
    QString interface_;
    QDBusConnection connection_;
    int timeoutMs_;
};

} // namespace platform
