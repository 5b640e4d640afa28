#include "host/SettingsHostService.h"
#include "model/files/Common.h"
#include "pane/shell/Pref.h"
#include "platform/core/PreferenceDomain.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <optional>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Started programs may be slow under a loaded machine's sanitised build;
// every wait is bounded by this much.
constexpr int boundMs = 120000;

// The settings program as the desktop starts it, in a home of the test's own
// with the "Debug" preference on (so the settings library reports each file
// it receives on its standard error), on the test's private bus, on Qt's
// offscreen platform.
class SettingsHostProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(bus_.isRunning()) << bus_.errorString().toStdString();
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.remove(QStringLiteral("DISPLAY"));
        environment_.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment_.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
        environment_.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/.local/share")));
        environment_.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("home/.cache")));
        environment_.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("home/.local/state")));
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        ASSERT_TRUE(ferlotest::useOwnMountTable(environment_, root_.path()));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("home/.config"))));
        platform::PreferenceDomain preferences(ComVantorel_FerloCommon::preferencesDomainName,
                                               path(QStringLiteral("home/.config")));
        ASSERT_TRUE(preferences.setValue(ComVantorel_FerloPref::debugKey, platform::Value(1)));
        ASSERT_TRUE(preferences.synchronize());
    }

    void TearDown() override
    {
        if (window_.state() != QProcess::NotRunning) {
            window_.terminate();
            if (!window_.waitForFinished(boundMs))
                window_.kill();
        }
        if (HasFailure())
            std::fprintf(stderr, "The window's output:\n%s\n", windowOutput_.constData());
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }

    // An exported rules file (its content does not matter until the import).
    QString makeRulesFile(const QString& relative)
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        return file;
    }

    // Starts the first window, whose standard error gathers in windowOutput_.
    void launchWindow(const QStringList& files = {})
    {
        prepare(window_, files);
        QObject::connect(&window_, &QProcess::readyReadStandardError,
                         [this] { windowOutput_ += window_.readAllStandardError(); });
        window_.start();
    }

    // The settings program from the build tree with the settings library in
    // the test's environment, to be ended with the test should that die.
    void prepare(QProcess& process, const QStringList& files) const
    {
        process.setProgram(QStringLiteral(FERLO_SETTINGS_PROGRAM));
        process.setArguments(QStringList{QStringLiteral("--pane"), QStringLiteral(FERLO_PANE_LIBRARY)} + files);
        process.setProcessEnvironment(environment_);
        ferlotest::PrivateBus::killWithParent(process);
    }

    // Starts the first window and waits until it answers on the bus.
    void startWindow()
    {
        launchWindow();
        std::optional<QDBusPendingCall> call;
        ASSERT_TRUE(ferlotest::processEventsUntil([&] {
            if (window_.state() == QProcess::NotRunning)
                return true;
            if (call && !call->isFinished())
                return false;
            if (call && !call->isError())
                return true;
            call = connection_.asyncCall(activateMessage(), boundMs);
            return false;
        }, boundMs)) << "the window never answered";
        ASSERT_EQ(window_.state(), QProcess::Running) << "the window ended";
    }

    static QDBusMessage applicationCall(const QString& method)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(SettingsHostService::serviceName, SettingsHostService::objectPath,
                                           SettingsHostService::interfaceName, method);
        message.setAutoStartService(false);
        return message;
    }
    static QDBusMessage activateMessage() { return applicationCall(QStringLiteral("Activate")) << QVariantMap(); }

    // Runs a second start of the program to its end: its exit code, -1 when
    // it crashed or never ended; what it printed goes to `output`.
    int runSecondStart(const QStringList& files, const QString& workingDirectory, QByteArray* output)
    {
        QProcess second;
        prepare(second, files);
        second.setWorkingDirectory(workingDirectory);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start();
        const bool ended = second.waitForFinished(boundMs);
        *output = second.readAll();
        if (!ended) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    static QByteArray receivedLine(const QString& file)
    {
        return QStringLiteral("DEBUG: Received file: %1\n").arg(file).toUtf8();
    }

    // Waits until the first window reports that it received `file`.
    bool windowReceived(const QString& file)
    {
        return ferlotest::processEventsUntil([&] { return windowOutput_.contains(receivedLine(file)); }, boundMs);
    }

    QTemporaryDir root_;
    ferlotest::PrivateBus bus_;
    QDBusConnection connection_ = bus_.connect();
    QProcessEnvironment environment_;
    QProcess window_;
    QByteArray windowOutput_;
};

TEST_F(SettingsHostProcessTest, SecondStartHandsItsRulesFilesToTheOpenWindowAndEnds)
{
    startWindow();
    // The desktop may pass a relative path; the window runs elsewhere.
    const QString odd = makeRulesFile(QStringLiteral("exports/My rules #1 %41.ferlorules"));
    const QString plain = makeRulesFile(QStringLiteral("exports/plain.ferlorules"));
    QByteArray output;
    EXPECT_EQ(runSecondStart({QStringLiteral("My rules #1 %41.ferlorules"), plain}, path(QStringLiteral("exports")),
                             &output),
              0)
        << output.constData();
    EXPECT_TRUE(windowReceived(odd));
    EXPECT_TRUE(windowReceived(plain));
    EXPECT_EQ(window_.state(), QProcess::Running);
    EXPECT_FALSE(output.contains("ferlosettings")) << output.constData();
}

// Whoever started the window may stop reading what it writes (a launcher
// that ended, a terminal that closed), and the desktop starts it with the
// default handling of SIGPIPE: the window's next line must not end it.
TEST_F(SettingsHostProcessTest, AWindowWhoseOutputNobodyReadsKeepsRunning)
{
    int unread[2] = {-1, -1};
    ASSERT_EQ(::pipe2(unread, O_CLOEXEC), 0);
    ::close(unread[0]);
    prepare(window_, {});
    const int writeEnd = unread[1];
    window_.setChildProcessModifier([writeEnd] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(writeEnd, STDOUT_FILENO);
        ::dup2(writeEnd, STDERR_FILENO);
    });
    window_.start();
    ::close(writeEnd);
    ASSERT_TRUE(window_.waitForStarted(boundMs));
    // Handed a file, the window writes its "Received file" line.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] {
        return window_.state() == QProcess::NotRunning || connection_.interface()->isServiceRegistered(
                                                              SettingsHostService::serviceName);
    }, boundMs));
    QByteArray output;
    EXPECT_EQ(runSecondStart({makeRulesFile(QStringLiteral("rules.ferlorules"))}, root_.path(), &output), 0)
        << output.constData();
    const QDBusReply<void> reply = connection_.call(activateMessage(), QDBus::Block, boundMs);
    EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
    EXPECT_EQ(window_.state(), QProcess::Running) << "ended by signal " << window_.exitCode();
}

TEST_F(SettingsHostProcessTest, SecondStartWithoutFilesActivatesTheOpenWindowAndEnds)
{
    startWindow();
    QByteArray output;
    EXPECT_EQ(runSecondStart({}, root_.path(), &output), 0) << output.constData();
    EXPECT_FALSE(output.contains("ferlosettings")) << output.constData();
    EXPECT_EQ(window_.state(), QProcess::Running);
    // A missing file is reported, and the window is only brought forward.
    EXPECT_EQ(runSecondStart({QStringLiteral("gone.ferlorules")}, root_.path(), &output), 0) << output.constData();
    EXPECT_TRUE(output.contains("no such file: gone.ferlorules")) << output.constData();
    EXPECT_FALSE(windowOutput_.contains("Received file")) << windowOutput_.constData();
}

TEST_F(SettingsHostProcessTest, OpenTakesOnlyAbsoluteLocalPathsOfSaneLength)
{
    startWindow();
    const QString good = makeRulesFile(QStringLiteral("good.ferlorules"));
    const QStringList refused{
        QStringLiteral("file:relative.ferlorules"),
        QStringLiteral("relative.ferlorules"),
        QStringLiteral("https://example.com/a.ferlorules"),
        QStringLiteral("file://elsewhere/tmp/a.ferlorules"),
        QStringLiteral("file:///") + QString(5000, QLatin1Char('a')) + QStringLiteral(".ferlorules"),
        QString(),
    };
    // One call each, then the good one: calls are served in order.
    for (const QString& uri : refused + QStringList{QUrl::fromLocalFile(good).toString()}) {
        const QDBusMessage reply = connection_.call(applicationCall(QStringLiteral("Open"))
                                                        << QStringList{uri} << QVariantMap(),
                                                    QDBus::Block, boundMs);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << uri.left(80).toStdString();
    }
    EXPECT_TRUE(windowReceived(good));
    EXPECT_EQ(windowOutput_.count("Received file"), 1) << windowOutput_.constData();
    // The window has no actions to run.
    const QDBusMessage action = connection_.call(applicationCall(QStringLiteral("ActivateAction"))
                                                     << QStringLiteral("quit") << QVariantList() << QVariantMap(),
                                                 QDBus::Block, boundMs);
    EXPECT_EQ(action.type(), QDBusMessage::ErrorMessage);
}

TEST_F(SettingsHostProcessTest, SecondStartFailsWhenTheNamesOwnerDoesNotAnswer)
{
    // This connection owns the name but serves nothing: a window that hangs.
    // The second start must not open a window of its own, and says why (in
    // an alert too, which waits for the user: it is ended here).
    ASSERT_TRUE(connection_.registerService(SettingsHostService::serviceName));
    const QString file = makeRulesFile(QStringLiteral("rules.ferlorules"));
    QProcess second;
    prepare(second, {file});
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start();
    QByteArray output;
    EXPECT_TRUE(ferlotest::processEventsUntil([&] {
        output += second.readAll();
        return output.contains("did not answer") || second.state() == QProcess::NotRunning;
    }, boundMs)) << output.constData();
    output += second.readAll();
    EXPECT_TRUE(output.contains("did not answer")) << output.constData();
    EXPECT_FALSE(output.contains("Received file")) << output.constData();
    EXPECT_TRUE(second.state() == QProcess::Running || second.exitCode() != 0) << "it ended as if it had succeeded";
    second.kill();
    second.waitForFinished(boundMs);
}

// The open window is closing (it has let go of the name, and refuses what
// reached it before that): the new start opens a window of its own instead
// of ending as if the closing one had taken its files.
TEST_F(SettingsHostProcessTest, SecondStartThatReachesAClosingWindowOpensItsOwn)
{
    class ClosingWindow : public QDBusVirtualObject {
    public:
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
        {
            QDBusConnection(connection).unregisterService(SettingsHostService::serviceName);
            return connection.send(message.createErrorReply(SettingsHostService::closingError,
                                                            QStringLiteral("The settings window is closing.")));
        }
    } closing;
    QDBusConnection closingConnection = bus_.connect();
    ASSERT_TRUE(closingConnection.registerVirtualObject(SettingsHostService::objectPath, &closing));
    ASSERT_TRUE(closingConnection.registerService(SettingsHostService::serviceName));
    const QString file = makeRulesFile(QStringLiteral("rules.ferlorules"));
    launchWindow({file});
    EXPECT_TRUE(windowReceived(file)) << windowOutput_.constData();
    EXPECT_EQ(window_.state(), QProcess::Running);
    const QDBusReply<uint> owner = connection_.interface()->servicePid(SettingsHostService::serviceName);
    ASSERT_TRUE(owner.isValid());
    EXPECT_EQ(qint64(owner.value()), window_.processId());
    closingConnection.unregisterObject(SettingsHostService::objectPath);
}

TEST_F(SettingsHostProcessTest, WithoutASessionBusTheWindowRunsAlone)
{
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                        QStringLiteral("unix:path=") + path(QStringLiteral("no-bus")));
    const QString file = makeRulesFile(QStringLiteral("rules.ferlorules"));
    launchWindow({file});
    EXPECT_TRUE(windowReceived(file));
    EXPECT_EQ(window_.state(), QProcess::Running);
}

} // namespace
