// The rule editor's sample-file preview in a folder of 100,000 files whose
// database the worker wrote, side by side in one run with the worker's own
// evaluation of the same rule on the same file:
// - an edit of the rule until its result arrives (the previews of a sheet
//   share one snapshot of the database, read when the sheet first previews
//   and again only after the worker wrote it; a rule of names like this one
//   is then evaluated without the hand-off below), with the longest stall
//   of the main thread meanwhile (the worst lateness of a 1 ms timer);
// - the first result of a sheet, which reads the database once;
// - the worker evaluating the rule on that file, its database already read
//   (a pass reads it once for all of its files);
// - the two halves of an edit of a rule that reads more than names: its run
//   without the hand-off to a pool thread, and that hand-off alone (an empty
//   task and its answer).
#include "bench/BaselineRatio.h"
#include "bench/StallProbe.h"
#include "bench/WorkerBenchSupport.h"

#include "pane/editor/preview/PreviewDelay.h"
#include "pane/editor/preview/SampleDatabase.h"
#include "pane/editor/preview/SampleEvaluation.h"
#include "pane/editor/preview/SamplePreview.h"

#include "model/actions/ContinueAction.h"
#include "model/engine/FileDB.h"
#include "model/files/Common.h"
#include "model/files/FileData.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/RuleMatchRecord.h"
#include "pemmet/PathHelpers.h"
#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using platform::Value;

namespace {

constexpr int fileCount = 100000;

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "ferlo_bench_SheetPreview";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A rule that the worker and the preview evaluate alike: a name condition
// that one file in ten matches.
ComVantorel_FerloRulePtr nameRule()
{
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Every tenth"));
    rule->setCriteria(platform::Array{Value(ferloPredicateWithAttribute(
        QStringLiteral("displayName"),
        ComVantorel_FerloOperator(ComVantorel_FerloOperator::endsWith, ComVantorel_FerloOperator::direct),
        Value(QStringLiteral("0.txt")), nullptr))});
    rule->setActions(platform::Array{Value(std::make_shared<ComVantorel_FerloContinueAction>())});
    return rule;
}

// 100,000 files; the worker has run the rule over them once.
const ComVantorel_FerloFolder::Ptr& sheetFolder()
{
    static ComVantorel_FerloFolder::Ptr folder = [] {
        const QString path = benchHome() + QStringLiteral("/sheet");
        QDir().mkpath(path);
        for (int i = 0; i < fileCount; ++i) {
            QFile file(path + QStringLiteral("/file-%1.txt").arg(i, 6, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray::number(i));
        }
        auto made = ComVantorel_FerloFolder::sourceFolderWithPath(path);
        ComVantorel_FerloCommon::writeSourceFolders(platform::Array{Value(made)});
        auto set = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(made);
        set->rules().append(Value(nameRule()));
        set->flush();
        ComVantorel_FerloRuleSet::deleteAllRules();
        runWorker(made);
        return made;
    }();
    return folder;
}

QString folderPath()
{
    return pemmetStringByResolvingSymlinksInPath(sheetFolder()->path());
}

QString samplePath()
{
    return folderPath() + QStringLiteral("/file-050000.txt");
}

// Edits are timed from their evaluation on, not from the end of the wait.
class NoDelay final : public ComVantorel_FerloPreviewDelay {
public:
    void start(int, std::function<void()> fire) override { fire_ = std::move(fire); }
    void stop() override { fire_ = nullptr; }
    bool isPending() const override { return bool(fire_); }

private:
    std::function<void()> fire_;
};

std::unique_ptr<ComVantorel_FerloSamplePreview> makePreview(const ComVantorel_FerloRulePtr& rule)
{
    auto preview = std::make_unique<ComVantorel_FerloSamplePreview>(
        [rule] { return std::dynamic_pointer_cast<ComVantorel_FerloRule>(rule->deepCopy()); });
    preview->setDelay(std::make_unique<NoDelay>());
    return preview;
}

// Counts the results `preview` delivers; one connection for a whole run,
// so that the timed edits do not also time connecting and disconnecting.
class ResultCounter {
public:
    explicit ResultCounter(ComVantorel_FerloSamplePreview& preview)
    {
        QObject::connect(&preview, &ComVantorel_FerloSamplePreview::evaluated, &context_,
                         [this](const ComVantorel_FerloSamplePreview::Result& result) {
                             ++count_;
                             matched_ = result.matches();
                         });
    }
    // Runs the event loop until the next result; answers whether it matched.
    bool waitForNext()
    {
        const int seen = count_;
        while (count_ == seen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return matched_;
    }

private:
    QObject context_;
    int count_ = 0;
    bool matched_ = false;
};

bool waitForResult(ComVantorel_FerloSamplePreview& preview)
{
    return ResultCounter(preview).waitForNext();
}

void BM_SheetPreviewEdit100k(benchmark::State& state)
{
    application();
    const QString database = ComVantorel_FerloCommon::dbPathForFolder(*sheetFolder());
    const ComVantorel_FerloRulePtr rule = nameRule();
    auto preview = makePreview(rule);
    preview->setSampleFile(folderPath(), database, samplePath());
    ResultCounter results(*preview);
    if (!results.waitForNext())
        state.SkipWithError("the sample does not match");
    // One probe for the whole storm of edits: its timer fires between them
    // as a window's timers do, and a stall across two edits still shows.
    StallProbe probe;
    for (auto _ : state) {
        preview->ruleWasEdited();
        preview->updatePreview();
        benchmark::DoNotOptimize(results.waitForNext());
    }
    state.counters["worst_stall_ms"] = double(probe.worstNs()) / 1e6;
}
BENCHMARK(BM_SheetPreviewEdit100k)->Unit(benchmark::kMillisecond);

void BM_SheetPreviewFirstResult100k(benchmark::State& state)
{
    application();
    const QString database = ComVantorel_FerloCommon::dbPathForFolder(*sheetFolder());
    const ComVantorel_FerloRulePtr rule = nameRule();
    qint64 worstStallNs = 0;
    for (auto _ : state) {
        StallProbe probe;
        auto preview = makePreview(rule);
        preview->setSampleFile(folderPath(), database, samplePath());
        benchmark::DoNotOptimize(waitForResult(*preview));
        worstStallNs = std::max(worstStallNs, probe.worstNs());
        state.PauseTiming();
        preview.reset();
        state.ResumeTiming();
    }
    state.counters["worst_stall_ms"] = double(worstStallNs) / 1e6;
}
BENCHMARK(BM_SheetPreviewFirstResult100k)->Unit(benchmark::kMillisecond);

// What an edit's run does once on a pool thread (a fresh copy of the rule,
// the sample from the shared snapshot, the rule and its row), here on the
// calling thread: the rest of an edit's time is the hand-off there and back.
void BM_SheetPreviewRunWithoutHandOff100k(benchmark::State& state)
{
    application();
    const QString database = ComVantorel_FerloCommon::dbPathForFolder(*sheetFolder());
    const ComVantorel_FerloRulePtr rule = nameRule();
    const auto snapshot = std::make_shared<ComVantorel_FerloSampleDatabase>(folderPath(), database);
    ComVantorel_FerloSampleEvaluation::Request request;
    request.folderPath = folderPath();
    request.databasePath = database;
    request.samplePath = samplePath();
    request.database = snapshot;
    // The sheet's first preview reads the snapshot; edits find it read.
    request.rule = rule;
    ComVantorel_FerloSampleEvaluation::run(request);
    for (auto _ : state) {
        request.rule = std::dynamic_pointer_cast<ComVantorel_FerloRule>(rule->deepCopy());
        benchmark::DoNotOptimize(ComVantorel_FerloSampleEvaluation::run(request).matches());
    }
}
BENCHMARK(BM_SheetPreviewRunWithoutHandOff100k)->Unit(benchmark::kMillisecond);

// The hand-off alone: an empty task to a pool thread whose answer comes
// back through the main thread's event loop, as an edit's result does.
void BM_PoolHandOffAlone(benchmark::State& state)
{
    application();
    QObject receiver;
    for (auto _ : state) {
        bool arrived = false;
        QThreadPool::globalInstance()->start([&receiver, &arrived] {
            QMetaObject::invokeMethod(&receiver, [&arrived] { arrived = true; }, Qt::QueuedConnection);
        });
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}
BENCHMARK(BM_PoolHandOffAlone)->Unit(benchmark::kMillisecond);

// The worker's evaluation of the rule on the sample, as a pass makes it:
// the file data from the database the pass read, a context, the rule.
void BM_WorkerEvaluatesOneFile100k(benchmark::State& state)
{
    application();
    const QString database = ComVantorel_FerloCommon::dbPathForFolder(*sheetFolder());
    const std::unique_ptr<ComVantorel_FerloFileDB> db = ComVantorel_FerloFileDB::readWithPath(folderPath(), database);
    const ComVantorel_FerloRulePtr rule = nameRule();
    if (!db)
        state.SkipWithError("no database");
    for (auto _ : state) {
        const auto root = db->rootFileData();
        platform::Dictionary context = root->executionContext().value_or(platform::Dictionary());
        context.setValue(ComVantorel_FerloFileData::ContextKeys::watchedDirectory, folderPath());
        context.setValue(ComVantorel_FerloFileData::ContextKeys::processTime, platform::Clock::currentDate());
        root->setExecutionContext(context);
        const auto file = root->fileDataForDescendantAtPath(samplePath());
        auto record = std::make_shared<ComVantorel_FerloRuleMatchRecord>(rule, file);
        benchmark::DoNotOptimize(rule->matchesObject(file, record));
    }
}
BENCHMARK(BM_WorkerEvaluatesOneFile100k)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool ratios =
    ferloCompareWithBaseline("BM_SheetPreviewEdit100k", "BM_WorkerEvaluatesOneFile100k", 2.0)
    && ferloCompareWithBaseline("BM_SheetPreviewFirstResult100k", "BM_WorkerEvaluatesOneFile100k", ferloNoGoal)
    && ferloCompareWithBaseline("BM_SheetPreviewRunWithoutHandOff100k", "BM_WorkerEvaluatesOneFile100k", ferloNoGoal);

} // namespace
