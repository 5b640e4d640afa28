// The rule editor's sample-file preview in a folder of 100,000 files whose
// database the worker wrote, side by side in one run with the worker's own
// evaluation of the same rule on the same file:
// - an edit of the rule until its result arrives (the previews of a sheet
//   share one snapshot of the database, read when the sheet first previews
//   and again only after the worker wrote it), with the longest stall of
//   the main thread meanwhile (the worst lateness of a 1 ms timer);
// - the first result of a sheet, which reads the database once;
// - the worker evaluating the rule on that file, its database already read
//   (a pass reads it once for all of its files).
#include "bench/BaselineRatio.h"
#include "bench/StallProbe.h"
#include "bench/WorkerBenchSupport.h"

#include "pane/editor/preview/PreviewDelay.h"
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

// Runs the event loop until `preview` delivers a result; answers whether it matched.
bool waitForResult(ComVantorel_FerloSamplePreview& preview)
{
    bool arrived = false;
    bool matched = false;
    const auto connection = QObject::connect(&preview, &ComVantorel_FerloSamplePreview::evaluated,
                                             [&](const ComVantorel_FerloSamplePreview::Result& result) {
                                                 arrived = true;
                                                 matched = result.matches();
                                             });
    while (!arrived)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(connection);
    return matched;
}

void BM_SheetPreviewEdit100k(benchmark::State& state)
{
    application();
    const QString database = ComVantorel_FerloCommon::dbPathForFolder(*sheetFolder());
    const ComVantorel_FerloRulePtr rule = nameRule();
    auto preview = makePreview(rule);
    preview->setSampleFile(folderPath(), database, samplePath());
    if (!waitForResult(*preview))
        state.SkipWithError("the sample does not match");
    qint64 worstStallNs = 0;
    for (auto _ : state) {
        StallProbe probe;
        preview->ruleWasEdited();
        preview->updatePreview();
        benchmark::DoNotOptimize(waitForResult(*preview));
        worstStallNs = std::max(worstStallNs, probe.worstNs());
    }
    state.counters["worst_stall_ms"] = double(worstStallNs) / 1e6;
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
    && ferloCompareWithBaseline("BM_SheetPreviewFirstResult100k", "BM_WorkerEvaluatesOneFile100k", ferloNoGoal);

} // namespace
