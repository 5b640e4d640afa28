#pragma once

#include "../../support/RemoteTestServer.h"
#include "../../support/TestKeyring.h"

#include "../../support/widgets/WidgetTestSupport.h"

#include "helper/remote/FerloConnectionSettingsWindowController.h"

#include <QPushButton>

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

// Fills the connection form with the address and password of `server`, as
// the user would, and asks to connect. Wrap in ASSERT_NO_FATAL_FAILURE: a
// form that cannot connect ends the test.
inline void connectTo(FerloConnectionSettingsWindowController& form, const ferlotest::RemoteTestServer& server)
{
    form.setURL(server.url());
    form.setPassword(server.password());
    form.validate();
    ASSERT_TRUE(form.connectButton()->isEnabled());
    form.connectButton()->click();
}

} // namespace remotetest
