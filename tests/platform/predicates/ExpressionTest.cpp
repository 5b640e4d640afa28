#include "PredicateFakes.h"

#include "platform/core/FerloException.h"

#include <gtest/gtest.h>

using namespace predicatetest;
using platform::Array;
using platform::Dictionary;

TEST(PredicateExpression, KeyPathsAreAnsweredBySourcesAndDictionaries)
{
    auto file = std::make_shared<FakeSource>(Dictionary{{"name", "a.pdf"}, {"meta.author", "Ann"}});
    const Value fileValue = object(file);
    EXPECT_EQ(keyPath("name")->expressionValueWithObject(fileValue), Value("a.pdf"));
    // The source answers the whole path itself.
    EXPECT_EQ(keyPath("meta.author")->expressionValueWithObject(fileValue), Value("Ann"));
    EXPECT_EQ(file->asked, (QStringList{"name", "meta.author"}));
    EXPECT_TRUE(keyPath("missing")->expressionValueWithObject(fileValue).isNull());

    const Dictionary record{{"info", Dictionary{{"size", 12}}}, {"file", fileValue}};
    EXPECT_EQ(keyPath("info.size")->expressionValueWithObject(record), Value(12));
    EXPECT_TRUE(keyPath("info.size.more")->expressionValueWithObject(record).isNull());
    EXPECT_TRUE(keyPath("nothing.here")->expressionValueWithObject(record).isNull());
    // A source met on the way answers the rest of the path.
    EXPECT_EQ(keyPath("file.meta.author")->expressionValueWithObject(record), Value("Ann"));
    EXPECT_EQ(file->asked.last(), QStringLiteral("meta.author"));

    // Anything else has no attributes: no reflection.
    EXPECT_TRUE(keyPath("size")->expressionValueWithObject(Value(5)).isNull());
    EXPECT_TRUE(keyPath("size")->expressionValueWithObject(object(std::make_shared<FakeNumber>(1.0))).isNull());
}

TEST(PredicateExpression, ConstantAndEvaluatedObject)
{
    const Array list{1};
    EXPECT_TRUE(constant(list)->expressionValueWithObject(Value("x")).toArray().isSameObject(list));
    EXPECT_EQ(Expression::expressionForEvaluatedObject()->expressionValueWithObject(Value("x")), Value("x"));
}

TEST(PredicateExpression, ComparisonThroughKeyPathsOnAFile)
{
    const Value file = object(std::make_shared<FakeSource>(
        Dictionary{{"name", "Report.PDF"}, {"size", 2048}, {"tags", Array{"work", "urgent"}}}));
    const auto nameEndsPdf = ComparisonPredicate::make(keyPath("name"), constant(".pdf"), ComparisonPredicate::Direct,
                                                       ComparisonPredicate::EndsWith, ComparisonPredicate::CaseInsensitive);
    const auto big = ComparisonPredicate::make(keyPath("size"), constant(1000), ComparisonPredicate::Direct,
                                               ComparisonPredicate::GreaterThan, 0);
    const auto urgent = ComparisonPredicate::make(keyPath("tags"), constant("urgent"), ComparisonPredicate::Any,
                                                  ComparisonPredicate::EqualTo, 0);
    const auto sizeIsSize = ComparisonPredicate::make(keyPath("size"), keyPath("size"), ComparisonPredicate::Direct,
                                                      ComparisonPredicate::EqualTo, 0);
    for (const auto& p : {nameEndsPdf, big, urgent, sizeIsSize}) {
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->evaluateWithObject(file)) << p->predicateFormat().toStdString();
    }
    const auto broken = ComparisonPredicate::make(keyPath("broken"), constant(1), ComparisonPredicate::Direct,
                                                  ComparisonPredicate::EqualTo, 0);
    EXPECT_THROW(broken->evaluateWithObject(file), platform::FerloException);
}

// Read from the object itself, unboxed where neither side needs the boxed
// value: the same answers, left values and questions to the object as the
// boxed evaluation, and the same errors.
TEST(PredicateExpression, AnObjectThatAnswersKeyPathsIsReadAsItsBoxedValueIs)
{
    const Dictionary values{{"name", "Report.PDF"}, {"size", 2048}, {"limit", 4096}, {"tags", Array{"work", "urgent"}}};
    using CP = ComparisonPredicate;
    const auto self = Expression::expressionForEvaluatedObject();
    const std::vector<std::pair<const char*, platform::ComparisonPredicatePtr>> cases = {
        {"key path against a constant", CP::make(keyPath("name"), constant(".pdf"), CP::Direct, CP::EndsWith,
                                                 CP::CaseInsensitive)},
        {"no match", CP::make(keyPath("size"), constant(4096), CP::Direct, CP::GreaterThan, 0)},
        {"any of a list", CP::make(keyPath("tags"), constant("urgent"), CP::Any, CP::EqualTo, 0)},
        {"a missing key", CP::make(keyPath("missing"), constant(1), CP::Direct, CP::EqualTo, 0)},
        {"key path against a key path", CP::make(keyPath("size"), keyPath("limit"), CP::Direct, CP::LessThan, 0)},
        {"the object itself on the left", CP::make(self, constant("x"), CP::Direct, CP::NotEqualTo, 0)},
        {"the object itself on the right", CP::make(keyPath("name"), self, CP::Direct, CP::NotEqualTo, 0)},
        {"a constant on the left", CP::make(constant(1000), keyPath("size"), CP::Direct, CP::LessThan, 0)},
    };
    for (const auto& [label, predicate] : cases) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(predicate);
        const auto boxed = std::make_shared<FakeSource>(values);
        const auto unboxed = std::make_shared<FakeSource>(values);
        Value boxedLeft;
        Value unboxedLeft;
        EXPECT_EQ(predicate->evaluateReadingLeftValue(unboxed, *unboxed, &unboxedLeft),
                  predicate->evaluateReadingLeftValue(Value(platform::ObjectPtr(boxed)), &boxedLeft));
        if (boxedLeft.isObject() && boxedLeft.toObject() == boxed)
            EXPECT_EQ(unboxedLeft.toObject(), platform::ObjectPtr(unboxed)) << "the object itself";
        else
            EXPECT_TRUE(unboxedLeft.isEqual(boxedLeft));
        EXPECT_EQ(unboxed->asked, boxed->asked);
    }
    const auto file = std::make_shared<FakeSource>(values);
    Value left;
    EXPECT_THROW(CP::make(keyPath("broken"), constant(1), CP::Direct, CP::EqualTo, 0)
                     ->evaluateReadingLeftValue(file, *file, &left),
                 platform::FerloException);
}

TEST(PredicateExpression, EqualityAndDeepCopy)
{
    EXPECT_TRUE(keyPath("a")->isEqual(*keyPath("a")));
    EXPECT_FALSE(keyPath("a")->isEqual(*keyPath("b")));
    EXPECT_FALSE(keyPath("a")->isEqual(*constant("a")));
    EXPECT_TRUE(constant(Array{1})->isEqual(*constant(Array{1})));
    EXPECT_EQ(constant(Array{1})->hash(), constant(Array{1})->hash());
    const Array list{Array{1}};
    const auto e = constant(list);
    const auto deep = std::static_pointer_cast<Expression>(e->deepCopy());
    EXPECT_TRUE(deep->isEqual(*e));
    EXPECT_FALSE(deep->constantValue().toArray().isSameObject(list));
    EXPECT_FALSE(deep->constantValue().toArray().at(0).toArray().isSameObject(list.at(0).toArray()));
    EXPECT_EQ(e->copy().get(), e.get());
}
