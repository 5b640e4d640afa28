#include "tools/installer/InstallerAppDelegate.h"

#include "host/PaneInstallation.h"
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
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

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
        environment.opener = [this](const QString& bundle) {
            opened_.append(bundle);
            return hostOutcome_;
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
        // The test's folder holds the home: the programs see its volumes only.
        EXPECT_TRUE(ferlotest::useOwnMountTable(env, QFileInfo(home).path()));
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
        // The library finds its bundle from where it lies: a link would lead
        // it out of the bundle. Nor a hard link: the installer rightly refuses
        // a file whose status changes while it copies, and the links that
        // tests running beside this one add and remove change the inode's.
        ASSERT_TRUE(QFile::copy(QStringLiteral(FERLO_PANE_LIBRARY), pane + QStringLiteral("/lib/libFerloPane.so")));
        // A copy, not a link: the bus must run the installed file itself.
        ASSERT_TRUE(QFile::copy(QStringLiteral(FERLO_HELPER_PROGRAM), helper + QStringLiteral("/bin/FerloHelper")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FERLO_HELPER_INFO_PLIST), helper + QStringLiteral("/Info.plist")));
        ASSERT_TRUE(writeFile(pane + QStringLiteral("/Resources/applications/com.vantorel.FerloSettings.desktop"),
                              "[Desktop Entry]\nType=Application\nName=Ferlo\nExec=ferlosettings %F\n"
                              "MimeType=application/x-ferlorules;\n"));
        ASSERT_TRUE(QDir().mkpath(pane + QStringLiteral("/Resources/mime/packages")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FERLO_RULES_MIME_TYPE),
                                pane + QStringLiteral("/Resources/mime/packages/ferlo-rules.xml")));
        QProcess write;
        write.start(QStringLiteral(FERLO_SETTINGS_PROGRAM), {QStringLiteral("--write-entries"), pane});
        ASSERT_TRUE(write.waitForFinished(60000));
        ASSERT_EQ(write.exitCode(), 0) << write.readAllStandardError().toStdString();
        ASSERT_TRUE(QFile::copy(QStringLiteral(FERLO_INSTALLER_PROGRAM), installer + QStringLiteral("/bin/Install-Ferlo")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../../../Ferlo.prefPane"),
                                installer + QStringLiteral("/Resources/Ferlo.prefPane")));
    }

    // Stages the installer and its bundle in `home`/Downloads and runs it
    // there with `env` on `bus` (which `env` is then set to), as a user would;
    // the installation ends once the installed window is up on the bus.
    void installFromDownloads(const QString& home, ferlotest::PrivateBus& bus, QProcessEnvironment& env)
    {
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        ASSERT_TRUE(QDir().mkpath(env.value(QStringLiteral("TMPDIR"))));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        ASSERT_NO_FATAL_FAILURE(stageRealBundle(home + QStringLiteral("/Downloads")));
        QProcess installer;
        installer.setProcessEnvironment(env);
        installer.setProcessChannelMode(QProcess::ForwardedChannels);
        installer.start(home + QStringLiteral("/Downloads/Install-Ferlo.app/Contents/bin/Install-Ferlo"), {});
        ASSERT_TRUE(installer.waitForFinished(180000));
        EXPECT_EQ(installer.exitCode(), 0);
        QDBusConnection connection = bus.connect();
        ASSERT_TRUE(waitFor([&] {
            return connection.interface()->isServiceRegistered(QStringLiteral("com.vantorel.FerloSettings")).value();
        })) << "the settings window did not start";
    }

    // What `process` wrote on its standard error until that held `text`, or
    // until it ended (or the generous wait passed).
    static QByteArray standardErrorUntil(QProcess& process, const char* text)
    {
        QByteArray said;
        waitFor([&] {
            process.waitForReadyRead(100);
            said += process.readAllStandardError();
            return said.contains(text) || process.state() == QProcess::NotRunning;
        });
        return said + process.readAllStandardError();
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
    // The stand-in host installed the copy (and removed it, as the real one does).
    Delegate::HostOutcome hostOutcome_ = installed();

    static Delegate::HostOutcome installed()
    {
        Delegate::HostOutcome outcome;
        outcome.started = outcome.exited = true;
        outcome.exitCode = 0;
        return outcome;
    }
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
        {"the settings host cannot be started",
         [](InstallerTest& test, Delegate::Environment&) {
             test.stageBundle();
             test.hostOutcome_ = {};
             test.hostOutcome_.error =
                 platform::Error{QStringLiteral("NSPOSIXErrorDomain"), ENOENT, QStringLiteral("no host")};
         },
         couldNot + QStringLiteral("There was a problem installing Ferlo. Please contact support for help.\n\nno host"),
         true},
        // It ended before it could say why: killed, crashed, or with a
        // status it gives for nothing else.
        {"the settings host is killed",
         [](InstallerTest& test, Delegate::Environment&) {
             test.stageBundle();
             test.hostOutcome_ = {};
             test.hostOutcome_.started = true;
             test.hostOutcome_.signal = SIGKILL;
             test.hostOutcome_.standardError = QByteArrayLiteral("ferlosettings: copying\n");
         },
         couldNot + QStringLiteral("There was a problem installing Ferlo. Please contact support for help.\n\n"
                                   "The settings program was ended by signal 9 (Killed) before Ferlo was installed."
                                   "\n\nferlosettings: copying"),
         true},
        {"the settings host ends with another status",
         [](InstallerTest& test, Delegate::Environment&) {
             test.stageBundle();
             test.hostOutcome_.exitCode = 1;
         },
         couldNot + QStringLiteral("There was a problem installing Ferlo. Please contact support for help.\n\n"
                                   "The settings program ended with status 1 before Ferlo was installed."),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        root_.remove();
        root_ = QTemporaryDir();
        alerts_.clear();
        opened_.clear();
        hostOutcome_ = installed();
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

// A host that failed and said so in its own alert gets no second alert; the
// copy goes all the same, whatever the host left of it.
TEST_F(InstallerTest, AHostThatSaidWhyItFailedGetsNoSecondAlert)
{
    stageBundle();
    hostOutcome_.exitCode = PaneInstallation::failureShownStatus;
    Delegate::Environment env = environment();
    Delegate delegate(env);
    EXPECT_EQ(delegate.applicationDidFinishLaunching(), 1);
    EXPECT_EQ(alerts_, QStringList());
    EXPECT_EQ(QDir(env.temporaryRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(InstallerTest, CopiesTheBundleIntoAFreshPrivateFolderAndOpensTheCopy)
{
    stageBundle();
    // What an earlier run left behind is not this run's to remove.
    const QString earlier = path(QStringLiteral("tmp/Install-Ferlo-earlier"));
    ASSERT_TRUE(writeFile(earlier + QStringLiteral("/Ferlo.prefPane/Contents/Info.plist"), "<plist/>\n"));
    QStringList folders;
    for (int run = 0; run < 2; ++run) {
        Delegate::Environment env = environment();
        // The host finds the copy in place, in a private folder.
        env.opener = [&](const QString& bundle) {
            opened_.append(bundle);
            const QString folder = QFileInfo(bundle).absolutePath();
            folders.append(folder);
            EXPECT_EQ(QFileInfo(folder).absolutePath(), path(QStringLiteral("tmp")));
            EXPECT_EQ(QFile::permissions(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
            // The carried link's bundle itself, not the link.
            EXPECT_FALSE(QFileInfo(bundle).isSymLink());
            EXPECT_TRUE(QFile::exists(bundle + QStringLiteral("/Contents/lib/libFerloPane.so")));
            return installed();
        };
        Delegate delegate(env);
        ASSERT_EQ(delegate.applicationDidFinishLaunching(), 0);
        EXPECT_EQ(opened_.last(), delegate.tempDir() + QStringLiteral("/Ferlo.prefPane"));
        EXPECT_FALSE(QFileInfo::exists(delegate.tempDir())) << "the copy outlived the run";
    }
    EXPECT_TRUE(alerts_.isEmpty());
    ASSERT_EQ(folders.size(), 2);
    EXPECT_NE(folders.at(0), folders.at(1));
    EXPECT_TRUE(QFile::exists(earlier + QStringLiteral("/Ferlo.prefPane/Contents/Info.plist")));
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
    QProcessEnvironment env = homeEnvironment(home);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    ferlotest::PrivateBus bus({data + QStringLiteral("/dbus-1/services")}, env);
    ASSERT_NO_FATAL_FAILURE(installFromDownloads(home, bus, env));

    QDBusConnection connection = bus.connect();
    const QString settings = QStringLiteral("com.vantorel.FerloSettings");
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

// The settings host ends before it has installed anything and before it
// could say why (here it is killed at once): the installer, which waits for
// it, says so in its alert, and the private copy does not stay behind.
TEST_F(InstallerTest, AnInstallStoppedBeforeTheHostCouldSayWhyEndsInAnAlertAndLeavesNoCopy)
{
    const QString home = path(QStringLiteral("home"));
    QProcessEnvironment env = homeEnvironment(home);
    const QString tmp = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    const QString installer = path(QStringLiteral("Install-Ferlo.app/Contents"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("Ferlo.prefPane/Contents/lib/libFerloPane.so")), "library"));
    const QString host = path(QStringLiteral("Ferlo.prefPane/Contents/bin/ferlosettings"));
    ASSERT_TRUE(writeFile(host, "#!/bin/sh\necho 'ferlosettings: starting' >&2\nkill -KILL $$\n"));
    ASSERT_TRUE(QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QDir().mkpath(installer + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(installer + QStringLiteral("/Resources")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FERLO_INSTALLER_PROGRAM), installer + QStringLiteral("/bin/Install-Ferlo")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../../Ferlo.prefPane"),
                            installer + QStringLiteral("/Resources/Ferlo.prefPane")));

    QProcess run;
    ferlotest::PrivateBus::killWithParent(run);
    run.setProcessEnvironment(env);
    run.start(installer + QStringLiteral("/bin/Install-Ferlo"), {});
    ASSERT_TRUE(run.waitForStarted());
    // The alert waits for an answer; it also goes to the standard error.
    const QByteArray said = standardErrorUntil(run, "signal 9");
    EXPECT_TRUE(said.contains("Could not install Ferlo")) << said.toStdString();
    EXPECT_TRUE(said.contains("The settings program was ended by signal 9")) << said.toStdString();
    EXPECT_TRUE(said.contains("ferlosettings: starting")) << "what the host said is shown too";
    EXPECT_EQ(QDir(tmp).entryList({QStringLiteral("Install-Ferlo-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    run.kill();
    run.waitForFinished(60000);
}

// What a new user meets after installing: the window, once opened, has made
// the helper a login item, so that the next session (a new bus, with no
// window and nothing that starts the helper through the bus) runs the
// installed helper from the autostart entry, read and split by GLib's
// launcher as a desktop does; and exported rules files are of Ferlo's type
// for the desktop's MIME database, so a file manager opens them in the window.
TEST_F(InstallerTest, AfterAnInstallTheNextSessionStartsTheHelperAndRulesFilesAreKnown)
{
    for (const char* tool : {"gio", "update-mime-database"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const QString home = path(QStringLiteral("a home é 漢字 $x"));
    const QString data = home + QStringLiteral("/.local/share");
    QProcessEnvironment env = homeEnvironment(home);
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    const QString installed = data + QStringLiteral("/Ferlo.prefPane/Contents");
    const QString helper = installed + QStringLiteral("/bin/FerloHelper.app/Contents/bin/FerloHelper");
    const QString entry = home + QStringLiteral("/.config/autostart/com.vantorel.FerloHelper.desktop");
    {
        ferlotest::PrivateBus bus({data + QStringLiteral("/dbus-1/services")}, env);
        ASSERT_NO_FATAL_FAILURE(installFromDownloads(home, bus, env));
        QDBusConnection connection = bus.connect();
        const QString settings = QStringLiteral("com.vantorel.FerloSettings");
        EXPECT_TRUE(waitFor([&] { return QFile::exists(entry); })) << "the window made no login item";
        // The window asks for the helper only after it wrote the login item:
        // both are up before the session ends, or a window ended in between
        // would never have asked.
        const QStringList names{settings, QStringLiteral("com.vantorel.FerloScheduler")};
        for (const QString& name : names)
            ASSERT_TRUE(waitFor([&] { return connection.interface()->isServiceRegistered(name).value(); }))
                << name.toStdString() << " did not start";
        // The session ends: the window and the helper it started end with it.
        for (const QString& name : names) {
            const QDBusReply<uint> owner = connection.interface()->servicePid(name);
            ASSERT_TRUE(owner.isValid());
            ::kill(pid_t(owner.value()), SIGTERM);
            EXPECT_TRUE(waitFor([&] { return !connection.interface()->isServiceRegistered(name).value(); }));
        }
    }

    // The next login: a new bus that starts nothing by itself.
    ferlotest::PrivateBus session;
    ASSERT_TRUE(session.isRunning()) << session.errorString().toStdString();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address());
    EXPECT_EQ(ferlotest::launchDesktopEntry(entry, env), 0);
    QDBusConnection connection = session.connect();
    const QString scheduler = QStringLiteral("com.vantorel.FerloScheduler");
    ASSERT_TRUE(waitFor([&] { return connection.interface()->isServiceRegistered(scheduler).value(); }))
        << "the login item did not start the helper";
    const QDBusReply<uint> helperPid = connection.interface()->servicePid(scheduler);
    ASSERT_TRUE(helperPid.isValid());
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(helperPid.value())).symLinkTarget(),
              QFileInfo(helper).canonicalFilePath());
    // It answers on the bus.
    const QDBusMessage running = connection.call(
        QDBusMessage::createMethodCall(scheduler, QStringLiteral("/com/vantorel/FerloScheduler"),
                                       QStringLiteral("com.vantorel.FerloHelper"), QStringLiteral("isRunning")),
        QDBus::Block, 60000);
    EXPECT_EQ(running.type(), QDBusMessage::ReplyMessage) << running.errorMessage().toStdString();
    ::kill(pid_t(helperPid.value()), SIGTERM);
    EXPECT_TRUE(waitFor([&] { return !connection.interface()->isServiceRegistered(scheduler).value(); }));

    // The desktop's MIME database, read by GLib as a file manager does.
    const QString rules = home + QStringLiteral("/Exported.ferlorules");
    ASSERT_TRUE(writeFile(rules, "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict/></plist>\n"));
    QProcess info;
    info.setProcessEnvironment(env);
    info.start(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                       QStringLiteral("standard::content-type"), rules});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(info.readAllStandardOutput().contains("standard::content-type: application/x-ferlorules"));
}

// The installed window dies as it starts (here: of a broken pipe, as it was
// once seen to): the settings host that installed it says so, instead of
// ending as if all were well with nothing on the screen.
TEST_F(InstallerTest, TheHostSaysSoWhenTheInstalledWindowEndsAsItOpens)
{
    const QString home = path(QStringLiteral("home"));
    QProcessEnvironment env = homeEnvironment(home);
    ferlotest::PrivateBus bus({}, env);
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const QString bundle = path(QStringLiteral("Install-Ferlo-a1B2c3/Ferlo.prefPane"));
    ASSERT_TRUE(writeFile(bundle + QStringLiteral("/Contents/lib/libFerloPane.so"), "library"));
    // Installs as the real host does; as the window, dies at once.
    const QString program = bundle + QStringLiteral("/Contents/bin/ferlosettings");
    ASSERT_TRUE(writeFile(program, QStringLiteral("#!/bin/sh\n[ \"$1\" = --install ] && exec '%1' \"$@\"\n"
                                                  "kill -PIPE $$\n").arg(QStringLiteral(FERLO_SETTINGS_PROGRAM)).toUtf8()));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess host;
    ferlotest::PrivateBus::killWithParent(host);
    host.setProcessEnvironment(env);
    host.start(program, {QStringLiteral("--install"), bundle});
    ASSERT_TRUE(host.waitForStarted());
    const QByteArray said = standardErrorUntil(host, "ended as it opened");
    EXPECT_TRUE(said.contains("Ferlo was installed, but its settings window ended as it opened."))
        << said.toStdString();
    EXPECT_EQ(host.state(), QProcess::Running) << "it ended before the user saw why";
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/.local/share/Ferlo.prefPane/Contents/lib/libFerloPane.so")));
    host.kill();
    host.waitForFinished(60000);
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
            const QByteArray said = standardErrorUntil(host, "left in place");
            EXPECT_TRUE(said.contains("left in place")) << said.toStdString();
            EXPECT_TRUE(QFile::exists(bundle + QStringLiteral("/Contents/lib/libFerloPane.so")));
        }
        host.kill();
        host.waitForFinished(60000);
    }
}

} // namespace
