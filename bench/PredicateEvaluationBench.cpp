// Cost of the comparisons every rule makes per file: the rule editor builds
// its leaves case- and diacritic-insensitive, so string conditions fold both
// sides with ICU on each evaluation.
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/CompoundPredicate.h"

#include <benchmark/benchmark.h>

using platform::ComparisonPredicate;
using platform::Dictionary;
using platform::Expression;
using platform::Value;

namespace {

constexpr unsigned cd = ComparisonPredicate::CaseInsensitive | ComparisonPredicate::DiacriticInsensitive;

const Value file = Dictionary{{"name", "Quarterly Résumé 2023 (final).pdf"}, {"size", 123456}};
const Value asciiFile = Dictionary{{"name", "Quarterly Report 2023 (final).pdf"}, {"size", 123456}};

void evaluate(benchmark::State& state, ComparisonPredicate::OperatorType type, const Value& right, unsigned options,
              const Value& object = file)
{
    const auto predicate = ComparisonPredicate::make(Expression::expressionForKeyPath(QStringLiteral("name")),
                                                     Expression::expressionForConstantValue(right),
                                                     ComparisonPredicate::Direct, type, options);
    for (auto _ : state)
        benchmark::DoNotOptimize(predicate->evaluateWithObject(object));
}

void EqualsPlain(benchmark::State& s) { evaluate(s, ComparisonPredicate::EqualTo, "quarterly resume 2023 (final).pdf", 0); }
void EqualsFolded(benchmark::State& s) { evaluate(s, ComparisonPredicate::EqualTo, "quarterly resume 2023 (final).pdf", cd); }
void EndsWithFolded(benchmark::State& s) { evaluate(s, ComparisonPredicate::EndsWith, ".PDF", cd); }
// ASCII texts skip ICU.
void EndsWithFoldedAscii(benchmark::State& s) { evaluate(s, ComparisonPredicate::EndsWith, ".PDF", cd, asciiFile); }
void LikeFolded(benchmark::State& s) { evaluate(s, ComparisonPredicate::Like, "*resume*.pdf", cd); }
void MatchesFolded(benchmark::State& s) { evaluate(s, ComparisonPredicate::Matches, ".*r.sum.*\\.pdf", cd); }

void SizeGreaterThan(benchmark::State& state)
{
    const auto predicate = ComparisonPredicate::make(Expression::expressionForKeyPath(QStringLiteral("size")),
                                                     Expression::expressionForConstantValue(1000),
                                                     ComparisonPredicate::Direct, ComparisonPredicate::GreaterThan, cd);
    for (auto _ : state)
        benchmark::DoNotOptimize(predicate->evaluateWithObject(file));
}

} // namespace

BENCHMARK(EqualsPlain);
BENCHMARK(EqualsFolded);
BENCHMARK(EndsWithFolded);
BENCHMARK(EndsWithFoldedAscii);
BENCHMARK(LikeFolded);
BENCHMARK(MatchesFolded);
BENCHMARK(SizeGreaterThan);
