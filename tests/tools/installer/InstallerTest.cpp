#include "tools/installer/InstallerAppDelegate.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

using Delegate = FerloInstallerAppDelegate;

bool writeFile(const QString& file, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size();
}

class InstallerTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }

    QString path(const QString& relative) const { return root_.filePath(relative); }
    QString contents() const { return path(QStringLiteral("Install-Ferlo.app/Contents")); }

    // A small bundle among the installer's resources, carried as a link to
    // the staged bundle as the install rules leave it.
    void stageBundle()
    {
        ASSERT_TRUE(writeFile(path(QStringLiteral("Ferlo.prefPane/Contents/Info.plist")), "<plist/>\n"));
        ASSERT_TRUE(writeFile(path(QStringLiteral("Ferlo.prefPane/Contents/lib/libFerloPane.so")), "library"));
        ASSERT_TRUE(QDir().mkpath(contents() + QStringLiteral("/Resources")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../../../Ferlo.prefPane"),
                                contents() + QStringLiteral("/Resources/Ferlo.prefPane")));
    }

    Delegate::Environment environment()
    {
        Delegate::Environment environment;
        environment.contents = contents();
        environment.temporaryRoot = path(QStringLiteral("tmp"));
        QDir().mkpath(environment.temporaryRoot);
        environment.alert = [this](const QString& message, const QString& text) {
            alerts_.append(message + QStringLiteral(" / ") + text);
        };
        environment.opener = [this](const QString& bundle, platform::Error* error) {
            opened_.append(bundle);
            if (openerFails_)
                *error = platform::Error{QStringLiteral("NSPOSIXErrorDomain"), ENOENT, QStringLiteral("no host")};
            return !openerFails_;
        };
        return environment;
    }

    QTemporaryDir root_;
    QStringList alerts_;
    QStringList opened_;
    bool openerFails_ = false;
};

// Each failure of the installation shows its one alert, opens nothing and ends the run.
TEST_F(InstallerTest, EachFailureShowsItsAlertAndEndsTheRun)
{
    struct Row {
        const char* name;
        std::function<void(InstallerTest&, Delegate::Environment&)> arrange;
        QString alert;
        bool opens;
    };
    const QString couldNot = Delegate::couldNotInstall + QStringLiteral(" / ");
    const QList<Row> rows{
        {"the bundle is missing", [](InstallerTest&, Delegate::Environment&) {},
         couldNot + QStringLiteral("Installer is missing the software to install. Please contact support for help."),
         false},
        {"no temporary folder can be made",
         [](InstallerTest& test, Delegate::Environment& environment) {
             test.stageBundle();
             ASSERT_TRUE(writeFile(test.path(QStringLiteral("file")), "x"));
             environment.temporaryRoot = test.path(QStringLiteral("file/tmp"));
         },
         couldNot + QStringLiteral("Could not create a temporary folder in "), false},
        {"the copy fails",
         [](InstallerTest& test, Delegate::Environment&) {
             test.stageBundle();
             ASSERT_EQ(::mkfifo(QFile::encodeName(test.path(QStringLiteral("Ferlo.prefPane/Contents/pipe"))), 0600), 0);
         },
         couldNot, false},
        {"the settings host cannot be asked",
         [](InstallerTest& test, Delegate::Environment&) {
             test.stageBundle();
             test.openerFails_ = true;
         },
         couldNot + QStringLiteral("There was a problem installing Ferlo. Please contact support for help.\n\nno host"),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        root_.remove();
        root_ = QTemporaryDir();
        alerts_.clear();
        opened_.clear();
        openerFails_ = false;
        Delegate::Environment env = environment();
        row.arrange(*this, env);
        Delegate delegate(env);
        EXPECT_EQ(delegate.applicationDidFinishLaunching(), 1);
        ASSERT_EQ(alerts_.size(), 1);
        EXPECT_TRUE(alerts_.first().startsWith(row.alert)) << alerts_.first().toStdString();
        EXPECT_EQ(!opened_.isEmpty(), row.opens);
    }
}

TEST_F(InstallerTest, CopiesTheBundleIntoAFreshPrivateFolderAndOpensTheCopy)
{
    stageBundle();
    QStringList folders;
    for (int run = 0; run < 2; ++run) {
        Delegate delegate(environment());
        ASSERT_EQ(delegate.applicationDidFinishLaunching(), 0);
        folders.append(delegate.tempDir());
        EXPECT_EQ(opened_.last(), delegate.tempDir() + QStringLiteral("/Ferlo.prefPane"));
        EXPECT_EQ(QFileInfo(delegate.tempDir()).absolutePath(), path(QStringLiteral("tmp")));
        EXPECT_EQ(QFile::permissions(delegate.tempDir()),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                      | QFile::ExeUser);
        // The carried link's bundle itself, not the link.
        EXPECT_FALSE(QFileInfo(opened_.last()).isSymLink());
        EXPECT_TRUE(QFile::exists(opened_.last() + QStringLiteral("/Contents/lib/libFerloPane.so")));
    }
    EXPECT_TRUE(alerts_.isEmpty());
    EXPECT_NE(folders.at(0), folders.at(1));
    EXPECT_TRUE(QFile::exists(folders.at(0) + QStringLiteral("/Ferlo.prefPane/Contents/Info.plist")));
}

// The real installer on a staged bundle: the settings host it starts installs
// the bundle in the user's data folder and shows its window.
TEST_F(InstallerTest, TheProgramInstallsAndOpensTheSettingsWindow)
{
    ferlotest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    const QString pane = path(QStringLiteral("Ferlo.prefPane/Contents"));
    ASSERT_TRUE(QDir().mkpath(pane + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(pane + QStringLiteral("/lib")));
    ASSERT_TRUE(QDir().mkpath(contents() + QStringLiteral("/bin")));
    ASSERT_TRUE(QFile::copy(ferlotest::binaryDir() + QStringLiteral("/resources/Info.plist"),
                            pane + QStringLiteral("/Info.plist")));
    ASSERT_TRUE(QFile::link(QStringLiteral(FERLO_SETTINGS_PROGRAM), pane + QStringLiteral("/bin/ferlosettings")));
    ASSERT_TRUE(QFile::link(QStringLiteral(FERLO_PANE_LIBRARY), pane + QStringLiteral("/lib/libFerloPane.so")));
    ASSERT_TRUE(writeFile(pane + QStringLiteral("/Resources/applications/com.vantorel.FerloSettings.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Ferlo\nExec=/elsewhere/ferlosettings %F\n"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FERLO_INSTALLER_PROGRAM), contents() + QStringLiteral("/bin/Install-Ferlo")));
    ASSERT_TRUE(QDir().mkpath(contents() + QStringLiteral("/Resources")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../../Ferlo.prefPane"),
                            contents() + QStringLiteral("/Resources/Ferlo.prefPane")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    const QString data = path(QStringLiteral("home/.local/share"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("home/.cache")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("home/.local/state")));
    env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    QDir().mkpath(path(QStringLiteral("tmp")));
    QProcess installer;
    installer.setProcessEnvironment(env);
    installer.setProcessChannelMode(QProcess::ForwardedChannels);
    installer.start(contents() + QStringLiteral("/bin/Install-Ferlo"), {});
    ASSERT_TRUE(installer.waitForFinished(60000));
    EXPECT_EQ(installer.exitCode(), 0);

    QDBusConnection connection = bus.connect();
    const QString settings = QStringLiteral("com.vantorel.FerloSettings");
    QDeadlineTimer deadline(120000);
    while (!connection.interface()->isServiceRegistered(settings).value() && !deadline.hasExpired())
        QThread::msleep(50);
    const QDBusReply<uint> owner = connection.interface()->servicePid(settings);
    ASSERT_TRUE(owner.isValid()) << "the settings window did not start";
    // The installed settings library loaded: its first run stores its settings.
    const QString preferences = path(QStringLiteral("home/.config/com.vantorel.Ferlo.plist"));
    while (!QFile::exists(preferences) && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(preferences)) << "the settings window did not open";
    ::kill(pid_t(owner.value()), SIGTERM);

    const QString installed = data + QStringLiteral("/Ferlo.prefPane/Contents");
    EXPECT_TRUE(QFile::exists(installed + QStringLiteral("/Info.plist")));
    EXPECT_TRUE(QFile::exists(installed + QStringLiteral("/lib/libFerloPane.so")));
    QFile activation(data + QStringLiteral("/dbus-1/services/com.vantorel.FerloScheduler.service"));
    ASSERT_TRUE(activation.open(QIODevice::ReadOnly));
    EXPECT_TRUE(activation.readAll().contains(
        QFile::encodeName(installed + QStringLiteral("/bin/FerloHelper.app/Contents/bin/FerloHelper"))));
    QFile entry(data + QStringLiteral("/applications/com.vantorel.FerloSettings.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains(QFile::encodeName(QStringLiteral("Exec=") + installed
                                                           + QStringLiteral("/bin/ferlosettings %F"))));
    deadline = QDeadlineTimer(60000);
    while (connection.interface()->isServiceRegistered(settings).value() && !deadline.hasExpired())
        QThread::msleep(50);
}

} // namespace
