#include "model/files/Common.h"
#include "model/files/Folder.h"
#include "model/files/ParentFolder.h"
#include "tests/pemmet/SystemInfoFixture.h"
#include "tests/support/PrivateBus.h"

#include "platform/ipc/DBusCodec.h"

#include <QProcess>

#include <gtest/gtest.h>

using Common = ComVantorel_FerloCommon;

namespace {

constexpr int waitMs = 30000;

// A private bus set as the bus the common services use, and a fake scheduler
// (the common helper program) that a test can start on it; the user's folders
// are temporary ones, for the folders a test makes.
class CommonHelperProxy : public SystemInfoFixture {
protected:
    void SetUp() override
    {
        SystemInfoFixture::SetUp();
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        Common::setBusConnection(bus.connect());
        ASSERT_TRUE(Common::busConnection().isConnected());
    }

    void TearDown() override
    {
        stopScheduler();
        Common::setBusConnection(std::nullopt);
    }

    void startScheduler()
    {
        ferlotest::PrivateBus::killWithParent(scheduler);
        scheduler.start(FERLO_COMMON_HELPER, {"scheduler", bus.address()});
        ASSERT_EQ(nextLine(), "ready");
    }

    void stopScheduler()
    {
        if (scheduler.state() != QProcess::NotRunning) {
            scheduler.kill();
            scheduler.waitForFinished(waitMs);
        }
    }

    // The next line the fake scheduler prints about a call it received.
    QByteArray nextLine()
    {
        while (!scheduler.canReadLine() && scheduler.waitForReadyRead(waitMs)) {
        }
        return scheduler.readLine().trimmed();
    }

    ferlotest::PrivateBus bus;
    QProcess scheduler;
};

TEST_F(CommonHelperProxy, NoProxyWhileNobodyOwnsTheName)
{
    EXPECT_FALSE(Common::helperProxy());
    Common::runWatcherOnFolderWithIdentifier("5-42"); // goes nowhere, says nothing

    startScheduler();
    EXPECT_TRUE(Common::helperProxy());

    // Every call looks again: once the helper has given up its name, there is no proxy.
    platform::Error error;
    ASSERT_TRUE(Common::helperProxy()->call("withdraw", {}, nullptr, &error)) << error.toString().toStdString();
    EXPECT_FALSE(Common::helperProxy());
}

TEST_F(CommonHelperProxy, ReachesTheSchedulerByName)
{
    startScheduler();
    const std::optional<platform::DBusProxy> proxy = Common::helperProxy();
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->service(), "com.vantorel.FerloScheduler");
    EXPECT_EQ(proxy->path(), "/com/vantorel/FerloScheduler");
    EXPECT_EQ(proxy->interface(), "com.vantorel.FerloHelper");
    EXPECT_EQ(proxy->timeout(), Common::helperCallTimeoutMs);

    QVariantList reply;
    platform::Error error;
    ASSERT_TRUE(proxy->call("isRunning", {}, &reply, &error)) << error.toString().toStdString();
    EXPECT_EQ(nextLine(), "isRunning");
    ASSERT_EQ(reply.size(), 1);
    EXPECT_EQ(reply.first().toBool(), true);
}

TEST_F(CommonHelperProxy, RunWatcherSendsTheIdentifierOneWay)
{
    startScheduler();
    Common::runWatcherOnFolderWithIdentifier("16-2045-0");
    Common::runWatcherOnFolder(*ComVantorel_FerloFolder::parentFolder());
    EXPECT_EQ(nextLine(), "run 16-2045-0");
    EXPECT_EQ(nextLine(), "run parent");
}

} // namespace
