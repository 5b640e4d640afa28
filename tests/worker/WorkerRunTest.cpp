// Whole worker runs in this process, against a scripted scheduler and a
// clock that only the test moves: passes and sleeps, rules acting once,
// retries, busy files, downloads and the metrics.

#include "tests/worker/WorkerFixture.h"

#include "tests/model/rules/ArchiveEditing.h"
#include "tests/pemmet/LogCapture.h"

#include "model/rules/RulesFile.h"

#include <QCryptographicHash>

#include <csignal>
#include <sys/wait.h>

using platform::Dictionary;
using platform::Value;

namespace {

class WorkerRunTest : public InboxWorkerFixture {};

TEST_F(WorkerRunTest, PassesGoOnWhileEventsArriveAndSleepAlongTheSequence)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    // The first request (before the first pass), then seven answers with changes.
    scheduler->events.push_back(Dictionary());
    for (int i = 0; i < 7; ++i)
        scheduler->events.push_back(ScriptedScheduler::changed(watched + QStringLiteral("/a.txt")));
    ASSERT_TRUE(runWorker());
    // The settling pause, then one pause per pass that had new events.
    EXPECT_EQ(sleeper->pauses, (QList<double>{2, 2, 2, 4, 4, 8, 8, 2}));
    EXPECT_EQ(worker->passCounts(), QList<int>{8});
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("A a.txt")});
}

TEST_F(WorkerRunTest, NothingDueEndsAfterOnePassWithoutSleeping)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("b.txt"), QStringLiteral("B"))});
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(sleeper->pauses, QList<double>{2});
    EXPECT_EQ(worker->passCounts(), QList<int>{1});
    ASSERT_TRUE(scheduler->metrics);
    EXPECT_TRUE(scheduler->metrics->value(QStringLiteral("requestedSchedulingTime")).toDate().isNever());
}

TEST_F(WorkerRunTest, ActionsRunOnceAndAgainOnlyWhenTheRuleChanges)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    makeFile(watched + QStringLiteral("/b.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("A a.txt")});
    const Dictionary record = storedRecord(QStringLiteral("a.txt"));
    EXPECT_EQ(record.value(Keys::ruleSignature).toArray().count(), 1);
    EXPECT_TRUE(record.value(Keys::dateMatched).isDate());

    clock.advance(100);
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions().size(), 1) << "an unchanged folder runs nothing";

    // An edited rule (another option) has a new signature: it acts again.
    clock.advance(100);
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"), Dictionary{{QStringLiteral("v"), 2}})});
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions(), (QStringList{QStringLiteral("A a.txt"), QStringLiteral("A a.txt")}));

    // A forced run acts on known files again.
    clock.advance(100);
    ASSERT_TRUE(runWorker(true));
    EXPECT_EQ(loggedActions().size(), 3);
}

// The database is written (replaced whole) after a pass that changed a
// record, and left as it is after one that changed none. (A rule that
// matches again changes its item's "Date Matched", so here none matches.)
TEST_F(WorkerRunTest, APassThatChangesNoRecordWritesNoDatabase)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    makeFile(watched + QStringLiteral("/b.txt"));
    saveRules({countingRule(QStringLiteral("z.txt"), QStringLiteral("Z"))});
    const QString database = ComVantorel_FerloCommon::dbPathForFolder(*folder);
    const auto identity = [&] {
        struct stat info {};
        return ::stat(QFile::encodeName(database).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    ASSERT_TRUE(runWorker());
    const ino_t written = identity();
    ASSERT_NE(written, ino_t(0));

    clock.advance(100);
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(identity(), written) << "nothing changed: nothing written";

    clock.advance(100);
    makeFile(watched + QStringLiteral("/c.txt"));
    ASSERT_TRUE(runWorker());
    EXPECT_NE(identity(), written) << "a new item's record is written";
}

TEST_F(WorkerRunTest, FailingActionsAreRetriedAlongTheErrorSequence)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"), Dictionary{{QStringLiteral("fail"), true}})});
    const double start = clock.now().timeIntervalSinceReferenceDate();
    ASSERT_TRUE(runWorker());
    const Dictionary record = storedRecord(QStringLiteral("a.txt"));
    EXPECT_TRUE(record.value(Keys::actionsFailed).toBool());
    const double first = record.value(Keys::firstExecutionErrorTime).toDate().timeIntervalSinceReferenceDate();
    const double last = record.value(Keys::lastExecutionErrorTime).toDate().timeIntervalSinceReferenceDate();
    EXPECT_EQ(first, start + 2);
    // Retries within the minute keep the passes going (5 s, then 30 s from the
    // first failure); the run ends once the next retry is 300 s away.
    EXPECT_GT(last - first, 35.0 - 8);
    ASSERT_TRUE(scheduler->metrics);
    const double requested =
        scheduler->metrics->value(QStringLiteral("requestedSchedulingTime")).toDate().timeIntervalSinceReferenceDate();
    EXPECT_EQ(requested, last + 300);
}

// A pass that looks only at what changed (another file) keeps the failed
// file's retries: they go on along the error sequence all the same.
TEST_F(WorkerRunTest, RetriesGoOnThroughAPassOverAnotherFilesChange)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    makeFile(watched + QStringLiteral("/b.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"), Dictionary{{QStringLiteral("fail"), true}})});
    scheduler->events.push_back(Dictionary());
    scheduler->events.push_back(ScriptedScheduler::changed(watched + QStringLiteral("/b.txt")));
    ASSERT_TRUE(runWorker());
    const Dictionary record = storedRecord(QStringLiteral("a.txt"));
    const double first = record.value(Keys::firstExecutionErrorTime).toDate().timeIntervalSinceReferenceDate();
    const double last = record.value(Keys::lastExecutionErrorTime).toDate().timeIntervalSinceReferenceDate();
    EXPECT_GT(last - first, 35.0 - 8) << "the retries at 5 s and 30 s";
    ASSERT_TRUE(scheduler->metrics);
    EXPECT_EQ(scheduler->metrics->value(QStringLiteral("requestedSchedulingTime")).toDate().timeIntervalSinceReferenceDate(),
              last + 300);
}

// An exception that is none of the system's own ends only its item's
// evaluation: each such item keeps its error, and the others are acted on.
TEST_F(WorkerRunTest, AnyExceptionOfAnItemIsThatItemsErrorAndTheWalkGoesOn)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        makeFile(watched + QLatin1Char('/') + QLatin1String(name));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"), Dictionary{{QStringLiteral("throw"), QStringLiteral("bad a")}}),
               countingRule(QStringLiteral("b.txt"), QStringLiteral("B"), Dictionary{{QStringLiteral("throw"), QStringLiteral("bad b")}}),
               countingRule(QStringLiteral("c.txt"), QStringLiteral("C"))});
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("C c.txt")});
    for (const char* name : {"a.txt", "b.txt"})
        EXPECT_TRUE(storedRecord(QLatin1String(name)).contains(Keys::lastExecutionErrorTime)) << name;
}

// The previews and the info panel show the text beside the error time: an
// action that fails, raises or finds its place unavailable leaves one.
TEST_F(WorkerRunTest, FailedActionsLeaveTheirErrorTextBesideTheErrorTime)
{
    const struct {
        const char* file;
        const char* option;
        Value value;
        QString text;
    } cases[] = {
        {"a.txt", "fail", true, QStringLiteral("The actions of rule A could not be completed on file a.txt.")},
        {"b.txt", "throw", QStringLiteral("disk on fire"), QStringLiteral("disk on fire")},
        {"c.txt", "unavailable", QStringLiteral("/media/gone"),
         QStringLiteral("The actions of rule C could not be completed on file c.txt: /media/gone is not available.")},
    };
    QList<ComVantorel_FerloRulePtr> rules;
    for (const auto& c : cases) {
        makeFile(watched + QLatin1Char('/') + QLatin1String(c.file));
        rules.append(countingRule(QLatin1String(c.file), QString(QLatin1Char(c.file[0])).toUpper(),
                                  Dictionary{{QLatin1String(c.option), c.value}}));
    }
    saveRules(rules);
    ASSERT_TRUE(runWorker());
    for (const auto& c : cases) {
        const Dictionary record = storedRecord(QLatin1String(c.file));
        EXPECT_TRUE(record.value(Keys::lastExecutionErrorTime).isDate()) << c.file;
        EXPECT_EQ(record.value(Keys::lastErrorMessage).toString(), c.text) << c.file;
    }
}

TEST_F(WorkerRunTest, RetryDelaysFollowTheTimeSinceTheFirstFailure)
{
    const struct {
        std::vector<double> values;
        double elapsed;
        double delay;
    } cases[] = {
        {{5, 30}, 0, 5},     {{5, 30}, 5, 5},           {{5, 30}, 5.1, 30},       {{5, 30}, 1000, 30},
        {{5, 30, 300, 600, 1800, 3600}, 35, 30},        {{5, 30, 300, 600, 1800, 3600}, 36, 300},
        {{5, 30, 300, 600, 1800, 3600}, 935, 600},      {{5, 30, 300, 600, 1800, 3600}, 2735, 1800},
        {{5, 30, 300, 600, 1800, 3600}, 6335, 3600},    {{5, 30, 300, 600, 1800, 3600}, 99999, 3600},
        {{}, 10, 0},
    };
    for (const auto& c : cases) {
        ComVantorel_PemmetSequence sequence(c.values, ComVantorel_PemmetSequence::RepeatLast);
        EXPECT_EQ(ComVantorel_FerloWorkerRun::retryDelayForElapsed(sequence, platform::Date(100),
                                                                   platform::Date(100 + c.elapsed)),
                  c.delay)
            << c.elapsed;
    }
}

TEST_F(WorkerRunTest, BusyFilesWaitAlongTheBusySequenceAndForcedRunsDeferThem)
{
    makeFile(watched + QStringLiteral("/a.txt"), "data", -3); // modified 3 s after the pass began
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    ASSERT_TRUE(runWorker(true));
    // Busy at the first (forced) pass: deferred, retried 5 s later in an unforced pass.
    EXPECT_TRUE(loggedActions().size() == 1);
    EXPECT_GE(worker->passCounts().value(0), 2);
    const Dictionary record = storedRecord(QStringLiteral("a.txt"));
    EXPECT_FALSE(record.contains(Keys::foundBusyTime));
    EXPECT_FALSE(record.contains(Keys::forceDeferred));
}

TEST_F(WorkerRunTest, UnreadableRulesBetweenPassesKeepThePreviousRules)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    ASSERT_TRUE(runWorker());
    ASSERT_EQ(storedRecord(QStringLiteral("a.txt")).value(Keys::ruleSignature).toArray().count(), 1);

    // The rules file turns unreadable after set-up; a change keeps the passes going.
    const QString rulesPath = ComVantorel_FerloRuleSet::_ruleSetFilePathForFolder(*folder);
    const QByteArray rules = readAll(rulesPath);
    ComVantorel_FerloFolder::resetProcessState();
    sleeper = std::make_shared<RecordingSleeper>(clock);
    worker = std::make_unique<ComVantorel_FerloWorkerRun>(folder->identifier(), false, scheduler, sleeper);
    ASSERT_TRUE(worker->acquireFolderLock());
    ASSERT_TRUE(worker->setUpWorker());
    ASSERT_TRUE(writeFile(rulesPath, "damaged"));
    scheduler->events.push_back(Dictionary());
    scheduler->events.push_back(ScriptedScheduler::changed(watched + QStringLiteral("/a.txt")));
    worker->run();
    worker->closeLockFile();
    EXPECT_EQ(worker->passCounts(), QList<int>{2});
    EXPECT_EQ(storedRecord(QStringLiteral("a.txt")).value(Keys::ruleSignature).toArray().count(), 1);
    EXPECT_EQ(loggedActions().size(), 1);
    ASSERT_TRUE(writeFile(rulesPath, rules));
}

TEST_F(WorkerRunTest, ARuleThatCannotBeReadIsSkippedAndLoggedWhileTheOthersRun)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    makeFile(watched + QStringLiteral("/b.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A")),
               countingRule(QStringLiteral("b.txt"), QStringLiteral("B"))});
    // Rule B's conditions turn into text in the archive.
    const QString rulesPath = ComVantorel_FerloRuleSet::_ruleSetFilePathForFolder(*folder);
    const QByteArray file = readAll(rulesPath);
    ArchiveEditing edit(file.mid(ComVantorel_FerloRulesFile::headerLength));
    const auto rules = edit.entriesOfClass(ComVantorel_FerloRule::archivedClassName());
    ASSERT_EQ(rules.size(), 2);
    edit.entry(rules.at(1)).setValue(QStringLiteral("criteria"), platform::Uid{edit.append(QStringLiteral("damaged"))});
    const QByteArray archive = edit.bytes();
    ASSERT_TRUE(writeFile(rulesPath, file.left(8) + QCryptographicHash::hash(archive, QCryptographicHash::Sha256) + archive));

    const PemmetLogCapture log;
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("A a.txt")});
    EXPECT_TRUE(log.text().contains(QStringLiteral("The rule \"B\" could not be read"))) << log.text().toStdString();
    EXPECT_EQ(readAll(rulesPath), file.left(8) + QCryptographicHash::hash(archive, QCryptographicHash::Sha256) + archive)
        << "the worker never writes the rules";
}

TEST_F(WorkerRunTest, AnUnevaluableConditionNeverRepeatsACompletedAction)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    auto acting = countingRule(QStringLiteral("a.txt"), QStringLiteral("A"));
    saveRules({acting});
    ASSERT_TRUE(runWorker());
    ASSERT_EQ(loggedActions().size(), 1);

    // An error reported about the file (as the logger does for a condition
    // that could not be evaluated) leaves the completed action alone.
    platform::Dictionary stored = storedRecord(QStringLiteral("a.txt"));
    ASSERT_FALSE(stored.isEmpty());
    const auto database = ComVantorel_FerloFileDB::initWithPath(folder->path(),
                                                               ComVantorel_FerloCommon::dbPathForFolder(*folder));
    platform::Dictionary record = database->root().value(Keys::contents).toDictionary().value(QStringLiteral("a.txt")).toDictionary();
    record.setValue(Keys::lastExecutionErrorTime, clock.now());
    record.setValue(Keys::firstExecutionErrorTime, clock.now());
    record.setValue(Keys::lastErrorMessage, QStringLiteral("Received error while trying to evaluate rule"));
    ASSERT_TRUE(database->writeToFile(ComVantorel_FerloCommon::dbPathForFolder(*folder)));
    clock.advance(60);
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions().size(), 1);
}

TEST_F(WorkerRunTest, MetricsCarryDepthRequestedTimeUnavailableAndTriggerPaths)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"),
                            Dictionary{{QStringLiteral("unavailable"), QStringLiteral("/media/gone")}})});
    ASSERT_TRUE(runWorker());
    ASSERT_TRUE(scheduler->metrics);
    const Dictionary metrics = *scheduler->metrics;
    EXPECT_EQ(metrics.value(QStringLiteral("directoryDepth")).toInteger(), 0);
    EXPECT_TRUE(metrics.value(QStringLiteral("requestedSchedulingTime")).isDate());
    EXPECT_EQ(metrics.value(QStringLiteral("unavailablePaths")).toArray().count(), 1);
    EXPECT_EQ(metrics.value(QStringLiteral("unavailablePaths")).toArray().at(0).toString(), QStringLiteral("/media/gone"));
    EXPECT_TRUE(metrics.value(QStringLiteral("triggerPaths")).as<ComVantorel_PemmetPathSet>());
    // Unavailable destinations set no retry: nothing is due, one pass.
    EXPECT_EQ(worker->passCounts(), QList<int>{1});
    EXPECT_TRUE(storedRecord(QStringLiteral("a.txt")).value(Keys::lastExecutionErrorTime).isDate());
}

TEST_F(WorkerRunTest, AnAbortBeforeTheFirstPassRequestsNever)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    scheduler->events.push_back(Dictionary{{QStringLiteral("abort"), true}});
    ASSERT_TRUE(runWorker());
    EXPECT_TRUE(worker->aborted());
    EXPECT_TRUE(loggedActions().isEmpty());
    ASSERT_TRUE(scheduler->metrics);
    EXPECT_TRUE(scheduler->metrics->value(QStringLiteral("requestedSchedulingTime")).toDate().isNever());
}

TEST_F(WorkerRunTest, ASchedulerThatDoesNotAnswerStopsTheWalk)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    scheduler->running = std::nullopt; // isRunning times out
    ASSERT_TRUE(runWorker());
    EXPECT_TRUE(worker->aborted());
    EXPECT_TRUE(loggedActions().isEmpty());
    // The event request timing out means a full walk instead.
    scheduler->running = true;
    scheduler->defaultEvent = std::nullopt;
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions().size(), 1);
}

TEST_F(WorkerRunTest, AnotherWorkerHoldingTheLockKeepsThisOneOut)
{
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    ComVantorel_FerloWorkerRun first(folder->identifier(), false, scheduler, std::make_shared<RecordingSleeper>(clock));
    ASSERT_TRUE(first.acquireFolderLock());
    ComVantorel_FerloWorkerRun second(folder->identifier(), false, scheduler, std::make_shared<RecordingSleeper>(clock));
    EXPECT_FALSE(second.acquireFolderLock());
    first.closeLockFile();
    EXPECT_TRUE(second.acquireFolderLock());
}

TEST_F(WorkerRunTest, WrongTypedPreferencesReadAsTheirDefaults)
{
    saveRules({countingRule(QStringLiteral(".hidden"), QStringLiteral("H"))});
    makeFile(watched + QStringLiteral("/.hidden"));
    setPreference(QStringLiteral("ScanInvisibles"), QStringLiteral("yes"));
    setPreference(QStringLiteral("Debug"), QStringLiteral("1"));
    ASSERT_TRUE(runWorker());
    EXPECT_FALSE(pemmetDebugOn());
    EXPECT_TRUE(loggedActions().isEmpty()) << "hidden items stay out unless ScanInvisibles is a true boolean";
    setPreference(QStringLiteral("ScanInvisibles"), true);
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions().size(), 1);
}

} // namespace

namespace {

// The walk asks a scan of open files that may be seconds old; right before
// an item's actions run it is asked again. Each rule's action opens the other
// item in another process: whichever item comes second was opened after the
// scan, and waits like any busy item until it is closed.
TEST_F(WorkerRunTest, AnItemOpenedSinceTheScanOfOpenFilesWaitsBeforeItsActions)
{
    const QString a = makeFile(watched + QStringLiteral("/a.txt"));
    const QString b = makeFile(watched + QStringLiteral("/b.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"), {{QStringLiteral("holdOpen"), b}}),
               countingRule(QStringLiteral("b.txt"), QStringLiteral("B"), {{QStringLiteral("holdOpen"), a}})});
    const auto killHolders = [this] {
        QFile holders(actionLog + QStringLiteral(".holders"));
        if (!holders.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray& line : holders.readAll().split('\n')) {
            if (const pid_t pid = pid_t(line.toLongLong()); pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
        holders.remove();
    };
    const bool ran = runWorker();
    const QStringList first = loggedActions();
    killHolders();
    ASSERT_TRUE(ran);
    ASSERT_EQ(first.size(), 1) << qPrintable(first.join(QLatin1Char('|')));
    const QString waiting = first.first() == QLatin1String("A a.txt") ? QStringLiteral("b.txt") : QStringLiteral("a.txt");
    EXPECT_TRUE(storedRecord(waiting).value(Keys::foundBusyTime).isDate());

    clock.advance(60);
    const bool ranAgain = runWorker();
    killHolders();
    ASSERT_TRUE(ranAgain);
    QStringList all = loggedActions();
    all.sort();
    EXPECT_EQ(all, (QStringList{QStringLiteral("A a.txt"), QStringLiteral("B b.txt")}));
    EXPECT_FALSE(storedRecord(waiting).contains(Keys::foundBusyTime));
}

TEST_F(WorkerRunTest, AFileAnotherProcessHasOpenIsBusyUntilItIsClosed)
{
    const QString path = makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    QProcess holder;
    holder.setStandardInputFile(path);
    holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(runWorker());
    EXPECT_TRUE(loggedActions().isEmpty());
    const Dictionary record = storedRecord(QStringLiteral("a.txt"));
    EXPECT_TRUE(record.value(Keys::foundBusyTime).isDate());
    // The busy retries (5 s, then 30 s...) keep the passes going for a while.
    EXPECT_GT(worker->passCounts().value(0), 1);
    holder.kill();
    holder.waitForFinished();

    clock.advance(60);
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions().size(), 1);
    EXPECT_FALSE(storedRecord(QStringLiteral("a.txt")).contains(Keys::foundBusyTime));
}

// A file whose rule failed, held open when its retry is due: it waits along
// the busy sequence as any busy file does, not a pass every few seconds for
// as long as it stays open.
TEST_F(WorkerRunTest, AFailedFileHeldOpenWaitsAsAnyBusyFile)
{
    const QString path = makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"), Dictionary{{QStringLiteral("fail"), true}})});
    ASSERT_TRUE(runWorker());
    ASSERT_TRUE(storedRecord(QStringLiteral("a.txt")).value(Keys::actionsFailed).toBool());
    QProcess holder;
    holder.setStandardInputFile(path);
    holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(holder.waitForStarted());
    clock.advance(400);
    ASSERT_TRUE(runWorker());
    const int failedPasses = worker->passCounts().value(0);
    holder.kill();
    holder.waitForFinished();

    const QString other = makeFile(watched + QStringLiteral("/b.txt"));
    saveRules({countingRule(QStringLiteral("b.txt"), QStringLiteral("B"))});
    holder.setStandardInputFile(other);
    holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(failedPasses, worker->passCounts().value(0));
    holder.kill();
    holder.waitForFinished();
}

} // namespace

namespace {

class DownloadFolderRunTest : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        clock.setNow(platform::SystemClock().now());
        downloads = info->userDownloadsDirectory();
        ASSERT_FALSE(downloads.isEmpty());
        watch(downloads);
        ASSERT_TRUE(folder->isBrowserDownloadFolder());
    }
    static Value days(double amount)
    {
        for (const auto& unit : ComVantorel_PemmetUnit::timeUnits()) {
            if (unit->name() == QLatin1String("day"))
                return Value(std::make_shared<ComVantorel_PemmetMeasurement>(amount, unit));
        }
        ADD_FAILURE() << "no day unit";
        return Value();
    }
    bool trashed(const QString& name) const
    {
        return QFileInfo::exists(info->homeTrashDirectory() + QLatin1Char('/') + name);
    }
    QString downloads;
};

TEST_F(DownloadFolderRunTest, IncompleteDownloadsAreHeldAndPurgedOnceTooOld)
{
    makeFile(downloads + QStringLiteral("/new.zip.download"), "x", 3600);
    makeFile(downloads + QStringLiteral("/old.zip.download"), "x", 2 * 86400);
    makeFile(downloads + QStringLiteral("/done.zip"), "x", 3600);
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Any"));
    rule->setCriteria(platform::Array{Value(ruletest::leaf("extension", ruletest::equalTo(), Value(QStringLiteral("download"))))});
    rule->setActions(platform::Array{Value(CountingAction::make(QStringLiteral("Any"), actionLog))});
    saveRules({rule, countingRule(QStringLiteral("done.zip"), QStringLiteral("Done"))},
              Dictionary{{ComVantorel_FerloRuleSet::purgePartialDownloadsOption, true},
                         {ComVantorel_FerloRuleSet::partialDownloadMaxAgeOption, days(1)}});
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("Done done.zip")}) << "no rule sees an incomplete download";
    EXPECT_TRUE(QFileInfo::exists(downloads + QStringLiteral("/new.zip.download")));
    EXPECT_FALSE(QFileInfo::exists(downloads + QStringLiteral("/old.zip.download")));
    EXPECT_TRUE(trashed(QStringLiteral("old.zip.download")));
    // The young one is looked at again once it is a day old.
    ASSERT_TRUE(scheduler->metrics);
    const double requested =
        scheduler->metrics->value(QStringLiteral("requestedSchedulingTime")).toDate().timeIntervalSinceReferenceDate();
    EXPECT_NEAR(requested, clock.now().timeIntervalSinceReferenceDate() - 3600 + 86400, 120);
}

TEST_F(DownloadFolderRunTest, DuplicatesArePurgedAfterTheGracePeriodOnlyWithEqualContent)
{
    makeFile(downloads + QStringLiteral("/report.pdf"), "same");
    makeFile(downloads + QStringLiteral("/report (1).pdf"), "same");
    makeFile(downloads + QStringLiteral("/notes-1.txt"), "changed");
    makeFile(downloads + QStringLiteral("/notes.txt"), "original");
    saveRules({countingRule(QStringLiteral("nothing"), QStringLiteral("N"))},
              Dictionary{{ComVantorel_FerloRuleSet::purgeDupesOption, true}});
    ASSERT_TRUE(runWorker());
    EXPECT_TRUE(QFileInfo::exists(downloads + QStringLiteral("/report (1).pdf"))) << "within the grace period";
    ASSERT_TRUE(scheduler->metrics);
    const double requested =
        scheduler->metrics->value(QStringLiteral("requestedSchedulingTime")).toDate().timeIntervalSinceReferenceDate();
    EXPECT_LE(requested, clock.now().timeIntervalSinceReferenceDate() + 180 + 5);

    clock.advance(181);
    ASSERT_TRUE(runWorker());
    EXPECT_FALSE(QFileInfo::exists(downloads + QStringLiteral("/report (1).pdf")));
    EXPECT_TRUE(trashed(QStringLiteral("report (1).pdf")));
    EXPECT_TRUE(QFileInfo::exists(downloads + QStringLiteral("/report.pdf")));
    EXPECT_TRUE(QFileInfo::exists(downloads + QStringLiteral("/notes-1.txt"))) << "different content stays";
    EXPECT_TRUE(storedRecord(QStringLiteral("notes-1.txt")).value(Keys::dateDiffed).isDate());
}

} // namespace

namespace {

TEST_F(WorkerRunTest, ItemsMovedSixTimesWithinHalfAnHourAreLeftAloneUntilTheMovesAreOld)
{
    const QString path = makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    const auto seed = [&](double movedAgo) {
        auto database = ComVantorel_FerloFileDB::initWithPath(folder->path());
        Dictionary contents = database->root().value(Keys::contents).toDictionary();
        contents.setValue(QStringLiteral("a.txt"),
                          Dictionary{{Keys::fileID, ComVantorel_FerloRuleEngine::fileIDForPath(path)},
                                     {Keys::movedCount, 6},
                                     {Keys::dateMoved, platform::Date(clock.now().timeIntervalSinceReferenceDate() - movedAgo)}});
        ASSERT_TRUE(database->writeToFile(ComVantorel_FerloCommon::dbPathForFolder(*folder)));
    };
    seed(600);
    ASSERT_TRUE(runWorker());
    EXPECT_TRUE(loggedActions().isEmpty()) << "a move cycle";
    ASSERT_TRUE(runWorker(true));
    EXPECT_EQ(loggedActions().size(), 1) << "a forced run looks at it all the same";
    clearActionLog();
    seed(1860);
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions().size(), 1);
    EXPECT_FALSE(storedRecord(QStringLiteral("a.txt")).contains(Keys::movedCount));
}

TEST_F(WorkerRunTest, ContinuingRulesAndAlwaysRunActions)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("First"),
                            Dictionary{{QStringLiteral("always"), true}, {QStringLiteral("continue"), true}}),
               countingRule(QStringLiteral("a.txt"), QStringLiteral("Second"))});
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions(), (QStringList{QStringLiteral("First a.txt"), QStringLiteral("Second a.txt")}));
    EXPECT_EQ(storedRecord(QStringLiteral("a.txt")).value(Keys::ruleSignature).toArray().count(), 2);
    clock.advance(100);
    ASSERT_TRUE(runWorker());
    // Known signatures: only the always-run action runs again, and the second rule acts no more.
    EXPECT_EQ(loggedActions(), (QStringList{QStringLiteral("First a.txt"), QStringLiteral("Second a.txt"),
                                            QStringLiteral("First a.txt")}));
}

// What a run keeps of each rule (its signature, whether its actions always
// run) holds for the rules as read: a rule edited between two passes of one
// run is taken as it now stands.
TEST_F(WorkerRunTest, ARuleEditedBetweenPassesIsTakenAsItNowStands)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    const Dictionary always{{QStringLiteral("always"), true}};
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    for (int i = 0; i < 6; ++i)
        scheduler->events.push_back(ScriptedScheduler::changed(watched + QStringLiteral("/a.txt")));
    // Pauses: the settling one, then one after each pass; the rules are
    // edited in the pauses after the first and the third pass.
    int pause = 0;
    duringPauses = [&] {
        ++pause;
        if (pause == 2)
            saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"), always)});
        else if (pause == 4)
            saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("A"))});
    };
    ASSERT_TRUE(runWorker());
    duringPauses = nullptr;
    ASSERT_GE(worker->passCounts().value(0), 5);
    // Pass 1 acts; pass 2 acts for the new signature and pass 3 because the
    // action now always runs; pass 4 acts for the signature back again, and
    // the passes after it run nothing.
    EXPECT_EQ(loggedActions(), QStringList(4, QStringLiteral("A a.txt")));
}

TEST_F(WorkerRunTest, ARenamedOutputIsNotActedOnAgainAndAMovedItemIsNoLongerTracked)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    makeFile(watched + QStringLiteral("/b.txt"));
    const QString elsewhere = work + QStringLiteral("/Elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    auto renaming = ComVantorel_FerloRule::initWithName(QStringLiteral("Rename"));
    renaming->setCriteria(platform::Array{Value(ruletest::leaf("displayName", ruletest::equalTo(), Value(QStringLiteral("a.txt"))))});
    renaming->setActions(platform::Array{Value(CountingAction::make(
        QStringLiteral("Rename"), actionLog, Dictionary{{QStringLiteral("renameTo"), QStringLiteral("a-done.txt")}}))});
    auto anyText = ComVantorel_FerloRule::initWithName(QStringLiteral("Text"));
    anyText->setCriteria(platform::Array{Value(ruletest::leaf("displayName", ruletest::equalTo(), Value(QStringLiteral("a-done.txt"))))});
    anyText->setActions(platform::Array{Value(CountingAction::make(QStringLiteral("Text"), actionLog))});
    saveRules({renaming, anyText,
               countingRule(QStringLiteral("b.txt"), QStringLiteral("Move"), Dictionary{{QStringLiteral("moveTo"), elsewhere}})});
    ASSERT_TRUE(runWorker());
    EXPECT_TRUE(QFileInfo::exists(watched + QStringLiteral("/a-done.txt")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/b.txt")));
    const QStringList actions = loggedActions();
    EXPECT_TRUE(actions.contains(QStringLiteral("Rename a.txt")));
    EXPECT_TRUE(actions.contains(QStringLiteral("Move b.txt")));

    const Dictionary moved = storedRecord(QStringLiteral("b.txt"));
    EXPECT_EQ(moved.value(Keys::movedCount).toInteger(), 1);
    EXPECT_TRUE(moved.value(Keys::dateMoved).isDate());
    EXPECT_FALSE(moved.contains(Keys::ruleSignature));
    // The renamed file carries the signature of the rule that made it.
    EXPECT_FALSE(storedRecord(QStringLiteral("a-done.txt")).value(Keys::ruleSignature).toArray().isEmpty());
}

// A rule on the date matched is asked again once its actions are done: one
// that no longer matches then keeps no signature, beside one that does.
TEST_F(WorkerRunTest, ARuleThatNoLongerMatchesAfterItsActionsKeepsNoSignature)
{
    makeFile(watched + QStringLiteral("/once.txt"));
    makeFile(watched + QStringLiteral("/kept.txt"));
    ComVantorel_FerloOperator notAfter(ComVantorel_FerloOperator::greaterThan, ComVantorel_FerloOperator::direct);
    notAfter.setNegated(true);
    auto once = countingRule(QStringLiteral("once.txt"), QStringLiteral("Once"));
    // Matched while never matched, or matched before the test's time.
    once->setCriteria(platform::Array{
        Value(ruletest::leaf("displayName", ruletest::equalTo(), Value(QStringLiteral("once.txt")))),
        Value(ruletest::leaf("dateMatched", notAfter, Value(platform::Date(700000000.0))))});
    saveRules({once, countingRule(QStringLiteral("kept.txt"), QStringLiteral("Kept"))});
    ASSERT_TRUE(runWorker());
    QStringList acted = loggedActions();
    acted.sort();
    EXPECT_EQ(acted, (QStringList{QStringLiteral("Kept kept.txt"), QStringLiteral("Once once.txt")}));
    EXPECT_EQ(storedRecord(QStringLiteral("once.txt")).value(Keys::ruleSignature).toArray().count(), 0);
    EXPECT_EQ(storedRecord(QStringLiteral("kept.txt")).value(Keys::ruleSignature).toArray().count(), 1);
}

// A matched rule's line reads as the general formatting of
// "%1: Rule %2 matched." makes it, whatever the names hold: placeholders,
// letters beyond ASCII, line breaks, great length.
TEST_F(WorkerRunTest, TheMatchedLineReadsAsTheGeneralFormattingMakesIt)
{
    const struct {
        QString item;
        QString rule;
    } cases[] = {
        {QStringLiteral("plain.txt"), QStringLiteral("Plain")},
        {QStringLiteral("50%2 off %1.txt"), QStringLiteral("Rule %1 of %2")},
        {QStringLiteral("r\u00e9sum\u00e9 \u65e5\u672c \U0001F600.txt"), QStringLiteral("\u00c9t\u00e9")},
        {QStringLiteral("two\nlines\r.txt"), QStringLiteral("a\nrule")},
        {QString(200, QLatin1Char('x')) + QStringLiteral(".txt"), QString(120, QLatin1Char('R'))},
    };
    QList<ComVantorel_FerloRulePtr> rules;
    for (const auto& c : cases) {
        makeFile(watched + QLatin1Char('/') + c.item);
        rules.append(countingRule(c.item, c.rule));
    }
    saveRules(rules);
    const PemmetLogCapture log;
    ASSERT_TRUE(runWorker());
    const QString text = log.text();
    for (const auto& c : cases) {
        QString expected = QStringLiteral("%1: Rule %2 matched.").arg(c.item, c.rule);
        expected.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\n\t"));
        EXPECT_TRUE(text.contains(QLatin1String("] ") + expected + QLatin1Char('\n')))
            << expected.toStdString() << "\n" << text.toStdString();
    }
}

// An item renamed in place takes its record to its new name; one that an
// action left standing under its name beside a new name of the same data (a
// hard link) keeps its record there, and neither is acted on again.
TEST_F(WorkerRunTest, ARecordFollowsARenameButStaysWithAnItemLeftUnderItsName)
{
    struct Case {
        const char* name;
        const char* option;
        const char* output;
        bool keepsRecord; // whether the first name keeps its record and signature
    };
    const Case cases[] = {
        {"renamed.txt", "renameTo", "renamed-done.txt", false},
        {"linked.txt", "linkTo", "linked-link.txt", true},
    };
    QList<ComVantorel_FerloRulePtr> rules;
    for (const Case& c : cases) {
        makeFile(watched + QLatin1Char('/') + QLatin1String(c.name));
        rules.append(countingRule(QLatin1String(c.name), QLatin1String(c.option),
                                  Dictionary{{QLatin1String(c.option), QLatin1String(c.output)}}));
    }
    saveRules(rules);
    ASSERT_TRUE(runWorker());
    clock.advance(100);
    scheduler->events.push_back(Dictionary());
    scheduler->events.push_back(ScriptedScheduler::changed(watched));
    ASSERT_TRUE(runWorker());
    QStringList acted = loggedActions();
    acted.sort();
    EXPECT_EQ(acted, (QStringList{QStringLiteral("linkTo linked.txt"), QStringLiteral("renameTo renamed.txt")}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(QFileInfo::exists(watched + QLatin1Char('/') + QLatin1String(c.output)));
        const Dictionary record = storedRecord(QLatin1String(c.name));
        EXPECT_EQ(!record.isEmpty(), c.keepsRecord);
        EXPECT_EQ(record.value(Keys::ruleSignature).toArray().count(), c.keepsRecord ? 1 : 0);
    }
}

} // namespace

namespace {

TEST_F(WorkerRunTest, ChangesUnderATopRankingConditionBringInTheSiblingsOfEveryAncestorForSizes)
{
    auto ranking = ComVantorel_FerloRule::initWithName(QStringLiteral("Largest"));
    ranking->setCriteria(platform::Array{Value(ruletest::leaf("sizeObject", ruletest::custom("ferloIsInTheTop:"), Value(3)))});
    ranking->setActions(platform::Array{Value(CountingAction::make(QStringLiteral("Largest"), actionLog))});
    saveRules({ranking});
    ComVantorel_FerloFolder::resetProcessState();
    ComVantorel_FerloWorkerRun run(folder->identifier(), false, scheduler, std::make_shared<RecordingSleeper>(clock));
    ASSERT_TRUE(run.acquireFolderLock());
    ASSERT_TRUE(run.setUpWorker());
    auto events = std::make_shared<ComVantorel_PemmetPathSet>();
    events->addPath(watched + QStringLiteral("/a/b/c/file"), 0);
    const auto expanded = run.expandEventPaths(events, watched);
    for (const char* path : {"/a/b/c", "/a/b", "/a"})
        EXPECT_EQ(expanded->depthForPath(watched + QLatin1String(path)), std::optional<int>(1)) << path;
    EXPECT_EQ(expanded->depthForPath(watched), std::optional<int>(1));
    EXPECT_TRUE(expanded->coversPath(watched + QStringLiteral("/a/b/c/file")));
    // Without events the whole tree is walked.
    EXPECT_EQ(run.expandEventPaths(nullptr, watched)->depthForPath(watched), std::optional<int>(-1));
}

} // namespace

namespace {

TEST_F(WorkerRunTest, AConditionThatCannotBeEvaluatedNeverRepeatsTheActionsBeforeIt)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    auto broken = ComVantorel_FerloRule::initWithName(QStringLiteral("Broken"));
    broken->setCriteria(platform::Array{Value(ruletest::leaf("noSuchAttribute", ruletest::equalTo(), Value(QStringLiteral("x"))))});
    broken->setActions(platform::Array{Value(CountingAction::make(QStringLiteral("Broken"), actionLog))});
    saveRules({countingRule(QStringLiteral("a.txt"), QStringLiteral("First"), Dictionary{{QStringLiteral("continue"), true}}),
               broken});
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("First a.txt")});
    Dictionary record = storedRecord(QStringLiteral("a.txt"));
    EXPECT_TRUE(record.value(Keys::lastExecutionErrorTime).isDate()) << "the evaluation error schedules a retry";
    EXPECT_FALSE(record.value(Keys::actionsFailed).toBool());
    EXPECT_EQ(record.value(Keys::lastErrorMessage).toString(),
              QStringLiteral("Received error while trying to evaluate rule Broken on file a.txt"));

    clock.advance(4000);
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("First a.txt")}) << "the completed action is not repeated";
}

// The pass names the rule being evaluated in its context ("Current Rule"),
// and what reads it must find its own rule there, whatever rules are
// answered around it without reading the context: the values a
// changed-value condition keeps are kept under the rule that holds it, for
// every item, and actions see the rule they belong to.
TEST_F(WorkerRunTest, WhatReadsTheCurrentRuleFindsItsOwnRule)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        makeFile(watched + QLatin1Char('/') + QString::fromLatin1(name));
    auto watching = ComVantorel_FerloRule::initWithName(QStringLiteral("Watching"));
    watching->setCriteria(platform::Array{Value(ruletest::leaf("name", ruletest::custom("ferloDidChange:"), Value()))});
    watching->setActions(platform::Array{Value(CountingAction::make(QStringLiteral("Watching"), actionLog))});
    saveRules({countingRule(QStringLiteral("nothing.txt"), QStringLiteral("Before")), watching,
               countingRule(QStringLiteral("c.txt"), QStringLiteral("Matching")),
               countingRule(QStringLiteral("nothing.txt"), QStringLiteral("After"))});
    ASSERT_TRUE(runWorker());
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        const Dictionary caches =
            storedRecord(QString::fromLatin1(name)).value(ComVantorel_FerloFileData::RecordKeys::valueCache).toDictionary();
        EXPECT_EQ(caches.keys(), std::vector<QString>{watching->identifierString()}) << name;
    }
    EXPECT_EQ(loggedActions(), QStringList{QStringLiteral("Matching c.txt")});
}

// Rules after a matched rule that goes on test the item as its actions left
// it, not as the rules before them read it.
TEST_F(WorkerRunTest, RulesAfterActionsThatGoOnReadTheItemAgain)
{
    makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({countingRule(QStringLiteral("nothing.txt"), QStringLiteral("Before")),
               countingRule(QStringLiteral("a.txt"), QStringLiteral("Renaming"),
                            Dictionary{{QStringLiteral("renameTo"), QStringLiteral("b.txt")}, {QStringLiteral("continue"), true}}),
               countingRule(QStringLiteral("a.txt"), QStringLiteral("Old name")),
               countingRule(QStringLiteral("b.txt"), QStringLiteral("New name"))});
    ASSERT_TRUE(runWorker());
    const QStringList actions = loggedActions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions.mid(0, 2), (QStringList{QStringLiteral("Renaming a.txt"), QStringLiteral("New name b.txt")}));
    EXPECT_FALSE(actions.contains(QStringLiteral("Old name a.txt")));
}

} // namespace
