#include "tests/platform/ipc/EchoFixture.h"

#include "tests/platform/ipc/server/EchoProtocol.h"

#include <QDBusError>

void EchoFixture::SetUp()
{
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    ASSERT_TRUE(server.start(bus.address())) << server.errorString().toStdString();
    client = bus.connect();
    ASSERT_TRUE(client.isConnected()) << client.lastError().message().toStdString();
}

platform::DBusProxy EchoFixture::proxy(int timeoutMs) const
{
    return platform::DBusProxy(echoprotocol::serviceName(), echoprotocol::path(), echoprotocol::interface(), client,
                               timeoutMs);
}

platform::DBusProxy EchoFixture::proxy(const QString& serviceName) const
{
    return platform::DBusProxy(serviceName, echoprotocol::path(), echoprotocol::interface(), client, callTimeoutMs);
}
