// The server of the IPC tests: publishes an EchoService on the bus at the
// given address (under the given name, or the usual one), prints the ready
// line and serves until it is killed or its bus goes away (so that a copy
// the bus started ends with it). Usage: <program> <bus address> [<service name>]
#include "platform/ipc/DBusServer.h"
#include "tests/platform/ipc/server/EchoProtocol.h"
#include "tests/platform/ipc/server/EchoService.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: test_platform_ipc_server <bus address> [<service name>]\n", stderr);
        return 1;
    }
    QDBusConnection connection = QDBusConnection::connectToBus(arguments.at(1), QStringLiteral("server"));
    connection.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                       QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), &app,
                       SLOT(quit()));
    EchoService service;
    platform::DBusServer server(connection);
    platform::Error error;
    if (!server.publish(&service, echoprotocol::path(), arguments.value(2, echoprotocol::serviceName()), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return echoprotocol::publishFailed;
    }
    std::fputs(echoprotocol::readyLine().constData(), stdout);
    std::fflush(stdout);
    return app.exec();
}
