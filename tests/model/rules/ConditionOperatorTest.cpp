// The operator values of conditions: equality and hashing over all five
// fields, and their description.

#include "model/rules/Operator.h"

#include "platform/core/Value.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Op = ComVantorel_FerloOperator;

} // namespace

TEST(ConditionOperator, NewOperatorHasEveryFieldZero)
{
    const Op op;
    EXPECT_EQ(op.modifier(), 0u);
    EXPECT_EQ(op.operatorType(), 0u);
    EXPECT_TRUE(op.operatorSelector().isEmpty());
    EXPECT_FALSE(op.isNegated());
    EXPECT_FALSE(op.isWildcarded());
}

TEST(ConditionOperator, EachFieldTellsOperatorsApart)
{
    const Op base(Op::customSelector, Op::direct, QStringLiteral("ferloIsInTheLast:"));
    struct Case {
        const char* what;
        Op other;
    };
    const Case cases[] = {
        {"type", Op(Op::equalTo, Op::direct, QStringLiteral("ferloIsInTheLast:"))},
        {"modifier", Op(Op::customSelector, Op::any, QStringLiteral("ferloIsInTheLast:"))},
        {"selector", Op(Op::customSelector, Op::direct, QStringLiteral("ferloIsInTheNext:"))},
        {"negated", Op(Op::customSelector, Op::direct, QStringLiteral("ferloIsInTheLast:"), true)},
        {"wildcarded", Op(Op::customSelector, Op::direct, QStringLiteral("ferloIsInTheLast:"), false, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(base.isEqual(c.other));
        EXPECT_FALSE(c.other.isEqual(base));
        EXPECT_NE(base.hash(), c.other.hash());
    }
    const Op same(Op::customSelector, Op::direct, QStringLiteral("ferloIsInTheLast:"));
    EXPECT_TRUE(base.isEqual(same));
    EXPECT_EQ(base.hash(), same.hash());
}

TEST(ConditionOperator, NegationAndWildcardRotateTheHash)
{
    // The hash rotates by 7 bits per flag, so both flags together differ
    // from either alone and from neither.
    const Op plain(Op::beginsWith, Op::direct);
    const Op negated(Op::beginsWith, Op::direct, QString(), true);
    const Op wildcarded(Op::beginsWith, Op::direct, QString(), false, true);
    const Op both(Op::beginsWith, Op::direct, QString(), true, true);
    EXPECT_EQ(negated.hash(), wildcarded.hash()) << "one rotation each";
    EXPECT_NE(plain.hash(), negated.hash());
    EXPECT_NE(both.hash(), negated.hash());
    EXPECT_NE(both.hash(), plain.hash());
}

TEST(ConditionOperator, IsNotEqualToAMissingOrForeignObject)
{
    const auto op = std::make_shared<Op>(Op::equalTo, Op::direct);
    EXPECT_FALSE(platform::Value(op).isEqual(platform::Value()));
    EXPECT_FALSE(platform::Value(op).isEqual(platform::Value(QStringLiteral("equal"))));
    EXPECT_TRUE(platform::Value(op).isEqual(platform::Value(op->copy())));
}

TEST(ConditionOperator, DescriptionNamesTypeSelectorAndFlags)
{
    EXPECT_EQ(Op(Op::customSelector, Op::direct, QStringLiteral("ferloIsInTheLast:")).description(),
              QStringLiteral("Operator - Operator Type: 11  Operator Selector: ferloIsInTheLast: Negated: 0 Wildcarded: 0"));
    EXPECT_EQ(Op(Op::endsWith, Op::direct, QString(), true, true).description(),
              QStringLiteral("Operator - Operator Type: 9  Operator Selector: (null) Negated: 1 Wildcarded: 1"));
}
