#include "PredicateFakes.h"

#include "platform/core/FerloException.h"
#include "platform/predicates/CompoundPredicate.h"
#include "platform/predicates/ValuePredicate.h"

#include <gtest/gtest.h>

using namespace predicatetest;
using platform::CompoundPredicate;
using platform::Dictionary;
using platform::FerloException;
using platform::PredicatePtr;
using platform::ValuePredicate;

namespace {

PredicatePtr truth(bool value) { return ValuePredicate::predicateWithValue(value); }

// A part that fails the test when it is evaluated at all.
PredicatePtr unreadable()
{
    return ComparisonPredicate::make(keyPath(QStringLiteral("broken")), constant(1), ComparisonPredicate::Direct,
                                     ComparisonPredicate::EqualTo, 0);
}

} // namespace

TEST(PredicateCompound, TruthTables)
{
    for (bool a : {false, true})
        for (bool b : {false, true}) {
            SCOPED_TRACE(testing::Message() << a << " " << b);
            EXPECT_EQ(CompoundPredicate::andPredicateWithSubpredicates({truth(a), truth(b)})->evaluateWithObject(Value()),
                      a && b);
            EXPECT_EQ(CompoundPredicate::orPredicateWithSubpredicates({truth(a), truth(b)})->evaluateWithObject(Value()),
                      a || b);
        }
    EXPECT_FALSE(CompoundPredicate::notPredicateWithSubpredicate(truth(true))->evaluateWithObject(Value()));
    EXPECT_TRUE(CompoundPredicate::notPredicateWithSubpredicate(truth(false))->evaluateWithObject(Value()));
    // NOT uses its first part only.
    EXPECT_FALSE(CompoundPredicate::make(CompoundPredicate::Not, {truth(true), truth(false)})->evaluateWithObject(Value()));
}

TEST(PredicateCompound, EmptyCompounds)
{
    EXPECT_TRUE(CompoundPredicate::andPredicateWithSubpredicates({})->evaluateWithObject(Value()));
    EXPECT_FALSE(CompoundPredicate::orPredicateWithSubpredicates({})->evaluateWithObject(Value()));
    EXPECT_THROW(CompoundPredicate::make(CompoundPredicate::Not, {})->evaluateWithObject(Value()), FerloException);
    // Null parts are dropped when the node is made.
    EXPECT_TRUE(CompoundPredicate::make(CompoundPredicate::And, {nullptr})->subpredicates().empty());
}

TEST(PredicateCompound, ShortCircuitsAndPassesErrorsThrough)
{
    const Value file = object(std::make_shared<FakeSource>(Dictionary{}));
    EXPECT_FALSE(CompoundPredicate::andPredicateWithSubpredicates({truth(false), unreadable()})->evaluateWithObject(file));
    EXPECT_TRUE(CompoundPredicate::orPredicateWithSubpredicates({truth(true), unreadable()})->evaluateWithObject(file));
    try {
        CompoundPredicate::andPredicateWithSubpredicates({truth(true), unreadable()})->evaluateWithObject(file);
        FAIL() << "no exception";
    } catch (const FerloException& e) {
        EXPECT_EQ(e.name(), QStringLiteral("FerloRuleEvaluationException"));
    }
}

TEST(PredicateCompound, EqualityCopiesAndDeepCopies)
{
    const platform::Array list{"a"};
    const auto leaf = compare("x", ComparisonPredicate::In, list);
    const auto tree = CompoundPredicate::orPredicateWithSubpredicates({leaf, truth(false)});
    const auto same = CompoundPredicate::orPredicateWithSubpredicates({compare("x", ComparisonPredicate::In, platform::Array{"a"}), truth(false)});
    EXPECT_TRUE(tree->isEqual(*same));
    EXPECT_EQ(tree->hash(), same->hash());
    EXPECT_FALSE(tree->isEqual(*CompoundPredicate::andPredicateWithSubpredicates({leaf, truth(false)})));
    EXPECT_FALSE(tree->isEqual(*CompoundPredicate::orPredicateWithSubpredicates({leaf})));

    const auto shallow = std::static_pointer_cast<CompoundPredicate>(tree->copy());
    EXPECT_NE(shallow.get(), tree.get());
    EXPECT_EQ(shallow->subpredicates().front(), leaf);

    const auto deep = std::static_pointer_cast<CompoundPredicate>(tree->deepCopy());
    EXPECT_TRUE(deep->isEqual(*tree));
    const auto deepLeaf = std::static_pointer_cast<ComparisonPredicate>(deep->subpredicates().front());
    EXPECT_NE(deepLeaf.get(), leaf.get());
    EXPECT_FALSE(deepLeaf->rightExpression()->constantValue().toArray().isSameObject(list));
}

TEST(PredicateCompound, EnumerationVisitsEveryNodeInOrderAndStops)
{
    const auto a = compare(1, ComparisonPredicate::EqualTo, 1);
    const auto b = compare(2, ComparisonPredicate::EqualTo, 2);
    const auto c = compare(3, ComparisonPredicate::EqualTo, 3);
    const auto notB = CompoundPredicate::notPredicateWithSubpredicate(b);
    const auto root = CompoundPredicate::andPredicateWithSubpredicates(
        {a, CompoundPredicate::orPredicateWithSubpredicates({notB, c})});

    QStringList seen;
    root->pemmetEnumerateSubpredicatesUsingBlock([&](platform::Predicate& p, bool*) { seen << p.predicateFormat(); });
    EXPECT_EQ(seen, (QStringList{"1 == 1 AND ((NOT 2 == 2) OR 3 == 3)", "1 == 1", "(NOT 2 == 2) OR 3 == 3", "NOT 2 == 2",
                                 "2 == 2", "3 == 3"}));

    seen.clear();
    const platform::Predicate& constRoot = *root;
    constRoot.pemmetEnumerateSubpredicatesUsingBlock([&](const platform::Predicate& p, bool* stop) {
        seen << p.predicateFormat();
        *stop = &p == b.get();
    });
    EXPECT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.last(), QStringLiteral("2 == 2"));
}
