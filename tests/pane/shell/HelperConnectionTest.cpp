#include "tests/pane/shell/PaneFixture.h"

#include "pane/shell/HelperConnection.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QProcess>

namespace panetest {
namespace {

class HelperConnectionTest : public PaneFixture {
protected:
    quint32 ownerPid()
    {
        const QDBusReply<uint> reply =
            control_.interface()->servicePid(ComVantorel_FerloCommon::schedulerServerName);
        return reply.isValid() ? reply.value() : 0;
    }

    QDBusConnection control_ = bus_.connect();
};

// A new version ends the running helper and starts the bundle's. The old one
// keeps its name until it has quit (here: not before the forced end kills it,
// as it ignores SIGTERM), and a start asked for before then would be answered
// "already running", leaving no helper at all once the old one is gone.
TEST_F(HelperConnectionTest, ANewVersionStartsTheNewHelperOnceTheOldOneHasLetGoOfItsName)
{
    const QString started = path(QStringLiteral("started"));
    // The new helper only says it was started.
    const QString newHelper = path(QStringLiteral("new-helper"));
    {
        QFile script(newHelper);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho started > \"%1\"\n").arg(started).toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ASSERT_TRUE(bus_.addService(ComVantorel_FerloCommon::schedulerServerName, newHelper, {}));
    QProcess old;
    ferlotest::PrivateBus::killWithParent(old);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
    old.setProcessEnvironment(environment);
    old.start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec '%1'")
                                         .arg(ferlotest::binaryDir() + QStringLiteral("/tests/support/fake_scheduler/fake_scheduler"))});
    ASSERT_TRUE(old.waitForReadyRead(30000));
    ASSERT_NE(ownerPid(), 0u);

    ComVantorel_FerloHelperConnection connection;
    connection.setNewVersion(true);
    connection.deployHelper();
    EXPECT_TRUE(processUntil([&] { return QFile::exists(started); })) << "no start was asked for";
    EXPECT_TRUE(processUntil([&] { return old.state() == QProcess::NotRunning; }));
    EXPECT_EQ(old.exitStatus(), QProcess::CrashExit) << "the old helper was killed";
}

} // namespace
} // namespace panetest
