#include "PredicateFakes.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/CompoundPredicate.h"
#include "platform/predicates/PredicateOperatorRegistry.h"
#include "platform/predicates/PredicateSelectorCheck.h"
#include "platform/predicates/Registration.h"
#include "platform/predicates/ValuePredicate.h"

#include <gtest/gtest.h>

using namespace predicatetest;
using platform::Array;
using platform::CompoundPredicate;
using platform::Dictionary;
using platform::Error;
using platform::FerloException;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::PredicatePtr;
using platform::PredicateSelectorCheck;
using CP = platform::ComparisonPredicate;

namespace {

const QStringList allowed{QStringLiteral("NSPredicate")};

// An object archived under a predicate class name with whatever fields a test
// gives it, as a hostile rules file could hold.
class Forged final : public platform::Object {
public:
    Forged(QString name, Dictionary integers, Dictionary objects)
        : name_(std::move(name)), integers_(std::move(integers)), objects_(std::move(objects)) {}
    QString className() const override { return name_; }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        for (const auto& [key, value] : integers_)
            coder.encodeInteger(key, value.toInteger());
        for (const auto& [key, value] : objects_)
            coder.encodeObject(key, value);
    }

private:
    QString name_;
    Dictionary integers_;
    Dictionary objects_;
};

Value forged(const char* name, Dictionary integers, Dictionary objects = {})
{
    return Value(std::make_shared<Forged>(QString::fromLatin1(name), std::move(integers), std::move(objects)));
}

Value forgedKeyPath(const Value& path) { return forged("NSExpression", {{"expressionType", 3}}, {{"keyPath", path}}); }

Value roundTrip(const Value& root, Error* error)
{
    const QByteArray data = KeyedArchiver::archivedData(root, error);
    if (data.isEmpty())
        return Value();
    return KeyedUnarchiver::unarchivedObject(data, allowed, error);
}

class PredicateArchive : public testing::Test {
protected:
    void SetUp() override
    {
        platformRegisterPredicateClasses();
        platform::PredicateOperatorRegistry::registerOperator(QStringLiteral("testRegistered:"),
                                                              [](const Value&, const Value&) { return true; });
    }

    // Decodes a forged archive and answers the error, checking that nothing was answered.
    QString refusal(const Value& root)
    {
        Error error;
        const Value decoded = roundTrip(root, &error);
        EXPECT_TRUE(decoded.isNull());
        EXPECT_TRUE(error.isSet());
        return error.description;
    }
};

} // namespace

TEST_F(PredicateArchive, RoundTripKeepsTheTreeAndLeavesItDisabled)
{
    const auto tags = CP::make(keyPath("tags"), constant(Array{"a", "b"}), CP::Any, CP::In, CP::CaseInsensitive);
    const auto recent = CP::makeWithCustomSelector(keyPath("dateAdded"), constant(3600), QStringLiteral("testRegistered:"));
    const auto self = CP::make(Expression::expressionForEvaluatedObject(), constant(platform::Date(12.5)), CP::Direct,
                               CP::LessThan, 0);
    const auto nil = CP::make(nullptr, constant(Value()), CP::Direct, CP::EqualTo, 0);
    const auto root = CompoundPredicate::andPredicateWithSubpredicates(
        {tags, CompoundPredicate::orPredicateWithSubpredicates({CompoundPredicate::notPredicateWithSubpredicate(recent), self}),
         nil, platform::ValuePredicate::predicateWithValue(true), platform::ValuePredicate::predicateWithValue(false)});

    Error error;
    const Value decoded = roundTrip(Value(root), &error);
    ASSERT_FALSE(error.isSet()) << error.toString().toStdString();
    const auto back = decoded.as<CompoundPredicate>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*root));
    EXPECT_EQ(back->predicateFormat(), root->predicateFormat());

    // Every decoded node is disabled.
    int nodes = 0;
    back->pemmetEnumerateSubpredicatesUsingBlock([&](platform::Predicate& p, bool*) {
        EXPECT_FALSE(p.isEvaluationAllowed()) << p.predicateFormat().toStdString();
        ++nodes;
    });
    EXPECT_EQ(nodes, 9);
    try {
        back->evaluateWithObject(Value());
        FAIL() << "no exception";
    } catch (const FerloException& e) {
        EXPECT_EQ(e.name(), QStringLiteral("NSInternalInconsistencyException"));
        EXPECT_TRUE(e.reason().contains(QLatin1String("not allowed"))) << e.what();
    }

    // Enabling the root only is not enough: the parts stay disabled.
    const auto leafOnly = std::static_pointer_cast<CompoundPredicate>(back->copy());
    leafOnly->platform::Predicate::allowEvaluation();
    EXPECT_THROW(leafOnly->evaluateWithObject(Value()), FerloException);

    back->allowEvaluation();
    EXPECT_FALSE(back->evaluateWithObject(Value())); // FALSEPREDICATE is a part
    const auto copy = std::static_pointer_cast<platform::Predicate>(back->subpredicates().front()->copy());
    EXPECT_TRUE(copy->isEvaluationAllowed());
}

TEST_F(PredicateArchive, SelectorsAreCheckedWhileDecoding)
{
    const auto withSelector = [](const QString& selector) {
        return Value(CP::makeWithCustomSelector(keyPath("name"), constant(1), selector));
    };
    Error error;
    // Without a check in force only registered operators decode.
    EXPECT_FALSE(roundTrip(withSelector(QStringLiteral("testRegistered:")), &error).isNull());
    EXPECT_TRUE(refusal(withSelector(QStringLiteral("testNotRegistered:"))).contains(QLatin1String("testNotRegistered:")));
    {
        PredicateSelectorCheck::Scope scope([](const QString& s) { return s == QLatin1String("testAllowed:"); });
        EXPECT_FALSE(roundTrip(withSelector(QStringLiteral("testAllowed:")), &error).isNull());
        EXPECT_TRUE(refusal(withSelector(QStringLiteral("testRegistered:"))).contains(QLatin1String("not allowed")));
        // A nested, refused selector fails the whole tree.
        const auto tree = CompoundPredicate::notPredicateWithSubpredicate(
            CP::makeWithCustomSelector(keyPath("name"), constant(1), QStringLiteral("testRegistered:")));
        refusal(Value(tree));
        {
            PredicateSelectorCheck::Scope inner(PredicateSelectorCheck::Check{});
            refusal(withSelector(QStringLiteral("testAllowed:")));
        }
        EXPECT_TRUE(PredicateSelectorCheck::accepts(QStringLiteral("testAllowed:")));
    }
    EXPECT_FALSE(PredicateSelectorCheck::accepts(QStringLiteral("testAllowed:")));
}

TEST_F(PredicateArchive, ForgedComparisonsAreRefused)
{
    const Value left = Value(keyPath("name"));
    const struct {
        const char* label;
        Value root;
        const char* reason;
    } cases[] = {
        {"type 12", forged("NSComparisonPredicate", {{"operatorType", 12}}), "operator type 12"},
        {"type -1", forged("NSComparisonPredicate", {{"operatorType", -1}}), "operator type -1"},
        {"modifier 3", forged("NSComparisonPredicate", {{"operatorType", 4}, {"modifier", 3}}), "modifier 3"},
        {"option 8", forged("NSComparisonPredicate", {{"operatorType", 4}, {"options", 8}}), "options 8"},
        {"selector on ==", forged("NSComparisonPredicate", {{"operatorType", 4}}, {{"customSelector", "testRegistered:"}}),
         "custom selector"},
        {"type 11 without selector", forged("NSComparisonPredicate", {{"operatorType", 11}}), "well-formed selector"},
        {"malformed selector", forged("NSComparisonPredicate", {{"operatorType", 11}}, {{"customSelector", "rm -rf:"}}),
         "well-formed selector"},
        {"selector not a string", forged("NSComparisonPredicate", {{"operatorType", 11}}, {{"customSelector", 5}}),
         "well-formed selector"},
        {"left is not an expression", forged("NSComparisonPredicate", {{"operatorType", 4}}, {{"leftExpression", "name"}}),
         "not an expression"},
        {"expression type 2", forged("NSComparisonPredicate", {{"operatorType", 4}},
                                     {{"leftExpression", forged("NSExpression", {{"expressionType", 2}})}}),
         "expression type 2"},
        {"empty key path", forged("NSComparisonPredicate", {{"operatorType", 4}}, {{"leftExpression", forgedKeyPath("")}}),
         "key path"},
        {"key path not a string", forged("NSComparisonPredicate", {{"operatorType", 4}}, {{"rightExpression", forgedKeyPath(7)}}),
         "key path"},
        {"compound type 3", forged("NSCompoundPredicate", {{"compoundType", 3}}), "compound predicate type 3"},
        {"NOT of nothing", forged("NSCompoundPredicate", {{"compoundType", 0}}, {{"subpredicates", Array{}}}),
         "NOT predicate without"},
        {"subpredicates not a list", forged("NSCompoundPredicate", {{"compoundType", 1}}, {{"subpredicates", "x"}}),
         "not a list"},
        {"subpredicate not a predicate", forged("NSCompoundPredicate", {{"compoundType", 1}}, {{"subpredicates", Array{"x"}}}),
         "not a predicate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString reason = refusal(c.root);
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
    }
}

TEST_F(PredicateArchive, PredicatesOutsideTheAllowedClassesAreRefused)
{
    const QByteArray data = KeyedArchiver::archivedData(Value(CP::make(keyPath("a"), constant(1), CP::Direct, CP::EqualTo, 0)));
    ASSERT_FALSE(data.isEmpty());
    Error error;
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(data, {QStringLiteral("NSArray")}, &error).isNull());
    EXPECT_TRUE(error.isSet());
    // The expressions inside a predicate need not be listed by the caller.
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(data, allowed, &error).isNull());
}
