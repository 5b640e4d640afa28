#pragma once

#include "platform/ipc/DBusProxy.h"
#include "tests/platform/ipc/EchoServerProcess.h"
#include "tests/support/PrivateBus.h"

#include <gtest/gtest.h>

// A private bus, the test server in its own process on it, and a connection
// for the test as the client.
class EchoFixture : public ::testing::Test {
protected:
    static constexpr int callTimeoutMs = 20000;

    void SetUp() override;
    // A proxy for the test server (or for `serviceName`) on the client connection.
    platform::DBusProxy proxy(int timeoutMs = callTimeoutMs) const;
    platform::DBusProxy proxy(const QString& serviceName) const;

    ferlotest::PrivateBus bus;
    EchoServerProcess server;
    QDBusConnection client{QString()};
};
