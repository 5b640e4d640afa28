#pragma once

#include "../../support/RemoteTestServer.h"
#include "../../support/TestKeyring.h"

#include "../../support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace remotetest {

using ferlotest::processEventsUntil;

// Why the keyring of the tests' bus cannot be used; empty when it can.
inline QString keyringProblem()
{
    return ferlotest::TestKeyring::shared().skipReason();
}

// A started loopback server, or none when it cannot run here (*skip says why).
inline std::unique_ptr<ferlotest::RemoteTestServer> startServer(ferlotest::RemoteTestServer::Kind kind, QString* skip)
{
    auto server = std::make_unique<ferlotest::RemoteTestServer>(kind);
    if (!server->skipReason().isEmpty()) {
        *skip = server->skipReason();
        return nullptr;
    }
    EXPECT_TRUE(server->failure().isEmpty()) << server->failure().toStdString();
    return server->failure().isEmpty() ? std::move(server) : nullptr;
}

} // namespace remotetest
