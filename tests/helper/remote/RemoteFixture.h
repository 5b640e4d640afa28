#pragma once

#include "../../support/RemoteTestServer.h"
#include "../../support/TestKeyring.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace remotetest {

// Runs the event loop until `done` holds; false past a generous bound, so
// that a hang fails the test instead of stalling the run.
inline bool processEventsUntil(const std::function<bool()>& done, int boundMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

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
