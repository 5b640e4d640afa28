// The folder preview over 10,000 files and ten rules, side by side in one run
// with the worker's own pass over the same folder and database and with a
// plain readdir + statx walk:
// - the time from opening the preview until the rows in view show results
//   (the files are listed first);
// - the time until every row has its result, with the longest stall of the
//   main thread meanwhile (the worst lateness of a 1 ms timer) as a counter;
// - the worker's second pass, which reads the same database and evaluates
//   the same rules on the same files.
#include "bench/BaselineRatio.h"
#include "bench/StallProbe.h"
#include "bench/WorkerBenchSupport.h"

#include "pane/preview/FolderPreviewDialog.h"
#include "pane/preview/FolderPreviewModel.h"

#include "model/actions/ContinueAction.h"
#include "model/files/Common.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"

#include <QApplication>
#include <QDir>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

using platform::Value;

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "ferlo_bench_FolderPreview";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

platform::PredicatePtr nameCondition(ComVantorel_FerloOperator::Type type, const QString& value)
{
    return ferloPredicateWithAttribute(QStringLiteral("displayName"),
                                       ComVantorel_FerloOperator(type, ComVantorel_FerloOperator::direct), Value(value),
                                       nullptr);
}

// 10,000 files and ten name rules, one of which matches a file in ten; the
// worker has written the database once.
const ComVantorel_FerloFolder::Ptr& previewFolder()
{
    static ComVantorel_FerloFolder::Ptr folder = [] {
        const QString path = benchHome() + QStringLiteral("/preview");
        QDir().mkpath(path);
        for (int i = 0; i < 10000; ++i) {
            QFile file(path + QStringLiteral("/file-%1.txt").arg(i, 5, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray::number(i));
        }
        auto made = ComVantorel_FerloFolder::sourceFolderWithPath(path);
        ComVantorel_FerloCommon::writeSourceFolders(platform::Array{Value(made)});
        auto set = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(made);
        for (int i = 0; i < 10; ++i) {
            auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Rule %1").arg(i));
            rule->setCriteria(platform::Array{Value(i == 9 ? nameCondition(ComVantorel_FerloOperator::endsWith,
                                                                           QStringLiteral("0.txt"))
                                                           : nameCondition(ComVantorel_FerloOperator::beginsWith,
                                                                           QStringLiteral("zz%1").arg(i)))});
            // An action the worker can run on every match without a word in the log.
            rule->setActions(platform::Array{Value(std::make_shared<ComVantorel_FerloContinueAction>())});
            set->rules().append(Value(rule));
        }
        set->flush();
        ComVantorel_FerloRuleSet::deleteAllRules();
        runWorker(made);
        return made;
    }();
    return folder;
}

std::unique_ptr<ComVantorel_FerloFolderPreviewDialog> openPreview()
{
    ComVantorel_FerloRuleSet::flushRuleSets();
    auto dialog = std::make_unique<ComVantorel_FerloFolderPreviewDialog>(
        std::make_unique<ComVantorel_FerloFolderPreviewSource>(previewFolder()), QString());
    dialog->resize(800, 600);
    dialog->show();
    return dialog;
}

bool visibleRowsDone(ComVantorel_FerloFolderPreviewDialog& dialog)
{
    // The first part of the listing is on screen once the model has rows.
    if (dialog.previewModel()->rowCountTotal() == 0)
        return false;
    QTreeView* outline = dialog.outline();
    for (QModelIndex index = outline->indexAt(QPoint(0, 0)); index.isValid(); index = outline->indexBelow(index)) {
        if (outline->visualRect(index).top() > outline->viewport()->height())
            return true;
        if (!index.data(ComVantorel_FerloFolderPreviewModel::evaluatedRole).toBool())
            return false;
    }
    return true;
}

void runUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_PreviewVisibleRows10k(benchmark::State& state)
{
    application();
    previewFolder();
    for (auto _ : state) {
        auto dialog = openPreview();
        runUntil([&] { return visibleRowsDone(*dialog); });
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewVisibleRows10k)->Unit(benchmark::kMillisecond);

void BM_PreviewFullEvaluation10k(benchmark::State& state)
{
    application();
    previewFolder();
    qint64 worstStallNs = 0;
    for (auto _ : state) {
        auto dialog = openPreview();
        auto* model = dialog->previewModel();
        {
            StallProbe probe;
            runUntil([&] { return !dialog->isListing() && model->evaluatedCount() == model->rowCountTotal(); });
            worstStallNs = std::max(worstStallNs, probe.worstNs());
        }
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["worst_stall_ms"] = double(worstStallNs) / 1e6;
}
BENCHMARK(BM_PreviewFullEvaluation10k)->Unit(benchmark::kMillisecond);

void BM_WorkerPass10k(benchmark::State& state)
{
    const auto& folder = previewFolder();
    for (auto _ : state)
        runWorker(folder);
}
BENCHMARK(BM_WorkerPass10k)->Unit(benchmark::kMillisecond);

void BM_PlainStatWalk10k(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(previewFolder()->path());
    for (auto _ : state) {
        DIR* dir = ::opendir(path.constData());
        qint64 files = 0;
        while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
            struct statx info {};
            ::statx(::dirfd(dir), entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info);
            ++files;
        }
        if (dir)
            ::closedir(dir);
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_PlainStatWalk10k)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool ratios =
    ferloCompareWithBaseline("BM_PreviewFullEvaluation10k", "BM_WorkerPass10k", 3.0)
    && ferloCompareWithBaseline("BM_PreviewVisibleRows10k", "BM_WorkerPass10k", 1.0)
    && ferloCompareWithBaseline("BM_PreviewFullEvaluation10k", "BM_PlainStatWalk10k", 50.0);

} // namespace
