#include "platform/ipc/DBusCodec.h"
#include "platform/ipc/DBusProxy.h"
#include "platform/ipc/IpcError.h"
#include "tests/platform/ipc/EchoFixture.h"
#include "tests/platform/ipc/server/EchoProtocol.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

namespace {

using DBusProxyCalls = EchoFixture;

testing::AssertionResult failsWith(const Error& error, IpcError code, const QStringList& mentions)
{
    if (!isIpcError(error, code))
        return testing::AssertionFailure() << "unexpected error " << error.toString().toStdString();
    for (const QString& text : mentions) {
        if (!error.description.contains(text))
            return testing::AssertionFailure() << "\"" << text.toStdString() << "\" missing from "
                                               << error.description.toStdString();
    }
    return testing::AssertionSuccess();
}

// The server's records as one readable line.
std::string joined(const QVariant& records)
{
    return records.toStringList().join(QLatin1Char('|')).toStdString();
}

} // namespace

TEST_F(DBusProxyCalls, CallOutlivingItsTimeoutFailsPromptly)
{
    const int timeoutMs = 200;
    QElapsedTimer clock;
    clock.start();
    Error error;
    QVariantList reply{"untouched"};
    EXPECT_FALSE(proxy(timeoutMs).call("answerAfter", {echoprotocol::longestDelayMs}, &reply, &error));
    // Failed on its own timeout, long before the server would have answered.
    EXPECT_LT(clock.elapsed(), echoprotocol::longestDelayMs);
    EXPECT_TRUE(failsWith(error, IpcError::Timeout, {"answerAfter", echoprotocol::serviceName(), "200 ms"}));
    EXPECT_EQ(reply, QVariantList{"untouched"});

    // A late answer within the timeout is fine, and the server still serves.
    EXPECT_TRUE(proxy().call("answerAfter", {10}, &reply, &error)) << error.toString().toStdString();
    EXPECT_TRUE(reply.isEmpty());
}

TEST_F(DBusProxyCalls, OneWaySendReachesTheServerWithoutWaiting)
{
    Error error;
    ASSERT_TRUE(proxy().send("record", {"first"}, &error)) << error.toString().toStdString();
    ASSERT_TRUE(proxy().send("record", {"second"}, &error)) << error.toString().toStdString();
    // Messages from one connection arrive in order, so this call sees both.
    QVariantList reply;
    ASSERT_TRUE(proxy().call("records", {}, &reply, &error)) << error.toString().toStdString();
    EXPECT_EQ(joined(reply.value(0)), "first|second");
    // Calls do want their reply (the server can tell them apart).
    ASSERT_TRUE(proxy().call("record", {"third"}, nullptr, &error)) << error.toString().toStdString();
    ASSERT_TRUE(proxy().call("records", {}, &reply, &error)) << error.toString().toStdString();
    EXPECT_EQ(joined(reply.value(0)), "first|second|third (reply wanted)");
}

TEST_F(DBusProxyCalls, OneWaySendNeverStartsAService)
{
    const QString activatable = QStringLiteral("com.vantorel.IpcTest.Activatable");
    ASSERT_TRUE(bus.addService(activatable, QStringLiteral(FERLO_IPC_TEST_SERVER), {bus.address(), activatable}))
        << bus.errorString().toStdString();
    Error error;
    EXPECT_TRUE(proxy(activatable).send("record", {"lost"}, &error)) << error.toString().toStdString();
    // A call may start the service. Had the send started it, the bus would
    // have queued the note for the new server ahead of this call.
    QVariantList reply;
    ASSERT_TRUE(proxy(activatable).call("records", {}, &reply, &error)) << error.toString().toStdString();
    EXPECT_EQ(joined(reply.value(0)), "");
}

TEST_F(DBusProxyCalls, FailuresNameTheMethodAndService)
{
    const QString nobody = QStringLiteral("com.vantorel.IpcTest.Nobody");
    QDBusConnection disconnected{QStringLiteral("never connected")};
    const DBusProxy offline(echoprotocol::serviceName(), echoprotocol::path(), echoprotocol::interface(),
                            disconnected, callTimeoutMs);
    struct Case { const char* name; DBusProxy proxy; QString method; QVariantList arguments; IpcError code;
                  QStringList mentions; };
    const Case cases[] = {
        {"nobody owns the name", proxy(nobody), "echo", {1}, IpcError::NoSuchService, {"echo", nobody}},
        {"server refuses", proxy(), "refuse", {}, IpcError::RemoteError,
         {"refuse", echoprotocol::serviceName(), "refused on purpose", "com.vantorel.IpcTest.Error.Refused"}},
        {"no such method", proxy(), "vanish", {}, IpcError::RemoteError, {"vanish", echoprotocol::serviceName()}},
        {"wrong arguments", proxy(), "answerAfter", {"soon"}, IpcError::RemoteError, {"answerAfter"}},
        {"not connected", offline, "echo", {1}, IpcError::NotConnected, {"echo", echoprotocol::serviceName()}},
    };
    for (const Case& c : cases) {
        Error error;
        EXPECT_FALSE(c.proxy.call(c.method, c.arguments, nullptr, &error)) << c.name;
        EXPECT_TRUE(failsWith(error, c.code, c.mentions)) << c.name;
    }

    Error error;
    EXPECT_FALSE(offline.send("record", {"lost"}, &error));
    EXPECT_TRUE(failsWith(error, IpcError::NotConnected, {"record"}));
}

TEST_F(DBusProxyCalls, ServerLeavingWithoutAnswerIsNoTimeout)
{
    Error error;
    EXPECT_FALSE(proxy().call("leaveWithoutAnswer", {}, nullptr, &error));
    EXPECT_TRUE(failsWith(error, IpcError::RemoteError, {"leaveWithoutAnswer", echoprotocol::serviceName()}));
    EXPECT_FALSE(proxy().call("records", {}, nullptr, &error));
    EXPECT_TRUE(failsWith(error, IpcError::NoSuchService, {"records", echoprotocol::serviceName()}));
}

TEST_F(DBusProxyCalls, PlainThreadsCallWithoutAnEventLoop)
{
    const DBusProxy shared = proxy();
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < int(failures.size()); ++t) {
        threads.emplace_back([&shared, &failures, t] {
            for (int i = 0; i < 25; ++i) {
                const Value sent = Dictionary{{"thread", t}, {"call", i}};
                QVariantList reply;
                Value echoed;
                if (!shared.call("echo", {QVariant::fromValue(DBusCodec::encodeVariant(sent))}, &reply)
                    || !DBusCodec::decode(reply.value(0), &echoed) || !echoed.isEqual(sent))
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
