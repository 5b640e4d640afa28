// The scheduler with a stand-in worker (a shell script that records its
// arguments and ends with the status the test chose) and the test's clock:
// staggered first scans, timers, exit statuses and retries, user runs, event
// intake and volumes.

#include "tests/helper/HelperFixture.h"

#include "tests/support/FakeLogind.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScopedMount.h"

#include "model/engine/Helper.h"

#include "platform/core/PropertyList.h"
#include "platform/ipc/WallClockWatcher.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

using SchedulerKeys = ComVantorel_FerloHelper::Scheduler;
using PathSet = ComVantorel_PemmetPathSet;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

// The scheduler runs inside the test process, while its workers are real child processes running a
// script. Timers follow the test's clock and fire when a test calls fireDueTimers, but the end of
// a worker takes real time and is awaited through the scheduler's signals. The script never talks
// to the scheduler, so a test plays the worker's part itself by calling lastFileEventForPath and
// updateSchedulingForFolder.
class SchedulerTest : public HelperFixture {
protected:
    void SetUp() override
    {
        HelperFixture::SetUp();
        workerLog = base + QStringLiteral("/worker.log");
        statusFile = base + QStringLiteral("/status");
        const QString script = base + QStringLiteral("/worker.sh");
        // Each run adds one line with its arguments joined by spaces, for example "id force". The
        // exit status is read from the status file, and is 0 as long as no test has written that
        // file.
        ASSERT_TRUE(writeFile(script, QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexit $(cat '%2' 2>/dev/null || echo 0)\n")
                                          .arg(workerLog, statusFile)
                                          .toUtf8()));
        // Without the execute permission the script couldn't be started as a program.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ComVantorel_FerloCommon::setFolderwatchPath(script);
        scheduler = std::make_unique<FerloScheduler>();
        scheduler->watchMounts(stillMountTable());
        QObject::connect(scheduler.get(), &FerloScheduler::folderRunCompleted,
                         [this](const QString& identifier) { completed.append(identifier); });
        // Counted apart from completed, which records the folders: waiting on this number works
        // whatever status the worker ended with.
        QObject::connect(scheduler.get(), &FerloScheduler::workerEnded, [this] { ++ended; });
    }
    void TearDown() override
    {
        // The scheduler goes first, while the script's path and the fixture it was built on are
        // still in place.
        scheduler.reset();
        // The path is a static setting shared by the whole test process, so it mustn't outlive
        // this test's folder.
        ComVantorel_FerloCommon::setFolderwatchPath(QString());
        HelperFixture::TearDown();
    }

    // Must be called before the run it is meant for starts, since the script reads the file as
    // soon as it has logged its arguments.
    void setWorkerStatus(int status) { ASSERT_TRUE(writeFile(statusFile, QByteArray::number(status))); }
    // No log file yet means that no worker has run, which gives an empty list and not a failure.
    QStringList workerRuns() const
    {
        QFile log(workerLog);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                             : QStringList();
    }
    // Waits for the `count`-th end of a worker since the test began.
    bool waitForEnds(int count) { return waitUntil([&] { return ended >= count; }); }
    // Gives -1 when no timer is armed, which no timer still ahead can give.
    double secondsUntilNextTimer() const
    {
        const auto next = scheduler->nextFireDate();
        return next ? next->timeIntervalSince(clock.now()) : -1;
    }
    // Moves the clock to the next timer and fires it.
    void fireNextTimer()
    {
        // Needs an armed timer, since the -1 for none would turn the clock back. The clock lands
        // exactly on the due time, so later timers stay armed.
        clock.advance(secondsUntilNextTimer());
        scheduler->fireDueTimers();
    }

    std::unique_ptr<FerloScheduler> scheduler;
    QString workerLog;
    QString statusFile;
    QStringList completed;
    int ended = 0;
};

TEST_F(SchedulerTest, FoldersOfOneBatchAreStaggeredAndTicklesOnlyBringTimersForward)
{
    const auto folders = deploy({work + QStringLiteral("/A"), work + QStringLiteral("/B"), work + QStringLiteral("/C")});
    scheduler->start();
    QList<double> delays;
    for (const auto& folder : folders)
        delays.append(scheduler->folderEntry(folder->identifier())->timer->fireDate.timeIntervalSince(clock.now()));
    // The first scans are 15 s apart in the order of the folder list. The clock stands still in
    // this test, so the intervals can be compared exactly.
    EXPECT_EQ(delays, (QList<double>{15, 30, 45}));
    EXPECT_EQ(scheduler->monitoredPaths().size(), 3);

    // The worker asked for 10 s: a tickle leaves that; an hour away: 30 s.
    Dictionary soon{{SchedulerKeys::requestedSchedulingTimeKey, clock.now().addingTimeInterval(10)}};
    Dictionary late{{SchedulerKeys::requestedSchedulingTimeKey, clock.now().addingTimeInterval(3600)}};
    ASSERT_TRUE(scheduler->updateSchedulingForFolder(folders[0]->identifier(), soon));
    ASSERT_TRUE(scheduler->updateSchedulingForFolder(folders[1]->identifier(), late));
    // The first folder is due in 10 s and stays there; the second moves from 3600 s to 45 s.
    scheduler->tickleFolders({folders[0]->identifier(), folders[1]->identifier()});
    EXPECT_EQ(scheduler->folderEntry(folders[0]->identifier())->timer->fireDate.timeIntervalSince(clock.now()), 10);
    EXPECT_EQ(scheduler->folderEntry(folders[1]->identifier())->timer->fireDate.timeIntervalSince(clock.now()), 45);
    EXPECT_FALSE(scheduler->updateSchedulingForFolder(QStringLiteral("no-such-folder"), soon));
}

TEST_F(SchedulerTest, ATimerStartsTheWorkerWhichGetsTheWholeFolderOnce)
{
    const auto folder = deploy({work + QStringLiteral("/Inbox")}).first();
    scheduler->start();
    fireNextTimer();
    // The canonical path is used for asking and for looking up the depth, as the test's folder may
    // be reached through a symbolic link.
    const QString path = QFileInfo(folder->path()).canonicalFilePath();
    // The test checks in on the worker's behalf. It does so before waitForEnds, while the run
    // still counts as going on.
    const auto first = scheduler->lastFileEventForPath(path, folder->identifier());
    ASSERT_TRUE(first);
    const auto paths = first->value(SchedulerKeys::pathKey).as<PathSet>();
    ASSERT_TRUE(paths);
    // After a timer the worker is given the folder with everything below it, not a list of single
    // files.
    EXPECT_EQ(paths->depthForPath(path), PathSet::subtreeDepth);
    // Puts the second question at a later time than the first, so that the two can be told apart.
    clock.advance(1);
    EXPECT_TRUE(scheduler->lastFileEventForPath(path, folder->identifier())->isEmpty()) << "asked again: nothing new";
    // An unknown folder gives no answer at all, which differs from the empty answer for a known
    // folder with nothing new.
    EXPECT_FALSE(scheduler->lastFileEventForPath(path, QStringLiteral("unknown")));
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(workerRuns(), QStringList{folder->identifier()});
    EXPECT_EQ(completed, QStringList{folder->identifier()});
    EXPECT_EQ(secondsUntilNextTimer(), ComVantorel_FerloCommon::scanInterval()) << "a good run without a timer re-arms";

    folder->setPaused(true);
    // The folder was paused after its run; a worker asking now is told to stop.
    EXPECT_TRUE(scheduler->lastFileEventForPath(path, folder->identifier())->value(SchedulerKeys::abortKey).toBool());
}

TEST_F(SchedulerTest, ExitOneIsNotRetriedButItsEndIsAnnounced)
{
    const auto folder = deploy({work + QStringLiteral("/Inbox")}).first();
    scheduler->start();
    setWorkerStatus(1);
    fireNextTimer();
    ASSERT_TRUE(waitForEnds(1));
    // A run that failed still counts as completed for those waiting for it, though nothing is
    // scheduled after it.
    EXPECT_EQ(completed, QStringList{folder->identifier()});
    EXPECT_EQ(scheduler->nextFireDate(), std::nullopt) << "no retry";
}

TEST_F(SchedulerTest, FailedRunsAreRetriedAlongTheErrorSequenceUntilOneSucceeds)
{
    const auto folder = deploy({work + QStringLiteral("/Inbox")}).first();
    scheduler->start();
    setWorkerStatus(3); // ends without checking in
    QList<double> delays;
    // Each round fires the timer armed by the failure before it; the first one fires the first
    // scan. The clock doesn't move between a worker's end and the measurement, so the delays are
    // exact.
    for (int attempt = 1; attempt <= 8; ++attempt) {
        fireNextTimer();
        ASSERT_TRUE(waitForEnds(attempt));
        delays.append(secondsUntilNextTimer());
    }
    const double scan = ComVantorel_FerloCommon::scanInterval();
    // The waits grow up to the scan interval and then stay there: the seventh and eighth failures
    // give the same delay.
    EXPECT_EQ(delays, (QList<double>{120, 300, 300, 300, 900, 3600, scan, scan}));

    // A run that checks in and ends well clears the sequence.
    setWorkerStatus(0);
    fireNextTimer();
    scheduler->lastFileEventForPath(folder->path(), folder->identifier());
    // Ends are counted from the start of the test, so eight failures and this run make nine.
    ASSERT_TRUE(waitForEnds(9));
    setWorkerStatus(3);
    fireNextTimer();
    ASSERT_TRUE(waitForEnds(10));
    // Back to the first step of the sequence; had it not been cleared, this would be the scan
    // interval.
    EXPECT_EQ(secondsUntilNextTimer(), 120);
}

TEST_F(SchedulerTest, EventsDuringARunBringAFullScanOneSecondAfterItsGoodEnd)
{
    const auto folder = deploy({work + QStringLiteral("/Inbox")}).first();
    scheduler->start();
    fireNextTimer();
    const QString path = QFileInfo(folder->path()).canonicalFilePath();
    scheduler->lastFileEventForPath(path, folder->identifier());
    // The event must be dated after the worker's question, otherwise it would belong to what the
    // worker has already been told.
    clock.advance(0.5);
    scheduler->fileEventsReceived(path, Array{Value(Dictionary{{QStringLiteral("path"), path + QStringLiteral("/new.txt")},
                                                               {QStringLiteral("date"), clock.now()}})});
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(secondsUntilNextTimer(), 1.0);
}

TEST_F(SchedulerTest, AScanAskedForDuringARunIsNotLost)
{
    const auto folder = deploy({work + QStringLiteral("/Inbox")}).first();
    scheduler->start();
    fireNextTimer();
    scheduler->lastFileEventForPath(QFileInfo(folder->path()).canonicalFilePath(), folder->identifier());
    clock.advance(0.5);
    // As a mount of the folder's volume does while its worker still runs.
    scheduler->runWatcherForFolder(folder, FerloScheduler::scanBehavior);
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(secondsUntilNextTimer(), 1.0);
    // Firing the timer shows that it really starts a second run and isn't just armed.
    fireNextTimer();
    ASSERT_TRUE(waitForEnds(2));
    EXPECT_EQ(workerRuns().size(), 2);
}

// Qt's timers count only the time the machine is awake: a run that fell due
// while it slept must start when it wakes, not hours later.
TEST_F(SchedulerTest, TimersThatFellDueDuringSleepFireOnWakingAndTheRestStayArmed)
{
    ferlotest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    ferlotest::FakeLogind logind;
    ASSERT_TRUE(logind.publish(bus.connect()));
    platform::WallClockWatcher wallClock(bus.connect());
    scheduler->followWallClock(wallClock);

    const auto folders = deploy({work + QStringLiteral("/Soon"), work + QStringLiteral("/Later")});
    setWorkerStatus(1); // no retries: only the timers the worker asks for below
    scheduler->start();
    // Runs the two first scans, due after 15 s and 30 s. Both end with status 1, so no timer is
    // left when the new ones are asked for.
    fireNextTimer();
    fireNextTimer();
    ASSERT_TRUE(waitForEnds(2));
    const auto askFor = [this](const ComVantorel_FerloFolder::Ptr& folder, double seconds) {
        ASSERT_TRUE(scheduler->updateSchedulingForFolder(
            folder->identifier(),
            Dictionary{{SchedulerKeys::requestedSchedulingTimeKey, clock.now().addingTimeInterval(seconds)}}));
    };
    askFor(folders[0], 3600);
    askFor(folders[1], 3 * 3600);

    // Two hours asleep: the wall clock moved on, the timers' clock did not.
    clock.advance(2 * 3600);
    // logind sends this signal with false on waking and with true before sleep. No fireDueTimers
    // call follows: the signal alone must start the overdue run.
    ASSERT_TRUE(logind.prepareForSleep(false));
    ASSERT_TRUE(waitForEnds(3));
    // The first two lines belong to the first scans.
    EXPECT_EQ(workerRuns().mid(2), QStringList{folders[0]->identifier()});
    const auto* later = scheduler->folderEntry(folders[1]->identifier());
    ASSERT_TRUE(later && later->timer);
    // Three hours were asked for and two have passed, which leaves 3600 s.
    EXPECT_EQ(later->timer->fireDate.timeIntervalSince(clock.now()), 3600) << "not due yet: still armed";
    EXPECT_EQ(later->timer->behavior, FerloScheduler::requestedBehavior);
}

// The window adds a folder and deploys it right after the helper read the
// folder list: the file's time may not have moved (one clock tick), yet the
// helper must see the new list and schedule the folder.
TEST_F(SchedulerTest, AFolderListWrittenWithinOneClockTickOfTheLastReadIsReadAgain)
{
    deploy({work + QStringLiteral("/One")});
    scheduler->start();
    // Makes sure the list has been read once, so that the next sync has an earlier reading to
    // compare with.
    ASSERT_EQ(scheduler->scheduledFolderIdentifiers().size(), 1);
    const QByteArray file = QFile::encodeName(ComVantorel_FerloCommon::ferloPreferencesFilePath());
    struct stat before {};
    // Taken after the scheduler's read and before the rewrite: these are the times the file had
    // when it was last read.
    ASSERT_EQ(::stat(file.constData(), &before), 0);

    const auto both = deploy({work + QStringLiteral("/One"), work + QStringLiteral("/Two")});
    const struct timespec sameTimes[2] = {before.st_atim, before.st_mtim};
    // Puts the old times back to the nanosecond, so the changed file can't be told from the old
    // one by its modification time.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), sameTimes, 0), 0);
    scheduler->syncFolderScheduling();

    QStringList listed;
    for (const auto& folder : scheduler->sourceFolders())
        listed.append(folder->identifier());
    // Compares the list as well as the entry below: the first shows that the file was read again,
    // the second that the new folder was scheduled.
    EXPECT_EQ(listed, (QStringList{both[0]->identifier(), both[1]->identifier()}));
    EXPECT_NE(scheduler->folderEntry(both[1]->identifier()), nullptr);
}

TEST_F(SchedulerTest, ASecondUserRunOfAnUndeployedFolderKeepsTheFirstRunsCompletion)
{
    deploy({});
    const QString path = work + QStringLiteral("/Elsewhere");
    ASSERT_TRUE(QDir().mkpath(path));
    // The mode is a static switch shared by the whole process, so it is on just while the folder
    // is created and is then put back.
    ComVantorel_FerloFolder::setSourceMode(true);
    const auto folder = ComVantorel_FerloFolder::folderWithPath(path);
    ComVantorel_FerloFolder::setSourceMode(false);
    ASSERT_TRUE(folder);
    // The folder is in the list but not among the deployed ones, so a run asked for by the user is
    // its only reason to start.
    ASSERT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(Array{Value(folder)}));
    scheduler->start();
    ASSERT_TRUE(scheduler->runForFolderWithIdentifier(folder->identifier()));
    // Asked for before anything waits for the first worker. Both calls succeed, but they share one
    // run and one completion.
    ASSERT_TRUE(scheduler->runForFolderWithIdentifier(folder->identifier()));
    ASSERT_TRUE(waitForEnds(1));
    // The extra argument marks a run the user asked for; a run started by a timer passes the
    // identifier alone.
    EXPECT_EQ(workerRuns(), QStringList{folder->identifier() + QStringLiteral(" force")});
    EXPECT_EQ(completed, QStringList{folder->identifier()});
    EXPECT_EQ(scheduler->folderEntry(folder->identifier()), nullptr) << "the one-shot entry is gone after its run";
    EXPECT_FALSE(scheduler->runForFolderWithIdentifier(QStringLiteral("unknown")));
}

TEST_F(SchedulerTest, EventsAreTakenByWholeComponentsWithinTheReportedDepth)
{
    const auto folder = deploy({work + QStringLiteral("/in")}).first();
    // Deploys the first folder again next to one whose name begins with the same letters. The
    // folder object from the first call is still used below, so its identifier must be the same in
    // both deployments.
    deploy({work + QStringLiteral("/in"), work + QStringLiteral("/inbox")});
    scheduler->start();
    const QString root = QFileInfo(work + QStringLiteral("/in")).canonicalFilePath();
    // The worker looks only at the folder itself and its direct subfolders.
    ASSERT_TRUE(scheduler->updateSchedulingForFolder(
        folder->identifier(), Dictionary{{SchedulerKeys::directoryDepthKey, qint64(0)},
                                         {SchedulerKeys::requestedSchedulingTimeKey, clock.now().addingTimeInterval(3600)}}));
    const auto event = [this](const QString& path, bool fullScan) {
        return Value(Dictionary{{QStringLiteral("path"), path},
                                {QStringLiteral("date"), clock.now()},
                                {QStringLiteral("shouldDoFullScan"), fullScan}});
    };
    setWorkerStatus(0);
    // The first event lies in inbox, which shares only the text "/in" with the folder. The second
    // and third are in the folder and in a direct subfolder. The fourth is one level deeper,
    // beyond the reported depth.
    scheduler->fileEventsReceived(root, Array{event(work + QStringLiteral("/inbox/x"), false),
                                              event(root + QStringLiteral("/a.txt"), false),
                                              event(root + QStringLiteral("/sub/b.txt"), true),
                                              event(root + QStringLiteral("/sub/deeper/c.txt"), false)});
    const auto answer = scheduler->lastFileEventForPath(root, folder->identifier());
    ASSERT_TRUE(answer);
    const auto paths = answer->value(SchedulerKeys::pathKey).as<PathSet>();
    ASSERT_TRUE(paths);
    // Two of the four events are left: a.txt with depth 0, and b.txt with -1 because its event
    // asked for a full scan.
    EXPECT_EQ(paths->description(), QStringLiteral("{%1/a.txt: 0, %1/sub/b.txt: -1}").arg(root));
    // No timer was fired here, so the events themselves started the worker.
    ASSERT_TRUE(waitForEnds(1));
}

TEST_F(SchedulerTest, ASavedSearchIsPolledAtTheScanInterval)
{
    const QString scope = work + QStringLiteral("/Scope");
    ASSERT_TRUE(QDir().mkpath(scope));
    const QString search = work + QStringLiteral("/All.savedSearch");
    // The smallest search this test needs: one scope to look in and an empty query.
    ASSERT_TRUE(writeFile(search, platform::PropertyList::write(
                                      Dictionary{{QStringLiteral("scopes"), Array{scope}},
                                                 {QStringLiteral("query"), Dictionary()}},
                                      platform::PropertyListFormat::Xml)));
    deploy({work + QStringLiteral("/Plain")});
    ComVantorel_FerloFolder::setSourceMode(true);
    const auto folder = ComVantorel_FerloFolder::folderWithPath(search);
    ComVantorel_FerloFolder::setSourceMode(false);
    ASSERT_TRUE(folder && folder->isSmartFolder());
    // Replaces the list written by deploy, which leaves the search as the only folder in it.
    ASSERT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(Array{Value(folder)}));
    // The search is made without deploy, so its identifier has to be entered among the deployed
    // ones by hand.
    setPreference(ComVantorel_FerloCommon::deployedFolderIDsKey, Array{folder->identifier()});
    scheduler->start();
    ASSERT_TRUE(scheduler->folderEntry(folder->identifier()));
    // The worker asks for no further run, yet a timer stays armed: a new match appears in the
    // scope, not in the search file, so the search has to be run again to find it.
    ASSERT_TRUE(scheduler->updateSchedulingForFolder(
        folder->identifier(), Dictionary{{SchedulerKeys::requestedSchedulingTimeKey, platform::Date::never()}}));
    EXPECT_EQ(secondsUntilNextTimer(), ComVantorel_FerloCommon::scanInterval());

    ASSERT_TRUE(writeFile(scope + QStringLiteral("/found.txt"), "x"));
    fireNextTimer();
    const auto answer = scheduler->lastFileEventForPath(folder->path(), folder->identifier());
    ASSERT_TRUE(answer);
    const auto paths = answer->value(SchedulerKeys::pathKey).as<PathSet>();
    ASSERT_TRUE(paths);
    // The answer names files in the scope, though the question was asked with the path of the
    // search file.
    EXPECT_TRUE(paths->coversPath(QFileInfo(scope).canonicalFilePath() + QStringLiteral("/found.txt")))
        << paths->description().toStdString();
    ASSERT_TRUE(waitForEnds(1));
}

TEST_F(SchedulerTest, AMountRunsOnlyTheFoldersOnThatVolume)
{
    const QString point = work + QStringLiteral("/Volume");
    ferlotest::ScopedMount mount = ferlotest::ScopedMount::tmpfs(point);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.why().toStdString();
    const auto folders = deploy({point + QStringLiteral("/Inbox"), work + QStringLiteral("/Local")});
    // The table from SetUp was taken before the volume was mounted, so it has to be taken again
    // before the scheduler starts.
    scheduler->watchMounts(stillMountTable()); // with the volume
    scheduler->start();
    const QString mountPoint = scheduler->mountPointForPath(point);
    ASSERT_EQ(mountPoint, QFileInfo(point).canonicalFilePath());
    // Only the scheduler is told of the unmount; the volume stays mounted, so its folder can still
    // be reached when the mount is reported.
    scheduler->performUnmountPath(mountPoint);
    EXPECT_EQ(scheduler->monitoredPaths().size(), 1) << "the volume's paths are no longer watched";
    scheduler->performMountPath(mountPoint);
    scheduler->performMountPath(mountPoint); // reported twice, handled once
    // The clock never moves in this test, so neither first scan falls due and this run can only
    // come from the mount.
    ASSERT_TRUE(waitForEnds(1));
    // One line shows both that the local folder wasn't run and that the second report started
    // nothing.
    EXPECT_EQ(workerRuns(), QStringList{folders[0]->identifier()});
    EXPECT_EQ(scheduler->monitoredPaths().size(), 2);
}

} // namespace
