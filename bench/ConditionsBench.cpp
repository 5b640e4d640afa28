// How many conditions the worker evaluates per second: a rule of 10
// conditions (names, extensions, dates with periods and calendar amounts,
// tags, size, label, a regular expression) over a folder of 10,000 real
// files, one file data object per file as a pass makes them, each condition
// evaluated with its fire time predicted, the calendar's defaults checked
// once per pass as the worker's pass does. Once leaf by leaf, once as the
// rule's AND, which stops early where it can. The baseline is what the
// conditions need of the system: the folder listed, each file's stat and tags.

#include "BaselineRatio.h"
#include "model/files/FileData.h"
#include "model/files/FolderFacts.h"
#include "model/files/UserCalendar.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "pemmet/Measurement.h"
#include "platform/core/Clock.h"
#include "platform/core/Value.h"
#include "platform/predicates/CompoundPredicate.h"
#include "platform/predicates/Expression.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using platform::PredicatePtr;
using platform::Value;
using Op = ComVantorel_FerloOperator;

constexpr int fileCount = 10000;

// Holds the folder for the whole program, shared by sampleFiles(), which fills it, and the plain
// walk, which needs its path. It stays null until sampleFiles() has been called.
std::unique_ptr<QTemporaryDir>& sampleDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// The folder, made once: small files of three kinds, every tenth one tagged.
const QStringList& sampleFiles()
{
    std::unique_ptr<QTemporaryDir>& dir = sampleDir();
    static QStringList paths;
    // Only the first benchmark to ask makes the files, so whichever of them a filter selects, they
    // all work on the same folder.
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const char* extensions[] = {"txt", "pdf", "jpg"};
        for (int i = 0; i < fileCount; ++i) {
            // The number picks the extension: 7 % 3 = 1 makes report-00007.pdf. All numbers are
            // below 10,000, so with five digits each name contains "-0".
            const QString name = dir->path()
                + QStringLiteral("/report-%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(QLatin1String(extensions[i % 3]));
            QFile file(name);
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(i) + "\n") < 0)
                break;
            file.close();
            if (i % 10 == 0) {
                const QByteArray tags = "Red,Project";
                ::setxattr(QFile::encodeName(name).constData(), "user.xdg.tags", tags.constData(), size_t(tags.size()), 0);
            }
            // Reached only once a file is written, so the benchmarks never get a path whose file
            // could not be made.
            paths.append(name);
        }
    }
    return paths;
}

PredicatePtr leaf(const char* attribute, const Op& op, const Value& value)
{
    return ferloPredicateWithAttribute(QString::fromLatin1(attribute), op, value);
}

Value unit(double amount, const std::shared_ptr<ComVantorel_PemmetUnit>& u)
{
    return std::make_shared<ComVantorel_PemmetMeasurement>(amount, u);
}

std::vector<PredicatePtr> tenConditions()
{
    // A template for the conditions with a selector of their own. The lambda below takes the
    // operator by value, so each condition gets its own copy and this one stays as it is.
    const Op custom(Op::customSelector, Op::direct);
    const auto with = [](Op op, const char* selector) {
        op.setOperatorSelector(QString::fromLatin1(selector));
        return op;
    };
    const auto& time = ComVantorel_PemmetUnit::timeUnits();
    const auto& bytes = ComVantorel_PemmetUnit::dataCapacityUnits();
    // The order matters to the AND, which can stop at a condition that fails. The first one holds
    // for all the sample names, the second fails for the third of the files that are jpg, and the
    // one on tags can hold for only one file in ten. Moving a selective condition forward would
    // change what BM_RuleOfTenConditions measures.
    return {
        leaf("name", Op(Op::beginsWith, Op::direct), QStringLiteral("report")),
        leaf("extension", Op(Op::in, Op::direct), platform::Array{QStringLiteral("txt"), QStringLiteral("pdf")}),
        leaf("name", Op(Op::contains, Op::direct), QStringLiteral("-0")),
        leaf("name", Op(Op::matches, Op::direct), QStringLiteral("report-[0-9]+\\.(txt|pdf|jpg)")),
        leaf("dateModified", with(custom, "ferloIsInTheLast:"), unit(3, time.at(3))),
        leaf("dateModified", Op(Op::equalTo, Op::direct), Value(platform::Expression::expressionForKeyPath(QStringLiteral("today")))),
        leaf("dateCreated", Op(Op::lessThan, Op::direct), Value(platform::Expression::expressionForKeyPath(QStringLiteral("thisYear")))),
        leaf("tags", with(custom, "ferloContainsObjects:"), platform::Array{QStringLiteral("Red")}),
        leaf("sizeObject", Op(Op::lessThan, Op::direct), unit(1, bytes.at(2))),
        leaf("labelColor", Op(Op::notEqualTo, Op::direct), 3),
    };
}

// The context and the folder facts belong to the pass and are handed to each of its files; only
// the file data object itself is new for each one.
std::shared_ptr<ComVantorel_FerloFileData> passFileData(const QString& path, const platform::Dictionary& context,
                                                       const ComVantorel_FerloFileData::FolderFactsPtr& facts)
{
    auto data = ComVantorel_FerloFileData::fileDataWithPath(path, facts);
    data->setFerloAttributes(platform::Dictionary());
    data->setExecutionContext(context);
    return data;
}

void BM_ConditionsLeafByLeaf(benchmark::State& state)
{
    ferloRegisterRuleClasses();
    const QStringList& files = sampleFiles();
    const std::vector<PredicatePtr> conditions = tenConditions();
    // Done before the timed loop, so that preparing the conditions does not count towards
    // evaluating them.
    for (const PredicatePtr& condition : conditions)
        ferloPrecache(condition);
    std::int64_t evaluated = 0;
    std::int64_t matched = 0;
    for (auto _ : state) {
        // One process time for the whole pass, so that all files are judged against the same
        // moment. It is taken anew in each iteration, as are the folder facts, so no pass starts
        // with facts an earlier one gathered.
        const platform::Dictionary context{{ComVantorel_FerloFileData::ContextKeys::processTime,
                                            platform::Clock::currentDate()}};
        const auto facts = std::make_shared<ComVantorel_FerloFolderFacts>();
        // Has to be a named object: it lasts until the end of the iteration and so covers all
        // files of the pass, where a temporary would be gone before the first one.
        const ComVantorel_FerloUserCalendar::SteadyDefaults pass;
        for (const QString& path : files) {
            // Made once per file and shared by its ten conditions, so the cost of the object is
            // spread over ten evaluations.
            const auto data = passFileData(path, context, facts);
            for (const PredicatePtr& condition : conditions) {
                double fireTime = 0;
                bool poll = false;
                matched += ferloEvaluateWithObject(condition, data, &fireTime, &poll) ? 1 : 0;
                benchmark::DoNotOptimize(fireTime);
                ++evaluated;
            }
        }
    }
    state.SetItemsProcessed(evaluated);
    // The share of evaluations that held, between 0 and 1, which shows whether the conditions
    // still select as before. The divisor falls back to 1 if nothing was evaluated, for instance
    // when no sample file could be made.
    state.counters["matched"] = benchmark::Counter(double(matched) / double(evaluated ? evaluated : 1));
}
BENCHMARK(BM_ConditionsLeafByLeaf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_RuleOfTenConditions(benchmark::State& state)
{
    ferloRegisterRuleClasses();
    const QStringList& files = sampleFiles();
    // The same ten conditions in the same order as in the leaf-by-leaf run, so the two figures
    // differ by the way they are combined.
    const PredicatePtr rule = platform::CompoundPredicate::andPredicateWithSubpredicates(tenConditions());
    ferloPrecache(rule);
    std::int64_t conditions = 0;
    for (auto _ : state) {
        const platform::Dictionary context{{ComVantorel_FerloFileData::ContextKeys::processTime,
                                            platform::Clock::currentDate()}};
        const auto facts = std::make_shared<ComVantorel_FerloFolderFacts>();
        const ComVantorel_FerloUserCalendar::SteadyDefaults pass;
        for (const QString& path : files) {
            double fireTime = 0;
            bool poll = false;
            benchmark::DoNotOptimize(ferloEvaluateWithObject(rule, passFileData(path, context, facts), &fireTime, &poll));
            // A pass over all 10,000 files therefore counts 100,000 conditions, as the
            // leaf-by-leaf run does, and the two rates can be compared directly.
            conditions += 10;
        }
    }
    // Items are the rule's conditions per file, whether or not the AND
    // had to evaluate them all.
    state.SetItemsProcessed(conditions);
}
BENCHMARK(BM_RuleOfTenConditions)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The floor: the folder listed, and each file's stat and tags read.
void BM_PlainStatXattrWalk(benchmark::State& state)
{
    // Called for its effect: when a filter selects this benchmark alone nobody else has made the
    // folder, and sampleDir() would still hold a null pointer on the next line.
    sampleFiles();
    const QByteArray folder = QFile::encodeName(sampleDir()->path());
    std::array<char, 256> tags {};
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.constData());
        while (const dirent* entry = ::readdir(dir)) {
            struct statx info {};
            ::statx(::dirfd(dir), entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info);
            benchmark::DoNotOptimize(info.stx_size);
            // lgetxattr takes a path rather than a folder descriptor and a name, so the full path
            // is built here, while statx above can work relative to the open folder.
            const QByteArray path = folder + '/' + entry->d_name;
            benchmark::DoNotOptimize(::lgetxattr(path.constData(), "user.xdg.tags", tags.data(), tags.size()));
        }
        ::closedir(dir);
    }
}
BENCHMARK(BM_PlainStatXattrWalk)->Unit(benchmark::kMillisecond);

// Evaluated before main starts, so the pairs are known when the ratios are printed. The call
// answers true, so the && goes on to declare the second pair too. With a baseline of 40 ms the
// goals allow 80 ms leaf by leaf and 60 ms for the rule.
[[maybe_unused]] const bool ratios = ferloCompareWithBaseline("BM_ConditionsLeafByLeaf", "BM_PlainStatXattrWalk", 2.0)
    && ferloCompareWithBaseline("BM_RuleOfTenConditions", "BM_PlainStatXattrWalk", 1.5);

} // namespace
