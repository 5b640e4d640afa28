// Patterns matched per second over 10,000 real file names (the names of the
// files below /usr), each next to one precompiled ICU regular expression of
// the same text matched over the same names in the same run.
//
// "names/s" counts names tested; "x_icu" is the pattern's time over the
// plain ICU baseline's time for the same names.

#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "model/tokens/Registration.h"

#include <QDirIterator>
#include <QStringList>

#include <unicode/regex.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Token = ComVantorel_FerloMatchToken;
using platform::Array;

constexpr int nameCount = 10000;

// Real names, decomposed as the name conditions hand them over.
const QStringList& realNames()
{
    static const QStringList names = [] {
        QStringList found;
        QDirIterator it(QStringLiteral("/usr"), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (found.size() < nameCount && it.hasNext()) {
            it.next();
            found.append(it.fileName().normalized(QString::NormalizationForm_D));
        }
        return found;
    }();
    return names;
}

Token::MatchTokenPtr builtIn(const char* name)
{
    return Token::tokenWithName(QString::fromLatin1(name));
}

Token::MatchTokenPtr custom(const char* name, const Array& subTokens)
{
    auto token = Token::initCustomTokenWithName(QString::fromLatin1(name), Token::customText);
    token->setSubTokens(subTokens);
    return token;
}

// Seconds to match every name once with one precompiled ICU expression.
double baselineSeconds(const QString& expression, const QStringList& names)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const icu::UnicodeString text(false, reinterpret_cast<const UChar*>(expression.utf16()), int32_t(expression.size()));
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(text, UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL, where, status));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
    int hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 5; ++round)
        for (const QString& name : names) {
            const icu::UnicodeString subject(false, reinterpret_cast<const UChar*>(name.utf16()), int32_t(name.size()));
            matcher->reset(subject);
            hits += matcher->find(status) ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 5.0;
}

void runPattern(benchmark::State& state, const Array& elements)
{
    ferloRegisterTokenClasses();
    const QStringList& names = realNames();
    const auto pattern = ComVantorel_FerloPattern::patternWithArray(elements);
    // As a rule does before each file, the custom tokens forget the last capture.
    const Token::MatchTokenList customTokens = Token::customTokensFromPattern(elements);
    int hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (const QString& name : names) {
            for (const Token::MatchTokenPtr& token : customTokens)
                token->resetMatchState();
            hits += pattern->matchesString(name, false) ? 1 : 0;
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(hits);
    const double perRound = seconds / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * names.size());
    state.counters["names/s"] = benchmark::Counter(double(names.size()) / perRound);
    state.counters["x_icu"] = perRound / baselineSeconds(Token::patternStringFromTokens(elements, 0), names);
    state.counters["hits"] = double(hits) / double(state.iterations());
}

// Built-in tokens only: the compiled expression is kept between names.
void BM_PatternBuiltIns(benchmark::State& state)
{
    runPattern(state, Array{builtIn("letters and digits"), builtIn("anything"), QStringLiteral("."), builtIn("word")});
}
BENCHMARK(BM_PatternBuiltIns)->Unit(benchmark::kMillisecond);

// Custom tokens capture: the expression is rebuilt for every name and the
// captures are handed to the tokens.
void BM_PatternCaptures(benchmark::State& state)
{
    runPattern(state, Array{custom("stem", Array{builtIn("letters and digits")}), QStringLiteral("."),
                            custom("extension", Array{builtIn("characters")})});
}
BENCHMARK(BM_PatternCaptures)->Unit(benchmark::kMillisecond);

} // namespace
