// The condition protocol over the platform predicates: the leaf builder,
// the plain defaults, the comparison's queries (operator, tokens, depth,
// change tracking, search text), deep copies, conversion, and decoding
// conditions from archives with only the vocabulary's selectors.

#include "model/files/FileData.h"
#include "model/rules/ComparisonBehaviour.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "pemmet/Logging.h"
#include "pemmet/Measurement.h"
#include "pemmet/Time.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/CompoundPredicate.h"
#include "platform/predicates/Expression.h"
#include "platform/predicates/PredicateSelectorCheck.h"
#include "platform/predicates/ValuePredicate.h"
#include "tests/model/rules/ConditionTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::Expression;
using platform::PredicatePtr;
using platform::Value;
using Op = ComVantorel_FerloOperator;

namespace {

class ConditionProtocol : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ferloRegisterRuleClasses(); }

    static PredicatePtr leaf(const Value& attribute, const Op& op, const Value& value)
    {
        platform::Error error;
        PredicatePtr node = ferloPredicateWithAttribute(attribute, op, value, &error);
        EXPECT_TRUE(node) << error.toString().toStdString();
        return node;
    }
    static Op custom(const char* selector) { return Op(Op::customSelector, Op::direct, QString::fromLatin1(selector)); }
};

} // namespace

TEST_F(ConditionProtocol, LeafBuilderMakesCaseAndDiacriticInsensitiveComparisons)
{
    const PredicatePtr node = leaf(QStringLiteral("name"), Op(Op::equalTo, Op::direct), QStringLiteral("Résumé"));
    const auto comparison = std::dynamic_pointer_cast<ComparisonPredicate>(node);
    ASSERT_TRUE(comparison);
    EXPECT_EQ(comparison->leftExpression()->expressionType(), Expression::KeyPath);
    EXPECT_EQ(comparison->leftExpression()->keyPath(), QStringLiteral("name"));
    EXPECT_EQ(comparison->rightExpression()->expressionType(), Expression::ConstantValue);
    EXPECT_EQ(comparison->options(), ComparisonPredicate::CaseInsensitive | ComparisonPredicate::DiacriticInsensitive);
    EXPECT_EQ(comparison->predicateOperatorType(), ComparisonPredicate::EqualTo);

    // What the rule editor reads back.
    EXPECT_EQ(ferloAttribute(*node), Value(QStringLiteral("name")));
    EXPECT_EQ(ferloValue(*node), Value(QStringLiteral("Résumé")));
    EXPECT_TRUE(ferloOperator(*node)->isEqual(Op(Op::equalTo, Op::direct)));
    EXPECT_TRUE(ferloIsConfigurable(*node));
}

TEST_F(ConditionProtocol, LeafBuilderSendsCustomSelectorsAndWrapsNegations)
{
    const PredicatePtr last = leaf(QStringLiteral("dateModified"), custom("ferloIsInTheLast:"), 3600);
    const auto comparison = std::dynamic_pointer_cast<ComparisonPredicate>(last);
    ASSERT_TRUE(comparison);
    EXPECT_EQ(comparison->customSelector(), QStringLiteral("ferloIsInTheLast:"));
    EXPECT_EQ(comparison->options(), 0u);
    EXPECT_TRUE(ferloOperator(*last)->isEqual(custom("ferloIsInTheLast:")));

    const PredicatePtr negated =
        leaf(QStringLiteral("name"), Op(Op::contains, Op::direct, QString(), true), QStringLiteral("draft"));
    const auto notNode = std::dynamic_pointer_cast<CompoundPredicate>(negated);
    ASSERT_TRUE(notNode);
    EXPECT_EQ(notNode->compoundPredicateType(), CompoundPredicate::Not);
    ASSERT_EQ(notNode->subpredicates().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ComparisonPredicate>(notNode->subpredicates().front()));
    // The rule editor reads the NOT node as the negated comparison.
    EXPECT_EQ(ferloAttribute(*negated), Value(QStringLiteral("name")));
    ASSERT_TRUE(ferloOperator(*negated));
    EXPECT_TRUE(ferloOperator(*negated)->isEqual(Op(Op::contains, Op::direct, QString(), true)));

    // The wildcard flag plays no part in the condition.
    const PredicatePtr plain = leaf(QStringLiteral("name"), Op(Op::like, Op::direct), QStringLiteral("*.jpg"));
    const PredicatePtr wildcarded =
        leaf(QStringLiteral("name"), Op(Op::like, Op::direct, QString(), false, true), QStringLiteral("*.jpg"));
    EXPECT_TRUE(plain->isEqual(*wildcarded));
}

TEST_F(ConditionProtocol, LeafBuilderTakesExpressionsTokensAndRefusesBadOperators)
{
    const auto left = Expression::expressionForKeyPath(QStringLiteral("dateAccessed"));
    const auto right = Expression::expressionForKeyPath(QStringLiteral("dateCreated"));
    const auto node = std::dynamic_pointer_cast<ComparisonPredicate>(
        leaf(Value(left), Op(Op::lessThan, Op::direct), Value(right)));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->leftExpression(), left);
    EXPECT_EQ(node->rightExpression(), right);

    // A token on the left stands as its predicate token.
    const auto token = std::make_shared<FakeToken>(QStringLiteral("Client"));
    const PredicatePtr tokenLeaf = leaf(Value(token), custom("ferloContainsObject:"), QStringLiteral("ACME"));
    EXPECT_EQ(ferloAttribute(*tokenLeaf).toObject(), token);

    platform::Error error;
    EXPECT_FALSE(ferloPredicateWithAttribute(QStringLiteral("name"), Op(12, Op::direct), QStringLiteral("x"), &error));
    EXPECT_EQ(error.domain, QStringLiteral("Ferlo"));
    EXPECT_FALSE(ferloPredicateWithAttribute(QStringLiteral("name"), Op(Op::equalTo, 3), QStringLiteral("x"), &error));
    EXPECT_FALSE(ferloPredicateWithAttribute(QStringLiteral("name"), custom(""), QStringLiteral("x"), &error));
    EXPECT_FALSE(ferloPredicateWithAttribute(QStringLiteral("name"), custom("rm -rf"), QStringLiteral("x"), &error));
}

TEST_F(ConditionProtocol, ClassSetsAreFixed)
{
    EXPECT_EQ(nonFieldKeyPaths(), (QStringList{QStringLiteral("today"), QStringLiteral("thisWeek"),
                                               QStringLiteral("thisMonth"), QStringLiteral("thisQuarter"),
                                               QStringLiteral("thisYear")}));
    EXPECT_EQ(ferloAllowedArchiveClasses(),
              (QStringList{QStringLiteral("NSPredicate"), QStringLiteral("NSArray"), QStringLiteral("ComVantorel_FerloPattern"),
                           QStringLiteral("ComVantorel_FerloMatchToken"), QStringLiteral("ComVantorel_FerloOSAScript"),
                           QStringLiteral("ComVantorel_FerloTimeRecurrence"), QStringLiteral("ComVantorel_FerloShellScript"),
                           QStringLiteral("ComVantorel_PemmetMeasurement"), QStringLiteral("ComVantorel_PemmetUnit"),
                           QStringLiteral("ComVantorel_PemmetFileAlias"), QStringLiteral("ComVantorel_FerloFormatToken")}));
    EXPECT_EQ(&ferloAllowedArchiveClasses(), &ferloAllowedArchiveClasses()) << "made once";
}

TEST_F(ConditionProtocol, PlainPredicateAnswersTheDefaults)
{
    QTemporaryDir dir;
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(dir.path());
    const PredicatePtr node = platform::ValuePredicate::predicateWithValue(true);
    EXPECT_FALSE(ferloIsConfigurable(*node));
    EXPECT_TRUE(ferloAttribute(*node).isNull());
    EXPECT_EQ(ferloOperator(*node), nullptr);
    EXPECT_EQ(ferloMaxDirectoryDepth(*node), 0u);
    EXPECT_FALSE(ferloAlwaysEvaluate(*node));
    EXPECT_TRUE(ferloMonitoredAttributes(*node).isEmpty());
    EXPECT_EQ(ferloSearchText(*node), QString(""));
    EXPECT_FALSE(ferloSearchText(*node).isNull());

    // With a delegate: a record with flags only; the caller's record and
    // polling flag stay untouched; nothing is predicted.
    const auto delegate = std::make_shared<RecordingDelegate>();
    setFerloDelegate(*node, delegate);
    const auto callers = std::make_shared<ComVantorel_FerloRuleMatchRecord>();
    double fireTime = 0;
    bool poll = false;
    EXPECT_TRUE(ferloEvaluateWithObject(node, file, &fireTime, &poll, callers));
    EXPECT_EQ(fireTime, pemmetMaxTimeInterval);
    EXPECT_FALSE(poll);
    ASSERT_EQ(delegate->records.size(), 1);
    const auto& record = delegate->records.front();
    EXPECT_EQ(record->rule(), nullptr);
    EXPECT_EQ(record->matchedFile(), file);
    EXPECT_TRUE(record->doesMatch());
    EXPECT_TRUE(record->wasEvaluated());
    EXPECT_TRUE(record->matchedFields().isEmpty());
    EXPECT_TRUE(record->failedFields().isEmpty());
    EXPECT_FALSE(callers->wasEvaluated());
}

TEST_F(ConditionProtocol, ComparisonQueries)
{
    const PredicatePtr size = leaf(QStringLiteral("sizeObject"), Op(Op::greaterThan, Op::direct), 1000);
    const PredicatePtr count = leaf(QStringLiteral("subitemCount"), Op(Op::greaterThan, Op::direct), 3);
    const PredicatePtr name = leaf(QStringLiteral("name"), Op(Op::beginsWith, Op::direct), QStringLiteral("a"));
    EXPECT_EQ(ferloMaxDirectoryDepth(*size), ComVantorel_FerloConditionBehaviour::allLevels);
    EXPECT_EQ(ferloMaxDirectoryDepth(*count), 1u);
    EXPECT_EQ(ferloMaxDirectoryDepth(*name), 0u);

    const PredicatePtr changed = leaf(QStringLiteral("tags"), custom("ferloDidChange:"), Value());
    EXPECT_TRUE(ferloAlwaysEvaluate(*changed));
    EXPECT_FALSE(ferloAlwaysEvaluate(*name));
    EXPECT_EQ(ferloMonitoredAttributes(*changed), QStringList{QStringLiteral("tags")});
    EXPECT_TRUE(ferloMonitoredAttributes(*name).isEmpty());

    EXPECT_TRUE(ferloDoesComputeRank(*leaf(QStringLiteral("sizeObject"), custom("ferloIsInTheTop:"), 5)));
    EXPECT_FALSE(ferloDoesComputeRank(*size));

    EXPECT_TRUE(ferloUsesDateAdded(*leaf(QStringLiteral("dateAdded"), custom("ferloIsInTheLast:"), 60)));
    EXPECT_FALSE(ferloUsesDateAdded(*name));

    for (const char* selector : {"ferloMatchesPattern:", "ferloContainsObjectThatMatchesPattern:", "containsPattern:"})
        EXPECT_TRUE(ferloHasPatternValue(*leaf(QStringLiteral("name"), custom(selector), Value()))) << selector;
    EXPECT_FALSE(ferloHasPatternValue(*leaf(QStringLiteral("name"), custom("ferloContainsObject:"), Value())));
}

TEST_F(ConditionProtocol, ComparisonTokenQueriesReadThePattern)
{
    const auto capture = std::make_shared<FakeToken>(QStringLiteral("Client"));
    capture->isCapture = true;
    const auto plainToken = std::make_shared<FakeToken>(QStringLiteral("Digits"), 0);
    const auto referencing = std::make_shared<FakeToken>(QStringLiteral("ClientRef"), 0);
    referencing->referencing = true;
    referencing->root = capture;
    const auto pattern = std::make_shared<FakePattern>(
        platform::Array{QStringLiteral("Invoice "), Value(capture), Value(plainToken), Value(referencing), Value(capture)});
    const PredicatePtr node = leaf(QStringLiteral("name"), custom("ferloMatchesPattern:"), Value(pattern));

    EXPECT_EQ(ferloCustomMatchTokens(*node), (ComVantorel_FerloTokenList{capture})) << "distinct";
    EXPECT_EQ(ferloCaptureTokens(*node), (ComVantorel_FerloTokenList{capture, capture}));
    EXPECT_EQ(ferloReferencingTokens(*node), (ComVantorel_FerloTokenList{referencing}));
    EXPECT_EQ(ferloReferencedCustomMatchTokens(*node), (ComVantorel_FerloTokenList{capture}));
    EXPECT_EQ(ferloCustomTokenDefinitions(*node), (ComVantorel_FerloTokenList{capture, capture})) << "counted";
    EXPECT_EQ(ferloAllTokens(*node), (ComVantorel_FerloTokenList{capture, referencing}));

    EXPECT_TRUE(ferloCachedCustomAttributes(*node).isEmpty());
    ferloPrecache(node);
    EXPECT_EQ(ferloCachedCustomAttributes(*node), (ComVantorel_FerloTokenList{capture}));

    capture->capture(QStringLiteral("ACME"), std::nullopt);
    ferloResetMatchState(*node);
    EXPECT_TRUE(capture->objectValue().isNull());

    // Without a pattern operator the value's tokens are not looked at.
    const PredicatePtr other = leaf(QStringLiteral("name"), custom("ferloContainsObject:"), Value(pattern));
    EXPECT_TRUE(ferloCustomMatchTokens(*other).isEmpty());
}

TEST_F(ConditionProtocol, SearchTextOfComparisons)
{
    struct Case {
        const char* attribute;
        Value value;
        const char* expected;
    };
    const Case cases[] = {
        {"name", QStringLiteral("invoice"), " invoice"},
        {"subitemCount", 12, " 12"},
        {"typeObject", QStringLiteral("ferlospot:kMDItemAuthors"), " kMDItemAuthors"},
        {"typeObject", QStringLiteral("ferlobuiltin:dateTaken"), " dateTaken"},
        {"labelColor", 2, ""},
        {"tags", platform::Array{QStringLiteral("Red"), QStringLiteral("Blue")}, " Red Blue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        const PredicatePtr node = leaf(QString::fromLatin1(c.attribute), Op(Op::equalTo, Op::direct), c.value);
        EXPECT_EQ(ferloSearchText(*node), QString::fromUtf8(c.expected));
    }
    // A kind is searched by its name, not by its type identifier; a type
    // without a kind name has no search text.
    const PredicatePtr kind = leaf(QStringLiteral("typeObject"), custom("isType:"), QStringLiteral("public.image"));
    EXPECT_EQ(ferloSearchText(*kind), QStringLiteral(" Image"));
    const PredicatePtr unnamed = leaf(QStringLiteral("typeObject"), custom("isType:"), QStringLiteral("org.example.x"));
    EXPECT_EQ(ferloSearchText(*unnamed), QString(""));
    // A key path on the value side has no search text.
    const PredicatePtr keyPath = leaf(QStringLiteral("dateModified"), Op(Op::equalTo, Op::direct),
                                      Value(Expression::expressionForKeyPath(QStringLiteral("today"))));
    EXPECT_EQ(ferloSearchText(*keyPath), QString(""));
}

TEST_F(ConditionProtocol, DeepCopySharesNothing)
{
    const platform::Array tags{QStringLiteral("Red")};
    const PredicatePtr node = leaf(QStringLiteral("tags"), custom("ferloContainsObjects:"), Value(tags));
    const PredicatePtr copy = pemmetDeepCopy(node);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, node);
    EXPECT_TRUE(copy->isEqual(*node));
    EXPECT_EQ(copy->predicateFormat(), node->predicateFormat());
    const Value copiedValue = ferloValue(*copy);
    EXPECT_FALSE(copiedValue.toArray().isSameObject(tags));
}

TEST_F(ConditionProtocol, ConversionHandsEachNodeToTheBlock)
{
    const PredicatePtr node = leaf(QStringLiteral("name"), Op(Op::endsWith, Op::direct), QStringLiteral(".pdf"));
    EXPECT_EQ(ferloConvertUsingBlock(node, nullptr), node);
    const PredicatePtr replacement = platform::ValuePredicate::predicateWithValue(false);
    quint64 seenDepth = 99;
    EXPECT_EQ(ferloConvertUsingBlock(node,
                                     [&](const PredicatePtr& converted, quint64 depth) {
                                         EXPECT_EQ(converted, node);
                                         seenDepth = depth;
                                         return replacement;
                                     }),
              replacement);
    EXPECT_EQ(seenDepth, 0u);
}

TEST_F(ConditionProtocol, DecodesOnlyTheVocabularysSelectors)
{
    const PredicatePtr good = leaf(QStringLiteral("dateAdded"), custom("ferloIsInTheLast:"),
                                   Value(std::make_shared<ComVantorel_PemmetMeasurement>(
                                       3, ComVantorel_PemmetUnit::timeUnits().at(3))));
    const PredicatePtr plainLeaf = leaf(QStringLiteral("name"), Op(Op::endsWith, Op::direct), QStringLiteral(".pdf"));
    platform::Error error;
    const QByteArray data =
        platform::KeyedArchiver::archivedData(Value(platform::Array{Value(good), Value(plainLeaf)}), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toString().toStdString();

    const Value decoded = ferloUnarchiveConditions(data, &error);
    ASSERT_TRUE(decoded.isArray()) << error.toString().toStdString();
    const platform::Array conditions = decoded.toArray();
    ASSERT_EQ(conditions.count(), 2);
    const auto first = conditions.at(0).as<platform::Predicate>();
    EXPECT_EQ(first->predicateFormat(), good->predicateFormat());
    EXPECT_FALSE(first->isEvaluationAllowed()) << "decoded conditions wait to be enabled";
    EXPECT_TRUE(ferloEnableDecodedCondition(first, QStringLiteral("Rule")));
    EXPECT_TRUE(first->isEvaluationAllowed());

    // A selector outside the vocabulary (a method that was never meant to be
    // an operator) fails the whole decode.
    const PredicatePtr bad = ComparisonPredicate::makeWithCustomSelector(
        Expression::expressionForKeyPath(QStringLiteral("name")),
        Expression::expressionForConstantValue(QStringLiteral("/")), QStringLiteral("removeItemAtPath:"));
    const QByteArray badData =
        platform::KeyedArchiver::archivedData(Value(platform::Array{Value(plainLeaf), Value(bad)}), &error);
    ASSERT_FALSE(badData.isEmpty());
    error = {};
    EXPECT_TRUE(ferloUnarchiveConditions(badData, &error).isNull());
    EXPECT_TRUE(error.isSet());

    // Something other than conditions is refused too.
    const QByteArray notConditions = platform::KeyedArchiver::archivedData(Value(QStringLiteral("text")), &error);
    error = {};
    EXPECT_TRUE(ferloUnarchiveConditions(notConditions, &error).isNull());
    EXPECT_EQ(error.code, 901);
}

TEST_F(ConditionProtocol, EnablingLeavesInsecureComparisonsDisabled)
{
    // A decoder that let any well-formed selector through: enabling the tree
    // applies the vocabulary check to every comparison in it.
    const PredicatePtr secure = leaf(QStringLiteral("name"), Op(Op::endsWith, Op::direct), QStringLiteral(".pdf"));
    const PredicatePtr insecure = ComparisonPredicate::makeWithCustomSelector(
        Expression::expressionForKeyPath(QStringLiteral("name")),
        Expression::expressionForConstantValue(QStringLiteral("/")), QStringLiteral("removeItemAtPath:"));
    const PredicatePtr tree = CompoundPredicate::orPredicateWithSubpredicates(
        {secure, CompoundPredicate::notPredicateWithSubpredicate(insecure)});
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(tree), &error);
    ASSERT_FALSE(data.isEmpty());
    Value decoded;
    {
        platform::PredicateSelectorCheck::Scope anything([](const QString&) { return true; });
        decoded = platform::KeyedUnarchiver::unarchivedObject(data, ferloAllowedArchiveClasses(), &error);
    }
    const auto root = decoded.as<CompoundPredicate>();
    ASSERT_TRUE(root) << error.toString().toStdString();

    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("log"));
    const int fd = ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    PemmetInitializeLogging(fd);
    EXPECT_FALSE(ferloEnableDecodedCondition(root, QStringLiteral("Cleanup")));
    PemmetTerminateLogging();
    ::close(fd);

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Insecure selector found in rule Cleanup predicate: name removeItemAtPath: \"/\""));
    EXPECT_TRUE(root->isEvaluationAllowed());
    const auto decodedSecure = root->subpredicates().at(0);
    const auto decodedNot = std::dynamic_pointer_cast<CompoundPredicate>(root->subpredicates().at(1));
    EXPECT_TRUE(decodedSecure->isEvaluationAllowed());
    EXPECT_TRUE(decodedNot->isEvaluationAllowed());
    const auto decodedInsecure = decodedNot->subpredicates().front();
    EXPECT_FALSE(decodedInsecure->isEvaluationAllowed());

    // A deep copy (a rule copy) of the refused comparison stays refused.
    EXPECT_FALSE(pemmetDeepCopy(decodedInsecure)->isEvaluationAllowed());
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(dir.path());
    EXPECT_THROW(ferloEvaluateWithObject(decodedInsecure, file), platform::FerloException);
}
