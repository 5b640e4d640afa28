#include "PredicateFakes.h"

#include "platform/predicates/CompoundPredicate.h"
#include "platform/predicates/ValuePredicate.h"

#include <gtest/gtest.h>

using namespace predicatetest;
using platform::Array;
using platform::CompoundPredicate;
using platform::Date;
using CP = platform::ComparisonPredicate;

// These texts enter rule signatures: a change re-runs the actions of every
// rule. Change them only together with a conversion of stored signatures.

namespace {

QString leaf(const QString& key, CP::OperatorType type, const Value& value, unsigned options = 0,
             CP::Modifier modifier = CP::Direct)
{
    return CP::make(keyPath(key), constant(value), modifier, type, options)->predicateFormat();
}

} // namespace

TEST(PredicateFormat, ComparisonsAreFrozen)
{
    const struct {
        QString actual;
        const char* golden;
    } cases[] = {
        {leaf("name", CP::EqualTo, "x", CP::CaseInsensitive | CP::DiacriticInsensitive), R"(name ==[cd] "x")"},
        {leaf("tags", CP::In, Array{"a", "b"}, 0, CP::Any), R"(ANY tags IN {"a", "b"})"},
        {leaf("tags", CP::EndsWith, ".pdf", 0, CP::All), R"(ALL tags ENDSWITH ".pdf")"},
        {leaf("size", CP::GreaterThan, 100), "size > 100"},
        {leaf("size", CP::LessThan, 1.5), "size < 1.5"},
        {leaf("size", CP::LessThanOrEqualTo, 0.1), "size <= 0.1"},
        {leaf("size", CP::GreaterThanOrEqualTo, 1e300), "size >= 1e+300"},
        {leaf("size", CP::NotEqualTo, -7), "size != -7"},
        {leaf("size", CP::Between, Array{1, 10}), "size BETWEEN {1, 10}"},
        {leaf("flag", CP::EqualTo, true), "flag == 1"},
        {leaf("comment", CP::EqualTo, Value()), "comment == nil"},
        {leaf("name", CP::Matches, "^a.*\\.pdf$", CP::CaseInsensitive), R"(name MATCHES[c] "^a.*\\.pdf$")"},
        {leaf("name", CP::Like, "*.pdf", CP::DiacriticInsensitive | CP::Normalized), R"(name LIKE[dn] "*.pdf")"},
        {leaf("name", CP::BeginsWith, "café"), "name BEGINSWITH \"café\""},
        {leaf("comment", CP::Contains, QStringLiteral("say \"hi\"\\\n\r\t") + QChar(1) + QChar(0x7f)),
         R"(comment CONTAINS "say \"hi\"\\\n\r\t\u0001\u007f")"},
        {leaf("dateAdded", CP::GreaterThan, Date(700000123.5)), R"(dateAdded > CAST(700000123.5, "NSDate"))"},
        {leaf("dateAdded", CP::LessThan, Date(-1)), R"(dateAdded < CAST(-1, "NSDate"))"},
        {leaf("dateAdded", CP::In, Array{Array{1}, "x"}), R"(dateAdded IN {{1}, "x"})"},
        {CP::makeWithCustomSelector(keyPath("dateModified"), constant(3600), QStringLiteral("ferloIsInTheLast:"))
             ->predicateFormat(),
         "dateModified ferloIsInTheLast: 3600"},
        {CP::makeWithCustomSelector(keyPath("tags"), constant("x"), QStringLiteral("ferloContainsObject:"), CP::Any)
             ->predicateFormat(),
         R"(ANY tags ferloContainsObject: "x")"},
        {CP::make(Expression::expressionForEvaluatedObject(), constant("a"), CP::Direct, CP::BeginsWith, 0)
             ->predicateFormat(),
         R"(SELF BEGINSWITH "a")"},
        {CP::make(keyPath("name"), keyPath("comment"), CP::Direct, CP::EqualTo, 0)->predicateFormat(),
         "name == comment"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual.toStdString(), std::string(c.golden));
}

TEST(PredicateFormat, CompoundsAreParenthesised)
{
    const auto a = CP::make(keyPath("a"), constant(1), CP::Direct, CP::EqualTo, 0);
    const auto b = CP::make(keyPath("b"), constant(2), CP::Direct, CP::EqualTo, 0);
    const auto c = CP::make(keyPath("c"), constant(3), CP::Direct, CP::EqualTo, 0);
    const auto both = CompoundPredicate::andPredicateWithSubpredicates({a, b});
    const struct {
        QString actual;
        const char* golden;
    } cases[] = {
        {both->predicateFormat(), "a == 1 AND b == 2"},
        {CompoundPredicate::orPredicateWithSubpredicates({a, b, c})->predicateFormat(), "a == 1 OR b == 2 OR c == 3"},
        {CompoundPredicate::andPredicateWithSubpredicates(
             {CompoundPredicate::orPredicateWithSubpredicates({a, b}), CompoundPredicate::notPredicateWithSubpredicate(c)})
             ->predicateFormat(),
         "(a == 1 OR b == 2) AND (NOT c == 3)"},
        {CompoundPredicate::notPredicateWithSubpredicate(both)->predicateFormat(), "NOT (a == 1 AND b == 2)"},
        {CompoundPredicate::andPredicateWithSubpredicates({a})->predicateFormat(), "a == 1"},
        {CompoundPredicate::andPredicateWithSubpredicates({})->predicateFormat(), "TRUEPREDICATE"},
        {CompoundPredicate::orPredicateWithSubpredicates({})->predicateFormat(), "FALSEPREDICATE"},
        {CompoundPredicate::orPredicateWithSubpredicates({platform::ValuePredicate::predicateWithValue(true), a})
             ->predicateFormat(),
         "TRUEPREDICATE OR a == 1"},
        {CompoundPredicate::make(CompoundPredicate::Not, {})->predicateFormat(), "NOT ()"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual.toStdString(), std::string(c.golden));
    EXPECT_EQ(both->description(), both->predicateFormat());
}
