// How long a rules file with 200 rules takes to load (the worker loads its
// folder's rules before every pass), to write (every save of the pane), and
// how long the worker takes to sign every rule once (it records a rule's
// signature per matching file). Each rule tests a name, an extension and a
// date inside a group and runs two actions with options, as rules made in
// the editor do.

#include "model/actions/Action.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Rule.h"
#include "model/rules/RuleSet.h"
#include "model/rules/RulesFile.h"
#include "platform/core/ClassRegistry.h"
#include "platform/predicates/CompoundPredicate.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using platform::Value;
using Op = ComVantorel_FerloOperator;

// Shared by the sample builder, the load check and both rates, so all of them follow a change
// here. The times are per pass over the whole set and grow with it.
constexpr int ruleCount = 200;

// An action kind of the benchmark's own: the rule set only needs the base.
class BenchAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("FerloBenchAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("benchmove"); }
};

platform::PredicatePtr leaf(const char* attribute, const Op& op, const Value& value)
{
    return ferloPredicateWithAttribute(QString::fromLatin1(attribute), op, value);
}

std::shared_ptr<ComVantorel_FerloRuleSet> sampleSet()
{
    // Registration comes with building the sample. The load benchmark reaches it through sample()
    // before its first read, so the classes are registered by the time a file with these actions
    // is read back.
    ComVantorel_FerloRuleSet::registerClasses();
    platform::ClassRegistry::add<BenchAction>({ComVantorel_FerloAction::archivedClassName()});
    auto set = std::make_shared<ComVantorel_FerloRuleSet>();
    for (int i = 0; i < ruleCount; ++i) {
        auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Rule %1").arg(i));
        rule->setNote(QStringLiteral("Sorts the reports of project %1").arg(i));
        // Either test is enough for the group: for rule 7, a name starting with "report-7" or the
        // extension "pdf".
        const auto group = ComVantorel_FerloCompoundPredicate::orPredicateWithSubpredicates(
            {leaf("displayName", Op(Op::beginsWith, Op::direct), Value(QStringLiteral("report-%1").arg(i))),
             leaf("displayExtensions", Op(Op::equalTo, Op::any), Value(QStringLiteral("pdf")))});
        // The span differs for each rule and is never zero: 3600 for rule 0, 720000 for rule 199.
        const auto recent = leaf("dateModified", Op(Op::customSelector, Op::direct, QStringLiteral("ferloIsInTheLast:")),
                                 Value(3600.0 * (i + 1)));
        // Two criteria side by side: the group counts as one entry, the date test as the other.
        rule->setCriteria(platform::Array{Value(group), Value(recent)});
        platform::Array actions;
        for (int a = 0; a < 2; ++a) {
            auto action = std::make_shared<BenchAction>();
            action->setParameter(Value(QStringLiteral("/home/user/Archive/%1/%2").arg(i).arg(a)));
            // The two actions of a rule differ: the first gets true here and path ".../3/0" for
            // rule 3, the second false and ".../3/1".
            action->options().setValue(QStringLiteral("replaceExisting"), a == 0);
            action->options().setValue(QStringLiteral("keepFolderStructure"), 1);
            actions.append(Value(action));
        }
        rule->setActions(actions);
        set->rules().append(Value(rule));
    }
    return set;
}

// The temporary directory is deleted with its QTemporaryDir, so `path` is good only while this
// object lives.
struct SampleFile {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<ComVantorel_FerloRuleSet> set;
    QByteArray bytes;
};

SampleFile& sample()
{
    // Built once, on the first call, and kept until the program exits. Each benchmark calls
    // sample() ahead of its timed loop, so the building is not measured.
    static SampleFile file = [] {
        SampleFile made;
        made.set = sampleSet();
        made.path = made.dir.path() + QStringLiteral("/bench.ferlorules");
        made.bytes = ComVantorel_FerloRulesFile::fileData(*made.set, nullptr);
        ComVantorel_FerloRulesFile::write(made.path, made.bytes, nullptr);
        return made;
    }();
    return file;
}

void BM_LoadRulesFile(benchmark::State& state)
{
    const QString path = sample().path;
    for (auto _ : state) {
        platform::Error error;
        auto set = ComVantorel_FerloRulesFile::read(path, nullptr, &error);
        // A failed or short load must not pass as a fast one. SkipWithError does not leave the
        // loop by itself, hence the break.
        if (!set || set->ruleList().size() != ruleCount) {
            state.SkipWithError("the rules file did not load");
            break;
        }
        benchmark::DoNotOptimize(set);
    }
    state.counters["bytes"] = double(sample().bytes.size());
    // kIsRate divides by the elapsed time: 10 iterations count as 2000 rules over their duration.
    state.counters["rules/s"] = benchmark::Counter(double(ruleCount) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadRulesFile)->Unit(benchmark::kMillisecond);

void BM_WriteRulesFile(benchmark::State& state)
{
    // Only turning the set into bytes is timed below; nothing is written to disk.
    const auto set = sample().set;
    for (auto _ : state)
        benchmark::DoNotOptimize(ComVantorel_FerloRulesFile::fileData(*set, nullptr));
}
BENCHMARK(BM_WriteRulesFile)->Unit(benchmark::kMillisecond);

void BM_SignEveryRule(benchmark::State& state)
{
    // The list is fetched once outside the loop, so an iteration is 200 signatures of the same
    // rule objects.
    const auto rules = sample().set->ruleList();
    for (auto _ : state)
        for (const auto& rule : rules)
            benchmark::DoNotOptimize(rule->ruleSignature());
    state.counters["rules/s"] = benchmark::Counter(double(ruleCount) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SignEveryRule)->Unit(benchmark::kMillisecond);

} // namespace
