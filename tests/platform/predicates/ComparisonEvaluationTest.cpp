#include "PredicateFakes.h"

#include "platform/core/FerloException.h"
#include "platform/predicates/ComparisonPredicate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace predicatetest;
using platform::Array;
using platform::Date;
using platform::Dictionary;
using platform::FerloException;
using CP = platform::ComparisonPredicate;

namespace {

constexpr unsigned C = CP::CaseInsensitive;
constexpr unsigned D = CP::DiacriticInsensitive;
constexpr unsigned N = CP::Normalized;

struct Case {
    const char* label;
    Value left;
    CP::OperatorType type;
    Value right;
    unsigned options;
    bool expected;
    CP::Modifier modifier = CP::Direct;
};

void check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto predicate = compare(c.left, c.type, c.right, c.options, c.modifier);
        ASSERT_TRUE(predicate);
        EXPECT_EQ(predicate->evaluateWithObject(Value()), c.expected) << predicate->predicateFormat().toStdString();
    }
}

void checkThrows(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto predicate = compare(c.left, c.type, c.right, c.options, c.modifier);
        ASSERT_TRUE(predicate);
        try {
            predicate->evaluateWithObject(Value());
            ADD_FAILURE() << "no exception";
        } catch (const FerloException& e) {
            EXPECT_EQ(e.name(), QStringLiteral("NSInvalidArgumentException"));
            EXPECT_FALSE(e.reason().isEmpty());
        }
    }
}

Value nfd(const char* utf8) { return QString::fromUtf8(utf8).normalized(QString::NormalizationForm_D); }

} // namespace

TEST(PredicateComparison, OrderingAndEqualityOfPlainValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    check({
        {"3 < 5", 3, CP::LessThan, 5, 0, true},
        {"5 < 3", 5, CP::LessThan, 3, 0, false},
        {"5 <= 5", 5, CP::LessThanOrEqualTo, 5, 0, true},
        {"5 > 3", 5, CP::GreaterThan, 3, 0, true},
        {"3 >= 3", 3, CP::GreaterThanOrEqualTo, 3, 0, true},
        {"2 == 2.0", 2, CP::EqualTo, 2.0, 0, true},
        {"true == 1", true, CP::EqualTo, 1, 0, true},
        {"2^53+1 > 2^53 as real", 9007199254740993LL, CP::GreaterThan, 9007199254740992.0, 0, true},
        {"NaN == NaN", nan, CP::EqualTo, nan, 0, false},
        {"NaN < 1", nan, CP::LessThan, 1, 0, false},
        {"abc < abd", "abc", CP::LessThan, "abd", 0, true},
        {"B < a by code unit", "B", CP::LessThan, "a", 0, true},
        {"a <[c] B", "a", CP::LessThan, "B", C, true},
        {"dates ordered", Date(10), CP::LessThan, Date(20), 0, true},
        {"dates equal", Date(10), CP::EqualTo, Date(10), 0, true},
        {"string and number not equal", "5", CP::EqualTo, 5, 0, false},
        {"string and number differ", "5", CP::NotEqualTo, 5, 0, true},
        {"string and number have no order", "5", CP::LessThan, 6, 0, false},
        {"date and number have no order", Date(1), CP::GreaterThanOrEqualTo, 0, 0, false},
        {"nil == nil", Value(), CP::EqualTo, Value(), 0, true},
        {"nil != 1", Value(), CP::NotEqualTo, 1, 0, true},
        {"nil < 1", Value(), CP::LessThan, 1, 0, false},
        {"equal lists", Array{1, "a"}, CP::EqualTo, Array{1, "a"}, 0, true},
        {"equal lists are the same (<=)", Array{1}, CP::LessThanOrEqualTo, Array{1}, 0, true},
        {"different lists have no order", Array{1}, CP::LessThan, Array{2}, 0, false},
    });
}

TEST(PredicateComparison, CaseAndDiacriticFolding)
{
    check({
        {"Name == name", "Name", CP::EqualTo, "name", 0, false},
        {"Name ==[c] name", "Name", CP::EqualTo, "name", C, true},
        {"full case folding: straße ==[c] STRASSE", "straße", CP::EqualTo, "STRASSE", C, true},
        {"no folding without options", "straße", CP::EqualTo, "STRASSE", 0, false},
        {"café ==[d] cafe", "café", CP::EqualTo, "cafe", D, true},
        {"café == cafe", "café", CP::EqualTo, "cafe", 0, false},
        {"[c] keeps marks", "café", CP::EqualTo, "cafe", C, false},
        {"CAFÉ ==[cd] cafe", "CAFÉ", CP::EqualTo, "cafe", C | D, true},
        {"decomposed ==[c] precomposed", nfd("café"), CP::EqualTo, "CAFÉ", C, true},
        {"decomposed == precomposed, plain", nfd("café"), CP::EqualTo, "café", 0, false},
        {"ø has no mark", "søn", CP::EqualTo, "son", D, false},
        {"[n]: compared as they stand", "Name", CP::EqualTo, "name", C | N, false},
        {"!=[cd]", "Ärger", CP::NotEqualTo, "arger", C | D, false},
        // ASCII on both sides is compared without folding either: the order
        // and the tests must still be those of the folded texts.
        {"ASCII orders folded: Zeta >[c] _x", "Zeta", CP::GreaterThan, "_x", C, true},
        {"ASCII orders as is: Zeta > _x", "Zeta", CP::GreaterThan, "_x", 0, false},
        {"apple <[c] BANANA", "apple", CP::LessThan, "BANANA", C, true},
        {"apple < BANANA", "apple", CP::LessThan, "BANANA", 0, false},
        {"[d] keeps ASCII case", "abc", CP::EqualTo, "ABC", D, false},
        {"abc <[c] ABCD", "abc", CP::LessThan, "ABCD", C, true},
        {"one side not ASCII: cafe ==[cd] CAFÉ", "cafe", CP::EqualTo, "CAFÉ", C | D, true},
        {"a mark after an ASCII prefix: abc ==[d] abc + U+0301", "abc", CP::EqualTo, QStringLiteral("abc\u0301"), D, true},
        {"CONTAINS[c] ASCII", "Report.PDF", CP::Contains, "port.pdf", C, true},
        {"CONTAINS ASCII", "Report.PDF", CP::Contains, "port.pdf", 0, false},
    });
}

TEST(PredicateComparison, ObjectsThatCompareThemselves)
{
    const Value three = object(std::make_shared<FakeNumber>(3.0));
    const Value none = object(std::make_shared<FakeNumber>(std::nullopt));
    const Value absent = object(std::make_shared<FakeNumber>(std::nullopt, false));
    const Value wrapped = object(std::make_shared<FakeWrapper>(Value("Name")));
    check({
        {"wrapper < 5", three, CP::LessThan, 5, 0, true},
        {"5 > wrapper (asked inverted)", 5, CP::GreaterThan, three, 0, true},
        {"5 < wrapper (asked inverted)", 5, CP::LessThan, three, 0, false},
        {"wrapper == wrapper", three, CP::EqualTo, object(std::make_shared<FakeNumber>(3.0)), 0, true},
        {"no order: ==", none, CP::EqualTo, 5, 0, false},
        {"no order: <", none, CP::LessThan, 5, 0, false},
        {"no order: >=", none, CP::GreaterThanOrEqualTo, 5, 0, false},
        {"no order: != is NOT ==", none, CP::NotEqualTo, 5, 0, true},
        {"no order: BETWEEN", none, CP::Between, Array{1, 10}, 0, false},
        {"incomparable: ==", absent, CP::EqualTo, 5, 0, false},
        {"incomparable: != false as well", absent, CP::NotEqualTo, 5, 0, false},
        {"incomparable on the right: !=", 5, CP::NotEqualTo, absent, 0, false},
        {"incomparable: BETWEEN", absent, CP::Between, Array{1, 10}, 0, false},
        {"wrapped string ==[c] folds", wrapped, CP::EqualTo, "name", C, true},
        {"wrapped string == compares itself", wrapped, CP::EqualTo, "name", 0, false},
        {"wrapped string BEGINSWITH", wrapped, CP::BeginsWith, "Na", 0, true},
    });
}

TEST(PredicateComparison, MatchesIsAnchoredIcuRegex)
{
    check({
        {"whole match", "report.pdf", CP::Matches, ".*\\.pdf", 0, true},
        {"anchored at the end", "report.pdf.txt", CP::Matches, ".*\\.pdf", 0, false},
        {"anchored at the start", "xreport", CP::Matches, "report", 0, false},
        {"[c]", "REPORT", CP::Matches, "report", C, true},
        {"[c] keeps escapes", "a1", CP::Matches, "A\\d", C, true},
        {"[d]", "résumé", CP::Matches, "resume", D, true},
        {"without [d]", "résumé", CP::Matches, "resume", 0, false},
        {"empty pattern, text", "abc", CP::Matches, "", 0, false},
        {"empty pattern, empty text", "", CP::Matches, "", 0, true},
        {"nil text", Value(), CP::Matches, "x", 0, false},
        {"unicode classes", "Ünïcödé", CP::Matches, "\\p{L}+", 0, true},
    });
    checkThrows({
        {"bad pattern", "abc", CP::Matches, "(", 0, false},
        {"number text", 5, CP::Matches, "5", 0, false},
    });
}

TEST(PredicateComparison, RunawayRegexFailsInsteadOfHanging)
{
    const QString text = QString(40, QLatin1Char('a')) + QLatin1Char('b');
    checkThrows({{"catastrophic backtracking", text, CP::Matches, "(a+)+$", 0, false}});
}

// One comparison matched against text after text, as a rule goes through a
// folder: each answer is the text's own, also after a match that ran out of time.
TEST(PredicateComparison, OneMatchesComparisonAnswersEveryTextOnItsOwn)
{
    const auto matching = [](const char* pattern, unsigned options) {
        return CP::make(platform::Expression::expressionForEvaluatedObject(),
                        platform::Expression::expressionForConstantValue(QString::fromUtf8(pattern)), CP::Direct,
                        CP::Matches, options);
    };
    const auto names = matching("r[a-z]+-[0-9]+\\.txt", C | D);
    ASSERT_TRUE(names);
    const QString longName = QStringLiteral("report-") + QString(200, QLatin1Char('7')) + QStringLiteral(".txt");
    const std::pair<QString, bool> texts[] = {
        {QStringLiteral("Report-12.txt"), true},   {QStringLiteral("report-12.txt.gz"), false},
        {QString::fromUtf8("Résumé-3.txt"), true}, {longName, true},
        {QStringLiteral("report-.txt"), false},    {QStringLiteral("report-4.txt"), true},
    };
    for (const auto& [text, expected] : texts)
        EXPECT_EQ(names->evaluateWithObject(text), expected) << text.toStdString();

    const auto runaway = matching("(a+)+$", 0);
    ASSERT_TRUE(runaway);
    EXPECT_TRUE(runaway->evaluateWithObject(QStringLiteral("aaa")));
    EXPECT_THROW(runaway->evaluateWithObject(QString(40, QLatin1Char('a')) + QLatin1Char('b')), FerloException);
    EXPECT_TRUE(runaway->evaluateWithObject(QStringLiteral("aa")));
    EXPECT_FALSE(runaway->evaluateWithObject(QStringLiteral("b")));
}

TEST(PredicateComparison, LikeWithWildcardsAndEscapes)
{
    check({
        {"*.pdf", "report.pdf", CP::Like, "*.pdf", 0, true},
        {"??? is three", "report.pdf", CP::Like, "report.???", 0, true},
        {"?? is two", "report.pdf", CP::Like, "report.??", 0, false},
        {"whole string", "report.pdf", CP::Like, "report", 0, false},
        {"escaped star is literal", "a*b", CP::Like, "a\\*b", 0, true},
        {"escaped star matches only a star", "axb", CP::Like, "a\\*b", 0, false},
        {"escaped question mark", "a?b", CP::Like, "a\\?b", 0, true},
        {"escaped backslash", "a\\b", CP::Like, "a\\\\b", 0, true},
        {"trailing backslash is literal", "ab\\", CP::Like, "ab\\", 0, true},
        {"[c]", "REPORT.PDF", CP::Like, "*.pdf", C, true},
        {"case matters without [c]", "REPORT.PDF", CP::Like, "*.pdf", 0, false},
        {"[cd]", "Résumé.doc", CP::Like, "resume*", C | D, true},
        {"* matches empty", "", CP::Like, "*", 0, true},
        {"? needs a character", "", CP::Like, "?", 0, false},
        {"backtracking past a false start", "abcabd", CP::Like, "*abd", 0, true},
        {"several stars", "abc", CP::Like, "a*c*", 0, true},
        {"? is one code point", QString::fromUtf8("😀"), CP::Like, "?", 0, true},
        {"regex characters are plain", "a.b", CP::Like, "a.b", 0, true},
        {"regex characters are plain 2", "axb", CP::Like, "a.b", 0, false},
    });
}

TEST(PredicateComparison, PrefixAndSuffix)
{
    check({
        {"BEGINSWITH", "Invoice 2023.pdf", CP::BeginsWith, "Invoice", 0, true},
        {"BEGINSWITH case", "Invoice 2023.pdf", CP::BeginsWith, "invoice", 0, false},
        {"BEGINSWITH[c]", "Invoice 2023.pdf", CP::BeginsWith, "invoice", C, true},
        {"BEGINSWITH[c] ß", "Straße", CP::BeginsWith, "STRASS", C, true},
        {"ENDSWITH[c]", "Invoice.pdf", CP::EndsWith, ".PDF", C, true},
        {"ENDSWITH", "Invoice.pdf", CP::EndsWith, ".PDF", 0, false},
        {"ENDSWITH[d]", "Café", CP::EndsWith, "fe", D, true},
        {"empty prefix", "abc", CP::BeginsWith, "", 0, true},
        {"empty suffix", "abc", CP::EndsWith, "", 0, true},
        {"nil text", Value(), CP::BeginsWith, "a", 0, false},
        {"nil prefix", "abc", CP::BeginsWith, Value(), 0, false},
    });
    checkThrows({{"number text", 5, CP::BeginsWith, "5", 0, false}, {"number suffix", "5", CP::EndsWith, 5, 0, false}});
}

TEST(PredicateComparison, InAndContainsOverListsStringsAndDictionaries)
{
    const Value wrappedList = object(std::make_shared<FakeWrapper>(Value(Array{"x", "y"})));
    check({
        {"IN list", "b", CP::In, Array{"a", "b"}, 0, true},
        {"IN list, absent", "c", CP::In, Array{"a", "b"}, 0, false},
        {"IN list [c]", "B", CP::In, Array{"a", "b"}, C, true},
        {"IN list by number equality", 2, CP::In, Array{1, 2.0}, 0, true},
        {"IN empty list", "x", CP::In, Array{}, 0, false},
        {"IN nil", "x", CP::In, Value(), 0, false},
        {"IN string is a substring", "port", CP::In, "report", 0, true},
        {"IN string [c]", "PORT", CP::In, "report", C, true},
        {"IN dictionary values", "v", CP::In, Dictionary{{"k", "v"}}, 0, true},
        {"IN dictionary, not keys", "k", CP::In, Dictionary{{"k", "v"}}, 0, false},
        {"CONTAINS element", Array{"a", "b"}, CP::Contains, "a", 0, true},
        {"CONTAINS substring", "report", CP::Contains, "port", 0, true},
        {"CONTAINS[c] substring", "report", CP::Contains, "PORT", C, true},
        {"CONTAINS[d] substring", "crème brûlée", CP::Contains, "brulee", D, true},
        {"CONTAINS through a wrapper", wrappedList, CP::Contains, "y", 0, true},
        {"nil CONTAINS", Value(), CP::Contains, "x", 0, false},
    });
    checkThrows({{"number IN string", 5, CP::In, "report", 0, false},
                 {"number CONTAINS number", 5, CP::Contains, 5, 0, false}});
}

TEST(PredicateComparison, BetweenIncludesItsBounds)
{
    check({
        {"inside", 5, CP::Between, Array{1, 10}, 0, true},
        {"low bound", 1, CP::Between, Array{1, 10}, 0, true},
        {"high bound", 10, CP::Between, Array{1, 10}, 0, true},
        {"above", 11, CP::Between, Array{1, 10}, 0, false},
        {"reals", 1.5, CP::Between, Array{1, 2}, 0, true},
        {"dates", Date(15), CP::Between, Array{Date(10), Date(20)}, 0, true},
        {"strings [c]", "M", CP::Between, Array{"a", "z"}, C, true},
        {"no order", "x", CP::Between, Array{1, 10}, 0, false},
    });
    checkThrows({{"one bound", 5, CP::Between, Array{1}, 0, false},
                 {"not a list", 5, CP::Between, 3, 0, false}});
}

TEST(PredicateComparison, AnyAndAllModifiers)
{
    const Value wrappedList = object(std::make_shared<FakeWrapper>(Value(Array{"a.pdf", "b.pdf"})));
    check({
        {"ANY ==", Array{"a", "b"}, CP::EqualTo, "b", 0, true, CP::Any},
        {"ALL == (one differs)", Array{"a", "b"}, CP::EqualTo, "b", 0, false, CP::All},
        {"ALL ==", Array{"b", "b"}, CP::EqualTo, "b", 0, true, CP::All},
        {"ANY of none", Array{}, CP::EqualTo, "x", 0, false, CP::Any},
        {"ALL of none", Array{}, CP::EqualTo, "x", 0, true, CP::All},
        {"ANY of nil", Value(), CP::EqualTo, "x", 0, false, CP::Any},
        {"ALL of nil", Value(), CP::EqualTo, "x", 0, true, CP::All},
        {"ANY ENDSWITH", Array{"x.pdf", "y.txt"}, CP::EndsWith, ".pdf", 0, true, CP::Any},
        {"ANY IN list", Array{"a", "b"}, CP::In, Array{"b", "c"}, 0, true, CP::Any},
        {"ALL IN list", Array{"a", "b"}, CP::In, Array{"b", "c"}, 0, false, CP::All},
        {"ANY IN [c]", Array{"A"}, CP::In, Array{"a"}, C, true, CP::Any},
        {"ALL through a wrapper", wrappedList, CP::EndsWith, ".pdf", 0, true, CP::All},
        {"ANY over dictionary values", Dictionary{{"k", 3}}, CP::GreaterThan, 2, 0, true, CP::Any},
    });
    checkThrows({{"ANY over a string", "abc", CP::EqualTo, "a", 0, false, CP::Any}});
}

TEST(PredicateComparison, MakersRefuseWhatHasNoMeaning)
{
    EXPECT_FALSE(CP::make(constant(1), constant(2), CP::Direct, CP::OperatorType(12), 0));
    EXPECT_FALSE(CP::make(constant(1), constant(2), CP::Direct, CP::CustomSelector, 0));
    EXPECT_FALSE(CP::make(constant(1), constant(2), CP::Modifier(3), CP::EqualTo, 0));
    EXPECT_FALSE(CP::make(constant(1), constant(2), CP::Direct, CP::EqualTo, 8));
    EXPECT_FALSE(CP::makeWithCustomSelector(constant(1), constant(2), QString()));
    EXPECT_FALSE(CP::makeWithCustomSelector(constant(1), constant(2), QStringLiteral("do it:")));
    EXPECT_FALSE(CP::makeWithCustomSelector(constant(1), constant(2), QStringLiteral(":x")));
    EXPECT_FALSE(CP::makeWithCustomSelector(constant(1), constant(2), QString(300, QLatin1Char('a'))));
    EXPECT_TRUE(CP::makeWithCustomSelector(constant(1), constant(2), QStringLiteral("ferloIsInTheLast:")));
    for (qint64 type : {0, 5, 10, 11, 99, 100})
        EXPECT_TRUE(CP::isValidOperatorType(type)) << type;
    for (qint64 type : {-1, 12, 98, 101})
        EXPECT_FALSE(CP::isValidOperatorType(type)) << type;
}

TEST(PredicateComparison, MissingExpressionsEvaluateAsNil)
{
    const auto predicate = CP::make(nullptr, constant(Value()), CP::Direct, CP::EqualTo, 0);
    ASSERT_TRUE(predicate);
    EXPECT_TRUE(predicate->evaluateWithObject(Value()));
    EXPECT_EQ(predicate->predicateFormat(), QStringLiteral("nil == nil"));
}
