// The sample-file preview on a real watched folder whose database the real
// worker wrote, evaluated on a pool of its own so that the test knows when
// the evaluations are over.

#include "pane/editor/preview/SamplePreview.h"

#include "tests/pane/editor/preview/ManualPreviewDelay.h"
#include "tests/support/CoreApplication.h"
#include "tests/support/OpenCounter.h"
#include "tests/worker/WorkerFixture.h"

#include "model/files/FileData.h"
#include "model/files/ScriptConditionEnvironment.h"
#include "model/scripts/ShellScript.h"
#include "pemmet/PathHelpers.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

namespace {

using Preview = ComVantorel_FerloSamplePreview;

using ManualDelay = ManualPreviewDelay;

class SamplePreviewTest : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        ferlotest::ensureCoreApplication("test_pane_editor_preview");
        watch(base + QStringLiteral("/Inbox"));
        invoice = makeFile(folder->path() + QStringLiteral("/invoice.pdf"));
        makeFile(folder->path() + QStringLiteral("/notes.txt"));
        saveRules({countingRule(QStringLiteral("invoice.pdf"), QStringLiteral("seen"))});
        ASSERT_TRUE(runWorker());
        ASSERT_TRUE(QFile::exists(ComVantorel_FerloCommon::dbPathForFolder(*folder)));
        rule = countingRule(QStringLiteral("invoice.pdf"), QStringLiteral("preview"));
        preview = std::make_unique<Preview>([this] {
            return std::dynamic_pointer_cast<ComVantorel_FerloRule>(rule->deepCopy());
        });
        auto manual = std::make_unique<ManualDelay>();
        delay = manual.get();
        preview->setDelay(std::move(manual));
        preview->setThreadPool(&pool);
    }
    void TearDown() override
    {
        pool.waitForDone();
        preview.reset();
        WorkerFixture::TearDown();
    }

    void previewFile(const QString& path)
    {
        preview->setSampleFile(pemmetStringByResolvingSymlinksInPath(folder->path()),
                               ComVantorel_FerloCommon::dbPathForFolder(*folder), path);
    }
    // The next result (none within a generous bound: a failure, not a wait).
    std::optional<Preview::Result> nextResult()
    {
        QSignalSpy spy(preview.get(), &Preview::evaluated);
        if (!spy.wait(15000))
            return std::nullopt;
        return spy.takeFirst().at(0).value<Preview::Result>();
    }

    QByteArray readDatabase() const
    {
        QFile file(ComVantorel_FerloCommon::dbPathForFolder(*folder));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QThreadPool pool;
    QString invoice;
    ComVantorel_FerloRulePtr rule;
    std::unique_ptr<Preview> preview;
    ManualDelay* delay = nullptr;
};

TEST_F(SamplePreviewTest, ChosenFileIsEvaluatedAtOnceAgainstTheWorkersDatabase)
{
    const QStringList actionsBefore = loggedActions();
    const QByteArray databaseBefore = readDatabase();
    previewFile(invoice);
    const auto result = nextResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(Preview::statusOf(*result), Preview::Status::matches);
    EXPECT_EQ(Preview::statusText(Preview::statusOf(*result)), QStringLiteral("Rule matches"));
    ASSERT_TRUE(result->record);
    EXPECT_EQ(result->record->matchedFile()->path(), invoice);
    // Each condition row gets the record of its own condition.
    ASSERT_EQ(result->conditionRecords.size(), 1);
    EXPECT_TRUE(result->conditionRecords[0]->doesMatch());
    EXPECT_EQ(result->conditionRecords[0]->matchedFields(), QList<platform::Value>{platform::Value(QStringLiteral("displayName"))});
    // The preview only reads: the worker's database stays as it wrote it,
    // and no action ran.
    EXPECT_EQ(loggedActions(), actionsBefore);
    EXPECT_EQ(readDatabase(), databaseBefore);

    previewFile(folder->path() + QStringLiteral("/notes.txt"));
    const auto other = nextResult();
    ASSERT_TRUE(other);
    EXPECT_EQ(Preview::statusText(Preview::statusOf(*other)), QStringLiteral("Rule does not match"));
}

// However the rule combines its conditions, each row shows its own; a rule
// of one condition that must hold is the only one whose record is its row's.
TEST_F(SamplePreviewTest, EachRowShowsItsOwnConditionHoweverTheRuleCombinesThem)
{
    struct Case {
        const char* what;
        quint64 type;
        QStringList names;
        bool matches;
        QList<bool> rows;
    };
    const Case cases[] = {
        {"all of one", 1, {"invoice.pdf"}, true, {true}},
        {"all of two", 1, {"invoice.pdf", "notes.txt"}, false, {true, false}},
        {"any of two", 2, {"notes.txt", "invoice.pdf"}, true, {false, true}},
        {"none of one that holds", 0, {"invoice.pdf"}, false, {true}},
        {"none of one that fails", 0, {"notes.txt"}, true, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Array criteria;
        for (const QString& name : c.names)
            criteria.append(platform::Value(ruletest::leaf("displayName", ruletest::equalTo(), platform::Value(name))));
        rule->setCriteria(criteria);
        rule->setPredicateType(c.type);
        previewFile(invoice);
        const auto result = nextResult();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->matches(), c.matches);
        QList<bool> rows;
        for (const auto& record : result->conditionRecords)
            rows << (record && record->doesMatch());
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(SamplePreviewTest, SteadyTypingEvaluatesOnceAfterTheLastEdit)
{
    previewFile(invoice);
    ASSERT_TRUE(nextResult());
    ASSERT_EQ(preview->evaluationsStarted(), 1);

    rule = countingRule(QStringLiteral("notes.txt"), QStringLiteral("preview"));
    for (int key = 0; key < 12; ++key) {
        preview->ruleWasEdited();
        EXPECT_TRUE(preview->isBeingEdited());
    }
    EXPECT_EQ(preview->evaluationsStarted(), 1);
    EXPECT_EQ(delay->lengths, QList<int>(12, 1000));

    delay->fire();
    EXPECT_FALSE(preview->isBeingEdited());
    EXPECT_EQ(preview->evaluationsStarted(), 2);
    const auto result = nextResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(Preview::statusOf(*result), Preview::Status::doesNotMatch);
}

TEST_F(SamplePreviewTest, EvaluationWaitsWhileARowIsDragged)
{
    bool dragging = false;
    preview->setPostponeCheck([&] { return dragging; });
    previewFile(invoice);
    ASSERT_TRUE(nextResult());

    dragging = true;
    preview->ruleWasEdited();
    delay->fire();
    EXPECT_EQ(preview->evaluationsStarted(), 1);
    EXPECT_TRUE(preview->isBeingEdited());

    dragging = false;
    delay->fire();
    EXPECT_EQ(preview->evaluationsStarted(), 2);
    EXPECT_TRUE(nextResult());
}

TEST_F(SamplePreviewTest, ResultOfTheRuleBeforeAnEditIsDropped)
{
    QSignalSpy spy(preview.get(), &Preview::evaluated);
    previewFile(invoice);
    preview->ruleWasEdited();
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(preview->lastResult().record);

    // Stopping drops what is on its way as well.
    delay->fire();
    preview->stop();
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(SamplePreviewTest, ShellConditionPastItsLimitIsAnErrorWhileTheWindowStaysLive)
{
    ComVantorel_FerloScriptConditionEnvironment::Settings settings;
    settings.execution.timeoutSeconds = 0.3;
    ComVantorel_FerloScriptConditionEnvironment environment(settings);
    rule->setCriteria(platform::Array{platform::Value(ruletest::leaf(
        "shellScript", ruletest::custom("passesShellScript:"),
        platform::Value(std::make_shared<ComVantorel_FerloShellScript>(QStringLiteral("/bin/sh"),
                                                                       QByteArray("sleep 30")))))});

    int ticks = 0;
    int ticksBeforeResult = -1;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    QObject::connect(preview.get(), &Preview::evaluated, [&] { ticksBeforeResult = ticks; });
    heartbeat.start(10);
    previewFile(invoice);
    const auto result = nextResult();
    ASSERT_TRUE(result);
    EXPECT_GT(ticksBeforeResult, 0);
    EXPECT_EQ(Preview::statusOf(*result), Preview::Status::error);
    EXPECT_EQ(Preview::statusText(Preview::statusOf(*result)), QStringLiteral("Error evaluating conditions"));
    ASSERT_TRUE(result->error);
    EXPECT_TRUE(result->error->contains(QStringLiteral("shell script"))) << result->error->toStdString();
    ASSERT_EQ(result->conditionRecords.size(), 1);
    EXPECT_TRUE(result->conditionRecords[0]->errorString());
}

TEST_F(SamplePreviewTest, RuleWithoutConditionsShowsNoResult)
{
    rule->setCriteria(platform::Array());
    previewFile(invoice);
    const auto result = nextResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(Preview::statusOf(*result), Preview::Status::none);
    EXPECT_TRUE(Preview::statusText(Preview::statusOf(*result)).isEmpty());
}

// Edits of the rule re-evaluate the one file without reading the folder's
// database again; once the worker wrote it, the next evaluation reads it
// once more and sees what the worker recorded.
TEST_F(SamplePreviewTest, EditsReadTheDatabaseOnlyAfterTheWorkerWroteIt)
{
    const QString database = ComVantorel_FerloCommon::dbPathForFolder(*folder);
    ferlotest::OpenCounter opened(database);
    ASSERT_TRUE(opened.isValid());
    previewFile(invoice);
    ASSERT_TRUE(nextResult());
    pool.waitForDone();
    EXPECT_EQ(opened.count(), 1) << "the first evaluation reads it";
    for (int edit = 0; edit < 4; ++edit) {
        preview->ruleWasEdited();
        delay->fire();
        ASSERT_TRUE(nextResult());
    }
    pool.waitForDone();
    EXPECT_EQ(opened.count(), 1) << "edits evaluate on what was read";

    // The worker writes the database: the next edit reads it again.
    makeFile(folder->path() + QStringLiteral("/later.txt"));
    ASSERT_TRUE(runWorker());
    const int afterWorker = opened.count();
    preview->ruleWasEdited();
    delay->fire();
    ASSERT_TRUE(nextResult());
    pool.waitForDone();
    EXPECT_EQ(opened.count(), afterWorker + 1);
}

// An edit stops the evaluation still running for the rule before it: once
// its current condition is done, it evaluates nothing more (a slow script
// condition ran again for its row's own record before).
TEST_F(SamplePreviewTest, AnEditStopsTheRunOfTheRuleBeforeIt)
{
    ComVantorel_FerloScriptConditionEnvironment::Settings settings;
    settings.execution.timeoutSeconds = 120;
    ComVantorel_FerloScriptConditionEnvironment environment(settings);
    const QString log = base + QStringLiteral("/script-runs");
    const QString release = base + QStringLiteral("/release");
    const QByteArray script = "echo run >> '" + log.toUtf8() + "'\n"
                              "while [ ! -e '" + release.toUtf8() + "' ]; do sleep 0.02; done\n";
    rule->setCriteria(platform::Array{platform::Value(ruletest::leaf(
        "shellScript", ruletest::custom("passesShellScript:"),
        platform::Value(std::make_shared<ComVantorel_FerloShellScript>(QStringLiteral("/bin/sh"), script))))});
    const auto runs = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };
    previewFile(invoice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs() == 1; }, 60000)) << "the script started";
    preview->ruleWasEdited(); // the run now evaluates a rule that is gone
    makeFile(release);
    pool.waitForDone();
    EXPECT_EQ(runs(), 1) << "the superseded run went on to the rows' records";
}

// A rule of names on a snapshot already read is answered without a pool
// thread (its trip there and back costs more than the evaluation), still
// through the event loop; anything that may take long, and a snapshot the
// worker has made stale, still goes to the pool. The pool is held busy, so
// a result that needs it cannot come until it is let go.
TEST_F(SamplePreviewTest, ARuleOfNamesIsAnsweredWithoutAPoolThreadOnceTheSnapshotIsRead)
{
    using Op = ComVantorel_FerloOperator;
    const auto op = [](Op::Type type) { return Op(type, Op::direct); };
    struct Case {
        const char* what;
        QList<platform::PredicatePtr> conditions;
        quint64 target;
        bool instant;
        bool matches;
    };
    const Case cases[] = {
        {"a name", {ruletest::leaf("displayName", ruletest::equalTo(), platform::Value(QStringLiteral("invoice.pdf")))},
         0, true, true},
        {"an extension and a name",
         {ruletest::leaf("extension", ruletest::equalTo(), platform::Value(QStringLiteral("pdf"))),
          ruletest::leaf("name", op(Op::endsWith), platform::Value(QStringLiteral(".txt")))},
         0, true, false},
        {"a size", {ruletest::leaf("size", op(Op::greaterThan), platform::Value(qint64(0)))}, 0, false, true},
        {"a pattern", {ruletest::leaf("displayName", op(Op::matches), platform::Value(QStringLiteral("inv.*")))},
         0, false, true},
        {"a name of the sub-files",
         {ruletest::leaf("displayName", ruletest::equalTo(), platform::Value(QStringLiteral("invoice.pdf")))},
         1, false, false},
    };
    previewFile(invoice);
    ASSERT_TRUE(nextResult()) << "the first result reads the snapshot, on the pool";
    pool.setMaxThreadCount(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Array criteria;
        for (const platform::PredicatePtr& condition : c.conditions)
            criteria.append(platform::Value(platform::ObjectPtr(condition)));
        rule->setCriteria(criteria);
        rule->setPredicateTarget(c.target);
        QSemaphore gate;
        pool.start([&gate] { gate.acquire(); });
        QSignalSpy spy(preview.get(), &Preview::evaluated);
        preview->ruleWasEdited();
        delay->fire();
        EXPECT_EQ(spy.count(), 0) << "never answered from inside the edit";
        QCoreApplication::processEvents();
        EXPECT_EQ(spy.count(), c.instant ? 1 : 0);
        gate.release();
        if (!c.instant) {
            ASSERT_TRUE(spy.wait(15000));
        }
        pool.waitForDone();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).value<Preview::Result>().matches(), c.matches);
    }

    // The worker wrote the database: the next run of a name reads it again, on the pool.
    rule->setPredicateTarget(0);
    rule->setCriteria(platform::Array{platform::Value(
        ruletest::leaf("displayName", ruletest::equalTo(), platform::Value(QStringLiteral("later.txt"))))});
    makeFile(folder->path() + QStringLiteral("/later.txt"));
    ASSERT_TRUE(runWorker());
    QSemaphore gate;
    pool.start([&gate] { gate.acquire(); });
    QSignalSpy spy(preview.get(), &Preview::evaluated);
    previewFile(folder->path() + QStringLiteral("/later.txt"));
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    gate.release();
    ASSERT_TRUE(spy.wait(15000));
    EXPECT_TRUE(spy.at(0).at(0).value<Preview::Result>().matches());
}

} // namespace
