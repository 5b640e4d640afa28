// The match record that explains an evaluation to the rule preview:
// merging the records of parts (the first error stays), recording the
// custom tokens' values and ranges, copying, and the debug text.

#include "model/files/FileData.h"
#include "model/rules/RuleMatchRecord.h"
#include "tests/model/rules/ConditionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using Record = ComVantorel_FerloRuleMatchRecord;
using platform::Value;

namespace {

std::shared_ptr<Record> record() { return std::make_shared<Record>(); }

} // namespace

TEST(RuleMatchRecord, NewRecordIsEmpty)
{
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(QStringLiteral("/tmp/x.txt"));
    const auto rule = std::make_shared<FakeRule>();
    const Record r(rule, file);
    EXPECT_EQ(r.rule(), rule);
    EXPECT_EQ(r.matchedFile(), file);
    EXPECT_FALSE(r.doesMatch());
    EXPECT_FALSE(r.wasEvaluated());
    EXPECT_TRUE(r.matchedFields().isEmpty());
    EXPECT_TRUE(r.failedFields().isEmpty());
    EXPECT_TRUE(r.primaryMatchedRanges().isEmpty());
    EXPECT_TRUE(r.secondaryMatchedRanges().isEmpty());
    EXPECT_FALSE(r.customTokenTable().has_value());
    EXPECT_FALSE(r.errorString().has_value());
}

TEST(RuleMatchRecord, HoldsItsRuleWeakly)
{
    auto rule = std::make_shared<FakeRule>();
    const Record r(rule, nullptr);
    rule.reset();
    EXPECT_EQ(r.rule(), nullptr);
}

TEST(RuleMatchRecord, MergeCollectsFieldsRangesAndTokens)
{
    const auto shared = std::make_shared<FakeToken>(QStringLiteral("Client"));
    const auto other = std::make_shared<FakeToken>(QStringLiteral("Date"));
    auto parent = record();
    parent->addMatchedField(QStringLiteral("name"));
    parent->addSecondaryMatchedRange({0, 2});
    shared->capture(QStringLiteral("old"), std::nullopt);
    parent->recordValuesForTokens({shared});

    auto part = record();
    part->addMatchedField(QStringLiteral("name")); // a set: held once
    part->addMatchedField(QStringLiteral("extension"));
    part->addFailedField(QStringLiteral("dateAdded"));
    part->addPrimaryMatchedRange({3, 4});
    part->addSecondaryMatchedRange({5, 6});
    shared->capture(QStringLiteral("new"), std::nullopt);
    other->capture(QStringLiteral("2024"), std::nullopt);
    part->recordValuesForTokens({shared, other});

    parent->addRecord(*part);
    EXPECT_EQ(parent->matchedFields(), (QList<Value>{QStringLiteral("name"), QStringLiteral("extension")}));
    EXPECT_EQ(parent->failedFields(), (QList<Value>{QStringLiteral("dateAdded")}));
    EXPECT_EQ(parent->primaryMatchedRanges(), (QList<Record::Range>{{3, 4}}));
    EXPECT_EQ(parent->secondaryMatchedRanges(), (QList<Record::Range>{{0, 2}, {5, 6}}));
    ASSERT_TRUE(parent->customTokenTable());
    EXPECT_EQ(parent->customTokenTable()->size(), 2u);
    EXPECT_EQ(parent->valueForToken(shared), Value(QStringLiteral("new")));
    EXPECT_EQ(parent->valueForToken(other), Value(QStringLiteral("2024")));
}

TEST(RuleMatchRecord, MergeKeepsTheFirstErrorText)
{
    // The preview shows the error of a part that could not be evaluated;
    // a later part that evaluated cleanly must not erase it.
    auto parent = record();
    auto failing = record();
    failing->setErrorString(QStringLiteral("Sizing error: /x"));
    auto clean = record();
    auto laterFailing = record();
    laterFailing->setErrorString(QStringLiteral("second error"));

    parent->addRecord(*failing);
    parent->addRecord(*clean);
    parent->addRecord(*laterFailing);
    EXPECT_EQ(parent->errorString(), QStringLiteral("Sizing error: /x"));

    auto quiet = record();
    quiet->addRecord(*clean);
    EXPECT_FALSE(quiet->errorString().has_value());
    quiet->addRecord(*laterFailing);
    EXPECT_EQ(quiet->errorString(), QStringLiteral("second error"));
}

TEST(RuleMatchRecord, RecordingTokens)
{
    const auto valued = std::make_shared<FakeToken>(QStringLiteral("Client"));
    const auto empty = std::make_shared<FakeToken>(QStringLiteral("Nothing"));
    const auto ranged = std::make_shared<FakeToken>(QStringLiteral("Year"));
    valued->capture(QStringLiteral("ACME"), std::pair<qint64, qint64>{4, 0}); // a value, an empty range
    ranged->capture(QStringLiteral("2024"), std::pair<qint64, qint64>{8, 4});

    auto r = record();
    r->recordValuesForTokens({});
    EXPECT_FALSE(r->customTokenTable().has_value()) << "an empty list records nothing";

    r->recordValuesForTokens({valued, empty, ranged});
    ASSERT_TRUE(r->customTokenTable());
    EXPECT_EQ(r->customTokenTable()->size(), 2u) << "a token without a value has no entry";
    EXPECT_EQ(r->valueForToken(valued), Value(QStringLiteral("ACME")));
    EXPECT_EQ(r->secondaryMatchedRanges(), (QList<Record::Range>{{8, 4}})) << "only ranges that are not empty";

    r->recordValuesForTokens({});
    EXPECT_EQ(r->customTokenTable()->size(), 2u) << "an empty list keeps the table";
    r->recordValuesForTokens({empty});
    EXPECT_TRUE(r->customTokenTable()->empty()) << "a non-empty list replaces it";
}

TEST(RuleMatchRecord, RecordTokenValuesTakesTheRulesTokens)
{
    const auto token = std::make_shared<FakeToken>(QStringLiteral("Client"));
    token->capture(QStringLiteral("ACME"), std::nullopt);
    const auto rule = std::make_shared<FakeRule>();
    rule->tokens = {token};
    Record r(rule, nullptr);
    r.recordTokenValues();
    EXPECT_EQ(r.valueForToken(token), Value(QStringLiteral("ACME")));
}

TEST(RuleMatchRecord, CopyIsASnapshot)
{
    auto original = record();
    original->setMatch(true);
    original->setEvaluated(true);
    original->addMatchedField(QStringLiteral("name"));
    original->setErrorString(QStringLiteral("error"));
    const auto copy = original->copyRecord();

    original->setMatch(false);
    original->addMatchedField(QStringLiteral("kind"));
    original->addFailedField(QStringLiteral("size"));
    original->addPrimaryMatchedRange({1, 1});
    original->setErrorString(std::nullopt);

    EXPECT_TRUE(copy->doesMatch());
    EXPECT_TRUE(copy->wasEvaluated());
    EXPECT_EQ(copy->matchedFields(), (QList<Value>{QStringLiteral("name")}));
    EXPECT_TRUE(copy->failedFields().isEmpty());
    EXPECT_TRUE(copy->primaryMatchedRanges().isEmpty());
    EXPECT_EQ(copy->errorString(), QStringLiteral("error"));
}

TEST(RuleMatchRecord, DebugDescriptionListsEveryPartInOrder)
{
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(QStringLiteral("/tmp/invoice.pdf"));
    const auto rule = std::make_shared<FakeRule>();
    Record r(rule, file);
    r.setMatch(true);
    r.setEvaluated(true);
    r.addMatchedField(QStringLiteral("name"));
    r.addFailedField(QStringLiteral("kind"));
    r.addPrimaryMatchedRange({0, 7});
    EXPECT_EQ(r.debugDescription(), QStringLiteral("Rule: Sort invoices\n"
                                                   "Matched file: /tmp/invoice.pdf\n"
                                                   "Matches: 1 Was Evalulated: 1\n"
                                                   "Matched Fields: {(name)}\n"
                                                   "Failed Fields: {(kind)}\n"
                                                   "Custom Tokens: (null)\n"
                                                   "Error: (null)\n"
                                                   "Primary matched ranges: ({0, 7})\n"
                                                   "Secondary matched ranges: ()\n"));
}
