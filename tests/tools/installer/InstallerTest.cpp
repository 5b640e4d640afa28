#include "tools/installer/InstallerAppDelegate.h"

#include "platform/system/DesktopEntry.h"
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

    // A home of the test's own for the real programs, without a display.
    static QProcessEnvironment homeEnvironment(const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        QDir().mkpath(home);
        return env;
    }

    // The installer beside a bundle of the built programs in `folder`, laid
    // out and with its entries written as the install rules leave them.
    void stageRealBundle(const QString& folder)
    {
        const QString pane = folder + QStringLiteral("/Ferlo.prefPane/Contents");
        const QString helper = pane + QStringLiteral("/bin/FerloHelper.app/Contents");
        const QString installer = folder + QStringLiteral("/Install-Ferlo.app/Contents");
        for (const QString& made : {pane + QStringLiteral("/lib"), helper + QStringLiteral("/bin"),
                                    installer + QStringLiteral("/bin"), installer + QStringLiteral("/Resources")})
            ASSERT_TRUE(QDir().mkpath(made));
        ASSERT_TRUE(QFile::copy(ferlotest::binaryDir() + QStringLiteral("/resources/Info.plist"),
                                pane + QStringLiteral("/Info.plist")));
        ASSERT_TRUE(QFile::link(QStringLiteral(FERLO_SETTINGS_PROGRAM), pane + QStringLiteral("/bin/ferlosettings")));
        ASSERT_TRUE(QFile::link(QStringLiteral(FERLO_PANE_LIBRARY), pane + QStringLiteral("/lib/libFerloPane.so")));
        // A copy, not a link: the bus must run the installed file itself.
        ASSERT_TRUE(QFile::copy(QStringLiteral(FERLO_HELPER_PROGRAM), helper + QStringLiteral("/bin/FerloHelper")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FERLO_HELPER_INFO_PLIST), helper + QStringLiteral("/Info.plist")));
        ASSERT_TRUE(writeFile(pane + QStringLiteral("/Resources/applications/com.vantorel.FerloSettings.desktop"),
                              "[Desktop Entry]\nType=Application\nName=Ferlo\nExec=ferlosettings %F\n"));
        QProcess write;
        write.start(QStringLiteral(FERLO_SETTINGS_PROGRAM), {QStringLiteral("--write-entries"), pane});
        ASSERT_TRUE(write.waitForFinished(60000));
        ASSERT_EQ(write.exitCode(), 0) << write.readAllStandardError().toStdString();
        ASSERT_TRUE(QFile::copy(QStringLiteral(FERLO_INSTALLER_PROGRAM), installer + QStringLiteral("/bin/Install-Ferlo")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../../../Ferlo.prefPane"),
                                installer + QStringLiteral("/Resources/Ferlo.prefPane")));
    }

    // Waits for a condition, generously: other programs may load the machine.
    static bool waitFor(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(180000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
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
        // No private copy outlives a failed run.
        EXPECT_EQ(QDir(env.temporaryRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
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

// The real installer on a staged bundle, in a home whose path holds a blank,
// an accent, a CJK letter and a "$": the settings host it starts installs the
// bundle in the user's data folder, removes the installer's private copy and
// shows its window, and the bus starts the installed helper from the
// activation file the host wrote.
TEST_F(InstallerTest, TheProgramInstallsOpensTheWindowAndTheBusStartsTheInstalledHelper)
{
    const QString home = path(QStringLiteral("my home é 漢字 $x"));
    const QString data = home + QStringLiteral("/.local/share");
    const QString tmp = home + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    QProcessEnvironment env = homeEnvironment(home);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    ferlotest::PrivateBus bus({data + QStringLiteral("/dbus-1/services")}, env);
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    ASSERT_NO_FATAL_FAILURE(stageRealBundle(home + QStringLiteral("/Downloads")));

    QProcess installer;
    installer.setProcessEnvironment(env);
    installer.setProcessChannelMode(QProcess::ForwardedChannels);
    installer.start(home + QStringLiteral("/Downloads/Install-Ferlo.app/Contents/bin/Install-Ferlo"), {});
    ASSERT_TRUE(installer.waitForFinished(60000));
    EXPECT_EQ(installer.exitCode(), 0);

    QDBusConnection connection = bus.connect();
    const QString settings = QStringLiteral("com.vantorel.FerloSettings");
    ASSERT_TRUE(waitFor([&] { return connection.interface()->isServiceRegistered(settings).value(); }))
        << "the settings window did not start";
    const QDBusReply<uint> owner = connection.interface()->servicePid(settings);
    ASSERT_TRUE(owner.isValid());
    // The installed settings library loaded: its first run stores its settings.
    const QString preferences = home + QStringLiteral("/.config/com.vantorel.Ferlo.plist");
    EXPECT_TRUE(waitFor([&] { return QFile::exists(preferences); })) << "the settings window did not open";
    // The installed tree is in place before the window registers: the
    // installer's private copy is gone by then.
    EXPECT_EQ(QDir(tmp).entryList({QStringLiteral("Install-Ferlo-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    ::kill(pid_t(owner.value()), SIGTERM);

    const QString installed = data + QStringLiteral("/Ferlo.prefPane/Contents");
    const QString helper = installed + QStringLiteral("/bin/FerloHelper.app/Contents/bin/FerloHelper");
    EXPECT_TRUE(QFile::exists(installed + QStringLiteral("/lib/libFerloPane.so")));
    // A launcher splits the entry's Exec line back into the installed program.
    const std::optional<platform::DesktopEntry> entry = platform::DesktopEntry::load(
        data + QStringLiteral("/applications/com.vantorel.FerloSettings.desktop"),
        QStringLiteral("com.vantorel.FerloSettings.desktop"), nullptr);
    ASSERT_TRUE(entry);
    platform::Error error;
    EXPECT_EQ(entry->commandLines({QStringLiteral("/r.ferlorules")}, {}, &error),
              QList<QStringList>({{installed + QStringLiteral("/bin/ferlosettings"), QStringLiteral("/r.ferlorules")}}))
        << error.description.toStdString();

    // The bus runs the helper named by the activation file.
    const QString scheduler = QStringLiteral("com.vantorel.FerloScheduler");
    const QDBusReply<void> started = connection.interface()->startService(scheduler);
    ASSERT_TRUE(started.isValid()) << started.error().message().toStdString();
    const QDBusReply<uint> helperPid = connection.interface()->servicePid(scheduler);
    ASSERT_TRUE(helperPid.isValid());
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(helperPid.value())).symLinkTarget(),
              QFileInfo(helper).canonicalFilePath());
    // It is stopped the way the set-up script tells: its own "terminate" over the bus.
    QProcess stop;
    stop.setProcessEnvironment(env);
    stop.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                                             QStringLiteral("--dest=") + scheduler,
                                             QStringLiteral("/com/vantorel/FerloScheduler"),
                                             QStringLiteral("com.vantorel.FerloHelper.terminate")});
    ASSERT_TRUE(stop.waitForFinished(60000));
    EXPECT_EQ(stop.exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(helperPid.value())); }))
        << "the helper did not end";
    EXPECT_TRUE(waitFor([&] { return !connection.interface()->isServiceRegistered(settings).value(); }));
}

// The host removes the installer's private copy also when the installation
// fails, and never a folder that is not such a copy.
TEST_F(InstallerTest, TheHostRemovesOnlyAnInstallersPrivateCopyAndAlsoWhenItFails)
{
    const QString home = path(QStringLiteral("home"));
    QProcessEnvironment env = homeEnvironment(home);
    // The data folder cannot be made: the installation fails.
    ASSERT_TRUE(writeFile(home + QStringLiteral("/.local/share"), "not a folder"));
    struct Row {
        const char* folder;
        QFile::Permissions permissions;
        bool removed;
    };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ExeUser;
    const Row rows[] = {
        {"Install-Ferlo-a1B2c3", owner, true},
        {"Downloads", owner, false},
        {"Install-Ferlo-open", owner | QFile::ReadGroup | QFile::ExeGroup, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        const QString folder = path(QString::fromLatin1(row.folder));
        const QString bundle = folder + QStringLiteral("/Ferlo.prefPane");
        ASSERT_TRUE(writeFile(bundle + QStringLiteral("/Contents/lib/libFerloPane.so"), "library"));
        ASSERT_TRUE(QFile::setPermissions(folder, row.permissions));
        QProcess host;
        ferlotest::PrivateBus::killWithParent(host);
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(FERLO_SETTINGS_PROGRAM),
                   {QStringLiteral("--install"), bundle, QStringLiteral("--installer-copy")});
        ASSERT_TRUE(host.waitForStarted());
        // Its alert waits for an answer; what it did before is what counts.
        if (row.removed) {
            EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(folder); }));
        } else {
            QByteArray said;
            EXPECT_TRUE(waitFor([&] {
                host.waitForReadyRead(100);
                said += host.readAllStandardError();
                return said.contains("left in place");
            })) << said.toStdString();
            EXPECT_TRUE(QFile::exists(bundle + QStringLiteral("/Contents/lib/libFerloPane.so")));
        }
        host.kill();
        host.waitForFinished(60000);
    }
}

} // namespace
