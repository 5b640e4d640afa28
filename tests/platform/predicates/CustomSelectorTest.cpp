#include "PredicateFakes.h"

#include "platform/core/FerloException.h"
#include "platform/predicates/PredicateOperatorRegistry.h"

#include <gtest/gtest.h>

using namespace predicatetest;
using platform::Array;
using platform::FerloException;
using platform::PredicateOperatorRegistry;

namespace {

platform::ComparisonPredicatePtr custom(const Value& left, const QString& selector, const Value& right,
                                        ComparisonPredicate::Modifier modifier = ComparisonPredicate::Direct)
{
    return ComparisonPredicate::makeWithCustomSelector(constant(left), constant(right), selector, modifier);
}

} // namespace

TEST(PredicateCustomSelector, DispatchesThroughTheRegistry)
{
    QList<std::pair<Value, Value>> calls;
    PredicateOperatorRegistry::registerOperator(QStringLiteral("testIsMultipleOf:"), [&](const Value& l, const Value& r) {
        calls.append({l, r});
        return r.toInteger() != 0 && l.toInteger() % r.toInteger() == 0;
    });
    const auto twelve = custom(12, QStringLiteral("testIsMultipleOf:"), 4);
    EXPECT_TRUE(twelve->evaluateWithObject(Value()));
    EXPECT_FALSE(custom(13, QStringLiteral("testIsMultipleOf:"), 4)->evaluateWithObject(Value()));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.front().first, Value(12));
    EXPECT_EQ(calls.front().second, Value(4));

    // The modifier applies the operator to each element.
    EXPECT_TRUE(custom(Array{3, 8}, QStringLiteral("testIsMultipleOf:"), 4, ComparisonPredicate::Any)->evaluateWithObject(Value()));
    EXPECT_FALSE(custom(Array{3, 8}, QStringLiteral("testIsMultipleOf:"), 4, ComparisonPredicate::All)->evaluateWithObject(Value()));

    // A later registration replaces the function, also for a comparison
    // that has already used the earlier one.
    PredicateOperatorRegistry::registerOperator(QStringLiteral("testIsMultipleOf:"), [](const Value&, const Value&) { return false; });
    EXPECT_FALSE(custom(12, QStringLiteral("testIsMultipleOf:"), 4)->evaluateWithObject(Value()));
    EXPECT_FALSE(twelve->evaluateWithObject(Value()));
}

TEST(PredicateCustomSelector, UnknownSelectorAndOperatorErrors)
{
    EXPECT_FALSE(PredicateOperatorRegistry::isRegistered(QStringLiteral("testNeverRegistered:")));
    const auto unregistered = custom(1, QStringLiteral("testNeverRegistered:"), 2);
    try {
        unregistered->evaluateWithObject(Value());
        FAIL() << "no exception";
    } catch (const FerloException& e) {
        EXPECT_EQ(e.name(), QStringLiteral("NSInvalidArgumentException"));
        EXPECT_TRUE(e.reason().contains(QLatin1String("testNeverRegistered:"))) << e.what();
    }
    // Registered afterwards, the selector works for the same comparison.
    const auto late = custom(1, QStringLiteral("testLateRegistered:"), 2);
    EXPECT_THROW(late->evaluateWithObject(Value()), FerloException);
    PredicateOperatorRegistry::registerOperator(QStringLiteral("testLateRegistered:"), [](const Value&, const Value&) { return true; });
    EXPECT_TRUE(late->evaluateWithObject(Value()));

    PredicateOperatorRegistry::registerOperator(QStringLiteral("testFails:"), [](const Value&, const Value&) -> bool {
        throw FerloException(QStringLiteral("FerloMetadataException"), QStringLiteral("no metadata"));
    });
    try {
        custom(1, QStringLiteral("testFails:"), 2)->evaluateWithObject(Value());
        FAIL() << "no exception";
    } catch (const FerloException& e) {
        EXPECT_EQ(e.name(), QStringLiteral("FerloMetadataException"));
    }
}
