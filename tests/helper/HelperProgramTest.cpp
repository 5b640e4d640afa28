// The real helper and the real worker (its test build, whose counting action
// stands in for a move rule: swap countingRule for a move rule once moves
// exist) on a private bus, with real folders.

#include "tests/helper/HelperProcess.h"

#include "tests/support/ScopedMount.h"

#include "model/engine/Helper.h"
#include "platform/core/KeyedArchiver.h"

#include <QDBusMessage>
#include <QXmlStreamReader>

#include <csignal>

using SchedulerKeys = ComVantorel_FerloHelper::Scheduler;
using platform::Array;
using platform::Value;

namespace {

// The tests see the helper from outside: they change files, then poll the helper's log and the
// list of actions its workers wrote down. A folder is deployed before startHelper so that the
// first scan finds it together with its rule; one deployed later needs a syncFolderScheduling
// call. Actions add up over a test, so the number given to waitForActions is a total since the
// test began, not since the last step.
class HelperProgramTest : public HelperProcessFixture {
protected:
    // Deploys the folder at `path` with one rule that counts every file
    // whose name holds `part`.
    void deployCountingFolder(const QString& path, const QString& part = QStringLiteral(".txt"))
    {
        // The member is replaced on each call: after a second deployment it stands for the newer
        // folder.
        folder = deploy({path}).first();
        auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Text"));
        // The match is on any part of the name, not its end. With the default part,
        // notes.txt.download matches just as notes.txt does, and the download test depends on
        // that.
        rule->setCriteria(Array{Value(ruletest::leaf("name", ruletest::custom("ferloContainsObject:"), Value(part)))});
        rule->setActions(Array{Value(CountingAction::make(QStringLiteral("T"), actionLog))});
        saveRules({rule});
        // A test that wants this off has to set it again after this call, as the lost-queue test
        // does.
        setPreference(QStringLiteral("Debug"), true);
    }

    // Waits until the helper's first scan of the folder (15 s after start) is done.
    void waitForFirstScan()
    {
        // One such line anywhere in the log is enough, so this works for the first scan alone;
        // later runs are awaited by counting the lines. On a timeout the test is marked as failed,
        // but ASSERT returns from this function only and the caller goes on.
        ASSERT_TRUE(waitUntil([&] { return helperLog().contains(QStringLiteral("Done processing folder")); }));
    }

    // The processes whose parent is `parent` (the helper's running workers).
    static QList<pid_t> childrenOf(pid_t parent)
    {
        // The listing can be out of date at once: a process may end before its stat file is
        // opened, and the failed open then just skips it.
        QList<pid_t> children;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isProcess = false;
            // Entries such as self or sys are not numbers; toInt clears isProcess for them and
            // they are passed over below.
            const pid_t pid = pid_t(entry.toInt(&isProcess));
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!isProcess || !stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
            const QByteArray text = stat.readAll();
            // For "42 (my (odd) tool) S 7 1" the text from two characters after the last bracket
            // is "S 7 1", so field 0 is the state and field 1 the parent, 7.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            // An empty read still splits into one empty field; the size check keeps at(1) within
            // the list.
            if (fields.size() > 1 && fields.at(1).toInt() == parent)
                children.append(pid);
        }
        return children;
    }

    // Sends the arguments as given, without checking them against the interface, so a test can
    // send wrong types or counts on purpose. It blocks for up to 20 s. A timeout also comes back
    // as an ErrorMessage, so the type alone doesn't tell a refusal from silence.
    QDBusMessage call(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(ComVantorel_FerloCommon::schedulerServerName,
                                                              ComVantorel_FerloCommon::helperObjectPath,
                                                              ComVantorel_FerloCommon::helperInterfaceName, method);
        message.setArguments(arguments);
        return connection.call(message, QDBus::Block, 20000);
    }
};

TEST_F(HelperProgramTest, AFileIsHandledOnceItIsClosedAndASlowWriterIsWaitedFor)
{
    const QString inbox = work + QStringLiteral("/Inbox");
    deployCountingFolder(inbox);
    virtualWorkerTime = false;
    startHelper();
    // A file written after this point can't be part of the first scan, so the helper has to notice
    // it as a change.
    waitForFirstScan();

    ASSERT_TRUE(writeFile(inbox + QStringLiteral("/quick.txt"), "done"));
    ASSERT_TRUE(waitForActions(1));
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("T quick.txt")});
    // The first line came from the first scan, the second from the run for quick.txt. An action is
    // logged before its run is done, so without this wait slow.txt could appear while that run is
    // still going.
    ASSERT_TRUE(waitUntil([&] { return helperLog().count(QStringLiteral("Done processing folder")) >= 2; }));

    // A writer that keeps the file open: seen, skipped as busy, handled once closed.
    QProcess writer;
    // The shell opens descriptor 3 on the file and keeps it open while read waits for a line on
    // standard input. The test therefore decides when the second write happens and when the file
    // is closed.
    writer.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3>'%1/slow.txt'; echo part >&3; read line; echo rest >&3")
                                                              .arg(inbox)});
    ASSERT_TRUE(writer.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return helperLog().contains(QStringLiteral("File slow.txt is busy")); }))
        << helperLog().toStdString();
    // The rule matches slow.txt, so a run that didn't hold back would have logged a second action
    // by now.
    EXPECT_EQ(loggedActions().size(), 1);
    // The line ends the shell's read; it writes the rest and exits, which closes the file.
    writer.write("go\n");
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished());
    ASSERT_TRUE(waitForActions(2));
    // Comparing the whole list also shows that slow.txt was counted once, not once for each of its
    // two writes.
    EXPECT_EQ(loggedActions(), (QStringList{QStringLiteral("T quick.txt"), QStringLiteral("T slow.txt")}));
}

TEST_F(HelperProgramTest, AnIncompleteDownloadWaitsUntilItIsComplete)
{
    const QString downloads = info->userDownloadsDirectory();
    // With an empty directory the paths below would start at the root of the file system.
    ASSERT_FALSE(downloads.isEmpty());
    deployCountingFolder(downloads);
    startHelper();
    waitForFirstScan();
    // This name contains .txt and so meets the rule's criteria; only the helper's or worker's own
    // handling of partial downloads can keep it from being counted.
    ASSERT_TRUE(writeFile(downloads + QStringLiteral("/notes.txt.download"), "half"));
    // Written after the partial file: once the marker's action is logged, a run has gone through
    // the folder with the partial file already in it.
    ASSERT_TRUE(writeFile(downloads + QStringLiteral("/marker.txt"), "x"));
    ASSERT_TRUE(waitForActions(1));
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("T marker.txt")}) << "the partial file is held";
    // Renaming changes no content and closes no writer, so the new name itself must bring the file
    // to the helper's notice.
    ASSERT_TRUE(QFile::rename(downloads + QStringLiteral("/notes.txt.download"), downloads + QStringLiteral("/notes.txt")));
    ASSERT_TRUE(waitForActions(2));
    EXPECT_EQ(loggedActions().last(), QStringLiteral("T notes.txt"));
}

TEST_F(HelperProgramTest, FilesBeyondALostEventQueueAreEachHandledExactlyOnce)
{
    const QString inbox = work + QStringLiteral("/Inbox");
    // One file in ten is acted on, so the test costs the walk more than the actions.
    deployCountingFolder(inbox, QStringLiteral("5.txt"));
    // Has to follow deployCountingFolder, which turns the setting on. The wait for the first scan
    // still works, so its log line doesn't depend on this setting.
    setPreference(QStringLiteral("Debug"), false);
    QProcess& helper = startHelper();
    waitForFirstScan();
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    // More files than the kernel queues while the helper cannot read: its queue is lost.
    const int count = limit.readAll().trimmed().toInt() + 1000;
    ::kill(pid_t(helper.processId()), SIGSTOP);
    // A set, because files found by walking the folder may be handled in any order. With a limit
    // of 16384, for example, 17384 files are written and f5.txt, f15.txt up to f17375.txt are
    // expected: 1738 actions.
    QSet<QString> expected;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        ASSERT_TRUE(writeFile(inbox + QLatin1Char('/') + name, "x"));
        if (name.endsWith(QLatin1String("5.txt")))
            expected.insert(QStringLiteral("T ") + name);
    }
    ::kill(pid_t(helper.processId()), SIGCONT);
    ASSERT_TRUE(waitForActions(int(expected.size()), 250));
    const QStringList actions = loggedActions();
    // The size is compared as well as the set: turning the list into a set would hide a file that
    // was handled twice.
    EXPECT_EQ(actions.size(), expected.size());
    EXPECT_EQ(QSet<QString>(actions.begin(), actions.end()), expected);
}

TEST_F(HelperProgramTest, AVolumeUnmountedAndMountedAgainAndARenamedFolderAreFollowed)
{
    const QString point = work + QStringLiteral("/Volume");
    // Optional, so that reset can end the mount in the middle of the test and emplace can put a
    // new one at the same point.
    std::optional<ferlotest::ScopedMount> mount(ferlotest::ScopedMount::tmpfs(point));
    if (!mount->isMounted())
        GTEST_SKIP() << mount->why().toStdString();
    deployCountingFolder(point);
    startHelper();
    waitForFirstScan();
    mount.reset();
    // A new tmpfs starts out empty; nothing from the first mount is left in it.
    mount.emplace(ferlotest::ScopedMount::tmpfs(point));
    ASSERT_TRUE(mount->isMounted());
    // No file has been written since the first scan, so a second run can only come from the
    // volume's return.
    ASSERT_TRUE(waitUntil([&] { return helperLog().count(QStringLiteral("Done processing folder")) >= 2; }))
        << "the mount runs the folder\n" << helperLog().toStdString();
    ASSERT_TRUE(writeFile(point + QStringLiteral("/after-mount.txt"), "x"));
    ASSERT_TRUE(waitForActions(1));
    mount.reset();

    const QString inbox = work + QStringLiteral("/Inbox");
    const QString renamed = work + QStringLiteral("/Renamed Inbox");
    // The helper is already running and has read the earlier folder list, so the call that follows
    // must tell it to take up the new one.
    deployCountingFolder(inbox);
    ASSERT_TRUE(call(SchedulerKeys::syncFolderScheduling, {}).type() != QDBusMessage::ErrorMessage);
    // The folder's name is part of the text here, because the runs for the volume have already
    // logged the shorter line.
    ASSERT_TRUE(waitUntil([&] { return helperLog().count(QStringLiteral("Done processing folder Inbox")) >= 1; }));
    ASSERT_TRUE(QDir().rename(inbox, renamed));
    ASSERT_TRUE(waitUntil([&] { return helperLog().contains(QStringLiteral("Monitored path changed")); }));
    ASSERT_TRUE(writeFile(renamed + QStringLiteral("/after-rename.txt"), "x"));
    // Two in total: after-mount.txt from the first half of the test and after-rename.txt now.
    ASSERT_TRUE(waitForActions(2));
    EXPECT_EQ(loggedActions().last(), QStringLiteral("T after-rename.txt"));
}

TEST_F(HelperProgramTest, AWatchedFoldersDiskCanBeUnmountedWhileTheHelperRunsAndIsWatchedAgainWhenBack)
{
    const QString point = work + QStringLiteral("/Disk");
    std::optional<ferlotest::ScopedMount> mount(
        ferlotest::ScopedMount::ext4Image(base + QStringLiteral("/disk.img"), point, 256));
    if (!mount->isMounted())
        GTEST_SKIP() << mount->why().toStdString();
    const QString watched = point + QStringLiteral("/Watched");
    deployCountingFolder(watched);
    QProcess& helper = startHelper();
    waitForFirstScan();
    // A plain unmount fails with a busy error while a process has a file or its working directory
    // on the disk, so a worker still running could spoil the next step. With the workers gone, it
    // succeeds only if the helper itself holds nothing open there.
    ASSERT_TRUE(waitUntil([&] { return childrenOf(pid_t(helper.processId())).isEmpty(); }))
        << "the worker's run ends";

    // A plain unmount, as a desktop's eject does, while the helper idles.
    ASSERT_TRUE(mount->unmount()) << mount->why().toStdString();
    // Waiting for this line before mounting again keeps the two changes apart; done too quickly,
    // they could look like no change at all.
    ASSERT_TRUE(waitUntil([&] { return helperLog().contains(QStringLiteral("Recorded unmount at path: ") + point); }))
        << helperLog().toStdString();
    // The same disk image returns with its contents, so the watched folder is there again, unlike
    // with a new tmpfs.
    ASSERT_TRUE(mount->mountAgain()) << mount->why().toStdString();
    ASSERT_TRUE(waitUntil([&] { return helperLog().count(QStringLiteral("Done processing folder")) >= 2; }))
        << "the mount runs the folder\n" << helperLog().toStdString();
    ASSERT_TRUE(writeFile(watched + QStringLiteral("/after-mount.txt"), "x"));
    ASSERT_TRUE(waitForActions(1));
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("T after-mount.txt")});
}

TEST_F(HelperProgramTest, AKilledHelperLosesNoWorkAndASecondHelperTakesTheNameOver)
{
    const QString inbox = work + QStringLiteral("/Inbox");
    deployCountingFolder(inbox);
    QProcess& first = startHelper();
    waitForFirstScan();
    ::kill(pid_t(first.processId()), SIGKILL);
    // SIGKILL can't be handled, so the helper gets no chance to save anything. Waiting for its end
    // makes sure the next file is written while no helper runs.
    ASSERT_TRUE(first.waitForFinished());
    ASSERT_TRUE(writeFile(inbox + QStringLiteral("/while-away.txt"), "x"));

    QProcess& second = startHelper();
    ASSERT_TRUE(waitForActions(1)) << "the first scan after the start catches up";
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("T while-away.txt")});

    // Started while the second helper still runs, so that both want the same bus name.
    QProcess& third = startHelper();
    ASSERT_TRUE(second.waitForFinished(20000)) << "the older helper quits when its name is taken";
    // The older helper must leave by exiting, not by a crash or a signal.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(third.state(), QProcess::Running);
}

TEST_F(HelperProgramTest, MalformedCallsGetErrorRepliesAndChangeNothing)
{
    deployCountingFolder(work + QStringLiteral("/Inbox"));
    QProcess& helper = startHelper();
    // The first scan ends with the worker's own, legitimate update of the
    // folder's timer; only timer changes after it can come from the calls.
    waitForFirstScan();
    const auto timersScheduled = [&] { return helperLog().count(QStringLiteral("Timer scheduled for folder")); };
    const qsizetype timersBefore = timersScheduled();
    // Without at least one such line the comparison at the end would be 0 with 0 and would prove
    // nothing.
    ASSERT_GE(timersBefore, 1) << helperLog().toStdString();
    const auto isError = [](const QDBusMessage& reply) { return reply.type() == QDBusMessage::ErrorMessage; };
    EXPECT_TRUE(isError(call(SchedulerKeys::lastFileEvent, {42, true}))) << "wrong types";
    EXPECT_TRUE(isError(call(SchedulerKeys::lastFileEvent, {}))) << "missing arguments";
    const QDBusMessage unknown = call(SchedulerKeys::lastFileEvent, {work, QStringLiteral("no-such-folder")});
    ASSERT_TRUE(isError(unknown));
    // The name tells the scheduler's own refusal from a timeout or an error made by the bus.
    EXPECT_EQ(unknown.errorName(), SchedulerKeys::errorName);
    EXPECT_TRUE(isError(call(SchedulerKeys::lastFileEvent, {QString(100000, QLatin1Char('a')), folder->identifier()})));
    // One byte over the limit. This and the next two calls name a real folder, so the refusal must
    // come from the value and not from an unknown identifier.
    const QVariantMap huge{{SchedulerKeys::triggerPathsKey, QByteArray(SchedulerKeys::maxPathSetArchiveBytes + 1, 'x')}};
    EXPECT_TRUE(isError(call(SchedulerKeys::updateScheduling, {folder->identifier(), huge})));
    const QVariantMap badDepth{{SchedulerKeys::directoryDepthKey, QStringLiteral("deep")}};
    EXPECT_TRUE(isError(call(SchedulerKeys::updateScheduling, {folder->identifier(), badDepth})));
    const QVariantMap garbage{{SchedulerKeys::triggerPathsKey, QByteArray("not an archive")}};
    EXPECT_TRUE(isError(call(SchedulerKeys::updateScheduling, {folder->identifier(), garbage})));
    // One identifier more than the limit allows.
    EXPECT_TRUE(isError(call(SchedulerKeys::tickleFolders, {QStringList(SchedulerKeys::maxIdentifiers + 1, QStringLiteral("x"))})));

    // A good call after the bad ones shows that the helper still answers, not merely that its
    // process exists.
    const QDBusMessage running = call(SchedulerKeys::isRunning, {});
    ASSERT_FALSE(isError(running));
    EXPECT_TRUE(running.arguments().value(0).toBool());
    EXPECT_EQ(helper.state(), QProcess::Running);
    EXPECT_EQ(timersScheduled(), timersBefore) << "no bad call changed a timer\n" << helperLog().toStdString();
}

TEST_F(HelperProgramTest, TheServerExportsTheSharedInterfaceDefinition)
{
    startHelper();
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        ComVantorel_FerloCommon::schedulerServerName, ComVantorel_FerloCommon::helperObjectPath,
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = connection.call(introspect, QDBus::Block, 20000);
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    // Each method as "name(in types)->(out types)", read from an interface description.
    const auto methods = [](const QString& xml) {
        QStringList found;
        QXmlStreamReader reader(xml);
        // Set anew at each interface element, so the standard interfaces in the reply, such as
        // Introspectable, are left out of the comparison.
        bool inInterface = false;
        QString name, in, out;
        while (!reader.atEnd()) {
            reader.readNext();
            const auto attributes = reader.attributes();
            if (reader.isStartElement() && reader.name() == QLatin1String("interface"))
                inInterface = attributes.value(QStringLiteral("name")) == QLatin1String("com.vantorel.FerloHelper");
            if (!inInterface)
                continue;
            // Types are gathered between a method's start and end: arguments s and s with an out
            // argument b give "name(ss)->(b)". An argument without a direction counts as in, which
            // is the D-Bus default for methods.
            if (reader.isStartElement() && reader.name() == QLatin1String("method")) {
                name = attributes.value(QStringLiteral("name")).toString();
                in.clear();
                out.clear();
            } else if (reader.isStartElement() && reader.name() == QLatin1String("arg")) {
                (attributes.value(QStringLiteral("direction")) == QLatin1String("out") ? out : in) +=
                    attributes.value(QStringLiteral("type")).toString();
            } else if (reader.isEndElement() && reader.name() == QLatin1String("method")) {
                found.append(QStringLiteral("%1(%2)->(%3)").arg(name, in, out));
            }
        }
        // Sorted, so that the order of the methods in either description doesn't matter.
        found.sort();
        return found;
    };
    // The shared definition needs a single root element to be read as a document.
    const QString shared = QStringLiteral("<node>%1</node>")
                               .arg(QString::fromUtf8(ComVantorel_FerloHelper::schedulerIntrospection()));
    EXPECT_EQ(methods(reply.arguments().value(0).toString()), methods(shared));
}

} // namespace

namespace {

// After a crash the log must say where the helper was loaded, how it ended
// and where it was: the frames' offsets map back to the source.
TEST_F(HelperProgramTest, TheLogTellsWhereTheHelperWasLoadedAndHowItCrashed)
{
    // With no folder deployed there is no scan whose worker could get in the way.
    deploy({});
    for (const int signalNumber : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signalNumber);
        // The log must be gone before each round, or the second signal's checks could be met by
        // the first one's lines.
        ASSERT_TRUE(!QFile::exists(ComVantorel_FerloCommon::ferloLogFilePath())
                    || QFile::remove(ComVantorel_FerloCommon::ferloLogFilePath()));
        QProcess& helper = startHelper();
        // Checked without a wait, so startHelper must not return before this line is in the log.
        EXPECT_TRUE(helperLog().contains(QStringLiteral("Load address of main: 0x"))) << helperLog().toStdString();
        // The signal is sent from outside, so the test needs no faulty code in the helper to reach
        // its signal handling.
        ASSERT_EQ(::kill(pid_t(helper.processId()), signalNumber), 0);
        ASSERT_TRUE(helper.waitForFinished(60000));
        const QString logged = helperLog();
        EXPECT_TRUE(logged.contains(QStringLiteral("Caught signal: %1\n").arg(signalNumber))) << logged.toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("Call stack:\n\t"))) << logged.toStdString();
    }
}

// A helper started without its session bus (the session gone, or not yet
// come) could be neither reached nor stopped, and its workers could not
// check in: it ends at once, saying why, rather than filing beside the
// helper the session starts.
TEST_F(HelperProgramTest, AHelperWithoutItsSessionBusEndsSayingWhy)
{
    deploy({});
    QProcessEnvironment env = helperEnvironment();
    // No socket exists at this path, so connecting fails at once instead of reaching the private
    // bus of the fixture.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/ferlo-session-bus"));
    QProcess helper;
    ferlotest::PrivateBus::killWithParent(helper);
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(helperProgram(), {});
    ASSERT_TRUE(helper.waitForFinished(120000)) << "the helper ran on without a bus";
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    // Status 1 with a normal exit means the helper chose to end; a crash would fail the check
    // above.
    EXPECT_EQ(helper.exitCode(), 1);
    EXPECT_TRUE(helperLog().contains(QStringLiteral("Could not connect to the session bus"))) << helperLog().toStdString();
}

} // namespace
