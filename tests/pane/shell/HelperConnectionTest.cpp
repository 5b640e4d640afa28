#include "tests/pane/shell/PaneFixture.h"

#include "model/engine/HelperLoginItem.h"
#include "pane/shell/HelperConnection.h"
#include "platform/system/AutostartEntry.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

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

// A bundle whose helper is a script that records how it was started, at a
// path a launcher only gets right when the Exec line is quoted properly.
class LoginItemTest : public HelperConnectionTest {
protected:
    void SetUp() override
    {
        HelperConnectionTest::SetUp();
        bundle_ = path(QStringLiteral("home/Apps é 漢字 \"$HOME\" `x` back\\slash/Ferlo.prefPane"));
        helper_ = bundle_ + QStringLiteral("/Contents/bin/FerloHelper.app/Contents/bin/FerloHelper");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(helper_).absolutePath()));
        for (const QString& bundle : {bundle_, bundle_ + QStringLiteral("/Contents/bin/FerloHelper.app")}) {
            QFile info(bundle + QStringLiteral("/Contents/Info.plist"));
            ASSERT_TRUE(info.open(QIODevice::WriteOnly));
            info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n");
        }
        QFile script(helper_);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '%1'\n").arg(record()).toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ComVantorel_FerloCommon::setFerloBundle(platform::Bundle::bundleWithPath(bundle_));
        ASSERT_EQ(ComVantorel_FerloHelperConnection::helperExecutablePath(), helper_);
    }
    void TearDown() override
    {
        ComVantorel_FerloCommon::setFerloBundle(std::nullopt);
        HelperConnectionTest::TearDown();
    }

    QString record() const { return path(QStringLiteral("started-as")); }
    QString entry() const
    {
        return path(QStringLiteral("home/XDG_CONFIG_HOME/autostart/")) + ComVantorel_FerloHelperLoginItem::desktopId;
    }

    // Runs the entry as a desktop's session does at login, with GLib's
    // launcher (not our reader), and answers the command line it ran.
    QStringList startAsAtLogin()
    {
        QFile::remove(record());
        EXPECT_EQ(ferlotest::launchDesktopEntry(entry(), QProcessEnvironment::systemEnvironment(),
                                                ferlotest::generousWaitMs),
                  0);
        EXPECT_TRUE(processUntil([&] { return QFileInfo(record()).size() > 0; })) << "the helper was not started";
        QFile started(record());
        if (!started.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(started.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString bundle_;
    QString helper_;
};

// Deploying registers the bundle's helper to start at login; the session's
// launcher runs exactly that program, however odd its path. Ending the
// helper takes the registration away again.
TEST_F(LoginItemTest, DeployingRegistersTheHelperToStartAtLoginAndEndingItRemovesThat)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        GTEST_SKIP() << "GLib's launcher (gio, libglib2.0-bin) is not installed";
    ComVantorel_FerloHelperConnection connection;
    connection.deployHelper();
    ASSERT_TRUE(QFile::exists(entry())) << "no login item was written";
    EXPECT_EQ(startAsAtLogin(), QStringList{helper_});
    // Deploying again, with the entry in place, leaves it as it is.
    const QDateTime written = QFileInfo(entry()).lastModified();
    connection.deployHelper();
    EXPECT_EQ(QFileInfo(entry()).lastModified(), written);

    connection.undeployHelper();
    EXPECT_FALSE(QFile::exists(entry()));
}

// An entry that starts another copy of the helper (another bundle) is
// replaced by deploying, and left alone when this bundle's helper is ended.
// (A "%" in a program's path is written "%%", which launchers read back; the
// GLib and systemd readers still look for the file under the unexpanded
// name, so only our reader runs such an entry.)
TEST_F(LoginItemTest, EndingTheHelperLeavesAnotherBundlesLoginItemAlone)
{
    const QString elsewhere = QStringLiteral("/opt/100% \"else\" $where/FerloHelper");
    const QByteArray other =
        platform::AutostartEntry::text(ComVantorel_FerloHelperLoginItem::description(elsewhere));
    EXPECT_TRUE(other.contains("Exec=\"/opt/100%% \\\\\"else\\\\\" \\\\$where/FerloHelper\"\n")) << other.constData();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry()).absolutePath()));
    {
        QFile file(entry());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(other);
    }
    ComVantorel_FerloHelperConnection connection;
    connection.undeployHelper();
    EXPECT_EQ(platform::AutostartEntry::commandLine(entry()), QStringList{elsewhere});
    connection.deployHelper();
    EXPECT_EQ(platform::AutostartEntry::commandLine(entry()), QStringList{helper_});
}

} // namespace
} // namespace panetest
