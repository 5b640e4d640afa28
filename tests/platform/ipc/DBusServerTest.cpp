#include "platform/ipc/DBusServer.h"
#include "platform/ipc/IpcError.h"
#include "tests/platform/ipc/EchoFixture.h"
#include "tests/platform/ipc/server/EchoProtocol.h"
#include "tests/platform/ipc/server/EchoService.h"

#include <gtest/gtest.h>

#include <optional>

using namespace platform;

namespace {

using DBusServerNames = EchoFixture;

const QString localName = QStringLiteral("com.vantorel.IpcTest.Local");
const QString localPath = QStringLiteral("/com/vantorel/IpcTest/Local");

} // namespace

TEST_F(DBusServerNames, SecondServerFindsTheNameTaken)
{
    EchoService service;
    DBusServer second(client);
    Error error;
    EXPECT_FALSE(second.publish(&service, echoprotocol::path(), echoprotocol::serviceName(), &error));
    EXPECT_TRUE(isIpcError(error, IpcError::NameTaken)) << error.toString().toStdString();
    EXPECT_TRUE(error.description.contains(echoprotocol::serviceName())) << error.description.toStdString();
    EXPECT_TRUE(error.description.contains(QLatin1String("already taken by another program")))
        << error.description.toStdString();
    // Nothing stays published, and the first server keeps its name.
    EXPECT_FALSE(second.isPublished());
    EXPECT_EQ(client.objectRegisteredAt(echoprotocol::path()), nullptr);
    EXPECT_TRUE(DBusServer::isNameOwned(client, echoprotocol::serviceName()));
    EXPECT_TRUE(proxy().call("records", {}, nullptr, &error)) << error.toString().toStdString();
}

TEST_F(DBusServerNames, NameIsOwnedWhilePublishedAndReleasedAfter)
{
    const QDBusConnection observer = bus.connect();
    EchoService service;
    std::optional<DBusServer> server(std::in_place, client);
    EXPECT_FALSE(DBusServer::isNameOwned(observer, localName));
    Error error;
    ASSERT_TRUE(server->publish(&service, localPath, localName, &error)) << error.toString().toStdString();
    EXPECT_TRUE(DBusServer::isNameOwned(observer, localName));
    EXPECT_EQ(client.objectRegisteredAt(localPath), &service);

    server.reset();
    EXPECT_FALSE(DBusServer::isNameOwned(observer, localName));
    EXPECT_EQ(client.objectRegisteredAt(localPath), nullptr);

    // Once released, the name can be published again.
    DBusServer again(client);
    EXPECT_TRUE(again.publish(&service, localPath, localName, &error)) << error.toString().toStdString();
}

TEST_F(DBusServerNames, PublishFailuresAreClearAndLeaveNothingBehind)
{
    EchoService service;
    QObject anonymous;
    DBusServer holder(client);
    Error error;
    ASSERT_TRUE(holder.publish(&service, localPath, localName, &error)) << error.toString().toStdString();

    const QDBusConnection disconnected{QStringLiteral("never connected")};
    struct Case { const char* name; QDBusConnection connection; QObject* object; QString path; QString serviceName;
                  IpcError code; const char* mentions; };
    const Case cases[] = {
        {"no interface", client, &anonymous, "/other", "com.vantorel.IpcTest.Other", IpcError::ExportFailed,
         "names no D-Bus interface"},
        {"invalid path", client, &service, "not/a/path", "com.vantorel.IpcTest.Other", IpcError::ExportFailed,
         "\"not/a/path\" is invalid or already in use"},
        {"path in use", client, &service, localPath, "com.vantorel.IpcTest.Other", IpcError::ExportFailed,
         "already in use"},
        {"invalid name", client, &service, "/other", "not a bus name", IpcError::ExportFailed,
         "Cannot register the bus name not a bus name"},
        {"name held on this connection", client, &service, "/other", localName, IpcError::NameTaken,
         "another server on this connection owns it"},
        {"not connected", disconnected, &service, "/other", "com.vantorel.IpcTest.Other", IpcError::NotConnected,
         "not connected"},
    };
    for (const Case& c : cases) {
        DBusServer server(c.connection);
        EXPECT_FALSE(server.publish(c.object, c.path, c.serviceName, &error)) << c.name;
        EXPECT_TRUE(isIpcError(error, c.code)) << c.name << ": " << error.toString().toStdString();
        EXPECT_TRUE(error.description.contains(QLatin1String(c.mentions)))
            << c.name << ": " << error.description.toStdString();
        EXPECT_FALSE(server.isPublished()) << c.name;
        EXPECT_EQ(client.objectRegisteredAt(QStringLiteral("/other")), nullptr) << c.name;
    }
    EXPECT_FALSE(DBusServer::isNameOwned(disconnected, localName));
    // The holder was not disturbed by any of it.
    EXPECT_TRUE(DBusServer::isNameOwned(client, localName));
    EXPECT_EQ(client.objectRegisteredAt(localPath), &service);
}
