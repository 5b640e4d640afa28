// A pass evaluates each rule through its matcher, which answers a group of
// direct comparisons itself and leaves every other evaluation to the rule.
// Both must answer alike: every rule of the tables is evaluated on the same
// real files (tagged, plain, a folder, an item that is gone) through the
// rule and through a matcher, with and without a fire time asked for;
// results, errors, fire times and polling flags must agree, and the matcher
// must answer directly exactly where the table says so.

#include "model/files/FileData.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "model/rules/RuleMatcher.h"
#include "pemmet/Time.h"
#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"
#include "platform/predicates/Expression.h"
#include "tests/model/files/FileTreeFixture.h"
#include "tests/model/rules/CompoundTestSupport.h"
#include "tests/pemmet/LogCapture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using platform::Array;
using platform::Date;
using platform::PredicatePtr;
using platform::Value;
using Op = ComVantorel_FerloOperator;
using Target = ComVantorel_FerloCompoundPredicate::Target;

namespace {

const Date now(800000000.0);

PredicatePtr condition(const char* attribute, Op::Type type, const Value& value, const QString& selector = {})
{
    const Op op = selector.isEmpty() ? Op(type, Op::direct) : Op(Op::customSelector, Op::direct, selector);
    return ferloPredicateWithAttribute(QString::fromLatin1(attribute), op, value, nullptr);
}

struct Outcome {
    bool result = false;
    QString error;
    double fireTime = -1;
    bool poll = false;
};

struct RuleCase {
    const char* what;
    quint64 type; // 0 none, 1 all, 2 any
    std::vector<PredicatePtr> conditions;
    bool direct; // with a fire time asked for
    quint64 target = Target::file;
    std::optional<bool> directWithoutFireTime = std::nullopt; // when not as `direct`
};

class RuleMatcherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ferloRegisterRuleClasses(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString tagged = dir.filePath(QStringLiteral("tagged.txt"));
        ASSERT_TRUE(FileTree::writeFile(tagged, "x"));
        ASSERT_TRUE(FileTree::setXattr(tagged, "user.xdg.tags", "Red,Project X"));
        const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
        ASSERT_TRUE(FileTree::writeFile(plain, QByteArray(4096, 'y')));
        const QString folder = dir.filePath(QStringLiteral("folder.d"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(FileTree::writeFile(folder + QStringLiteral("/inside.pdf"), "z"));
        files = {tagged, plain, folder, dir.filePath(QStringLiteral("gone.pdf"))};
    }

    static ComVantorel_FerloRulePtr ruleOf(const RuleCase& rule)
    {
        auto made = ComVantorel_FerloRule::initWithName(QString::fromLatin1(rule.what));
        Array criteria;
        for (const PredicatePtr& condition : rule.conditions)
            criteria.append(Value(condition));
        made->setCriteria(criteria);
        made->setPredicateType(rule.type);
        made->setPredicateTarget(rule.target);
        return made;
    }

    ComVantorel_FerloRule::FilePtr item(const QString& path) const
    {
        auto data = ComVantorel_FerloFileData::fileDataWithPath(path);
        data->setFerloAttributes(platform::Dictionary());
        data->setExecutionContext(platform::Dictionary{{ComVantorel_FerloFileData::ContextKeys::processTime, now}});
        return data;
    }

    template <typename Evaluation>
    static Outcome outcomeOf(bool predicting, Evaluation evaluation)
    {
        Outcome outcome;
        try {
            outcome.result = evaluation(predicting ? &outcome.fireTime : nullptr, predicting ? &outcome.poll : nullptr);
        } catch (const platform::FerloException& exception) {
            outcome.error = exception.reason();
        }
        return outcome;
    }

    // The rule and a matcher of it on every file, each on data of its own.
    void expectSameAnswers(const ComVantorel_FerloRulePtr& rule, ComVantorel_FerloRuleMatcher& matcher, bool direct,
                           std::optional<bool> directWithoutFireTime = std::nullopt)
    {
        for (const bool predicting : {true, false}) {
            EXPECT_EQ(matcher.answersDirectly(predicting), predicting ? direct : directWithoutFireTime.value_or(direct))
                << rule->name().toStdString() << ", predicting " << predicting;
            for (const QString& file : files) {
                SCOPED_TRACE(QStringLiteral("%1 on %2, predicting %3")
                                 .arg(rule->name(), QDir(dir.path()).relativeFilePath(file))
                                 .arg(predicting)
                                 .toStdString());
                const Outcome expected = outcomeOf(predicting, [&](double* time, bool* poll) {
                    return rule->matchesObject(item(file), time, poll);
                });
                const Outcome got = outcomeOf(predicting, [&](double* time, bool* poll) {
                    return matcher.matches(item(file), time, poll);
                });
                EXPECT_EQ(got.result, expected.result);
                EXPECT_EQ(got.error.toStdString(), expected.error.toStdString());
                EXPECT_EQ(got.fireTime, expected.fireTime);
                EXPECT_EQ(got.poll, expected.poll);
            }
        }
    }

    platform::ManualClock clock{now};
    platform::ScopedClock scoped{clock};
    QTemporaryDir dir;
    QStringList files;
};

} // namespace

// Groups of texts, sizes, dates and tags, matching and not, in orders where
// the answer is settled before a comparison that raises on the item that is
// gone and where it is not; and rules a matcher leaves to the rule: "none
// of", other targets, groups inside the group, comparisons answered only
// through wrappers, dates against periods when a fire time is asked for (a
// date against a period changes by itself, one against a written date does
// not), no conditions at all.
TEST_F(RuleMatcherTest, MatchersAnswerAsTheirRules)
{
    const Date old(-400000000.0);
    const auto name = [](Op::Type type, const char* text) { return condition("name", type, Value(QString::fromUtf8(text))); };
    const auto extension = [](const char* text) { return condition("extension", Op::equalTo, Value(QString::fromUtf8(text))); };
    const auto size = [](Op::Type type, qint64 bytes) { return condition("size", type, Value(bytes)); };
    const auto tag = [](const char* text) { return condition("tags", Op::contains, Value(QString::fromUtf8(text))); };
    const auto modified = [](Op::Type type, const Value& when) { return condition("modificationDate", type, when); };
    const Value today(platform::Expression::expressionForKeyPath(QStringLiteral("today")));
    const std::vector<RuleCase> cases = {
        {"all match", 1, {name(Op::beginsWith, "PLAIN"), extension("pdf"), size(Op::greaterThan, 1000)}, true},
        {"all, one fails", 1, {extension("pdf"), size(Op::lessThan, 10), tag("red")}, true},
        {"all, settled before a raise", 1, {extension("txt"), size(Op::greaterThan, 0)}, true},
        {"all, raising first", 1, {size(Op::greaterThan, 0), extension("txt")}, true},
        {"any, tags and a written date", 2, {tag("project x"), modified(Op::lessThan, Value(old)), name(Op::endsWith, ".d")}, true},
        {"any, tags and a date against today", 2, {tag("project x"), modified(Op::lessThan, today), name(Op::endsWith, ".d")}, false, Target::file, true},
        {"any, none matches", 2, {name(Op::equalTo, "nothing.txt"), extension("xyz"), tag("Never")}, true},
        {"any, settled before a raise", 2, {name(Op::contains, "a"), condition("sizeObject", Op::greaterThan, Value(1))}, true},
        {"single text", 1, {name(Op::equalTo, "tagged.txt")}, true},
        {"none of", 0, {extension("pdf"), tag("red")}, false},
        {"parent folder", 1, {name(Op::contains, "a")}, false, Target::parent},
        {"any sub-file", 1, {extension("pdf")}, false, Target::anySubfile},
        {"group in the group", 1, {platform::CompoundPredicate::orPredicateWithSubpredicates({extension("pdf"), tag("red")}), size(Op::greaterThan, 1)}, false},
        {"a negated comparison", 1, {extension("pdf"), platform::CompoundPredicate::notPredicateWithSubpredicate(tag("red"))}, false},
        {"a wrapped comparison", 1, {extension("pdf"), condition("displayBasename", Op::equalTo, Value(QStringLiteral("plain")))}, false},
        {"a period", 1, {extension("pdf"), condition("dateModified", Op::equalTo, Value(platform::Expression::expressionForKeyPath(QStringLiteral("today"))))}, false, Target::file, true},
        {"no conditions", 1, {}, false},
    };
    for (const RuleCase& rule : cases) {
        const ComVantorel_FerloRulePtr made = ruleOf(rule);
        ComVantorel_FerloRuleMatcher matcher(made);
        expectSameAnswers(made, matcher, rule.direct, rule.directWithoutFireTime);
    }
}

// A pass keeps what direct answers read of an item from rule to rule: every
// direct rule of a folder, evaluated in turn on one item with the reads of
// the rules before it, answers as the rule itself answers on the item; once
// the reads are forgotten they are read again (here of another item).
TEST_F(RuleMatcherTest, ReadsKeptFromRuleToRuleAnswerAsFreshReads)
{
    const auto text = [](const char* attribute, Op::Type type, const char* value) {
        return condition(attribute, type, Value(QString::fromUtf8(value)));
    };
    const std::vector<RuleCase> cases = {
        {"name", 1, {text("name", Op::beginsWith, "t"), text("displayName", Op::contains, ".")}, true},
        {"extension", 2, {text("extension", Op::equalTo, "pdf"), text("extension", Op::equalTo, "D")}, true},
        {"display name", 1, {text("displayName", Op::endsWith, "TXT")}, true},
        {"sizes", 2, {condition("size", Op::greaterThan, Value(4000)), condition("size", Op::equalTo, Value(1))}, true},
        {"tags", 1, {text("tags", Op::contains, "red"), text("tags", Op::contains, "Project X")}, true},
        {"size again", 1, {condition("size", Op::lessThan, Value(4096)), text("name", Op::contains, "a")}, true},
    };
    std::vector<ComVantorel_FerloRulePtr> rules;
    std::vector<ComVantorel_FerloRuleMatcher> matchers;
    for (const RuleCase& rule : cases) {
        rules.push_back(ruleOf(rule));
        matchers.emplace_back(rules.back());
    }
    const auto inTurn = [&](const QString& file, ComVantorel_FerloDirectComparison::Reads& reads) {
        const ComVantorel_FerloRule::FilePtr data = item(file);
        for (std::size_t index = 0; index < rules.size(); ++index) {
            SCOPED_TRACE(rules[index]->name().toStdString() + " on " + file.toStdString());
            const Outcome expected = outcomeOf(true, [&](double* time, bool* poll) {
                return rules[index]->matchesObject(item(file), time, poll);
            });
            ASSERT_TRUE(matchers[index].answersDirectly(true));
            const Outcome got = outcomeOf(true, [&](double* time, bool*) {
                return matchers[index].matchDirectly(*data, reads, time);
            });
            EXPECT_EQ(got.result, expected.result);
            EXPECT_EQ(got.error.toStdString(), expected.error.toStdString());
            EXPECT_EQ(got.fireTime, expected.fireTime);
        }
    };
    ComVantorel_FerloDirectComparison::Reads reads;
    for (const QString& file : files) {
        inTurn(file, reads);
        reads.forget();
    }
}

// A matcher kept across items answers the rule as it is at each evaluation:
// after its conditions, type or target were replaced, while a delegate
// listens to a comparison (which must hear every evaluation), and with a
// fire time asked for in debug mode (whose prediction logs its steps).
TEST_F(RuleMatcherTest, MatchersFollowTheirRules)
{
    const auto rule = ruleOf({"changing", 1, {condition("extension", Op::equalTo, Value(QStringLiteral("pdf")))}, true});
    ComVantorel_FerloRuleMatcher matcher(rule);
    expectSameAnswers(rule, matcher, true);

    const PredicatePtr named = condition("name", Op::beginsWith, Value(QStringLiteral("tag")));
    rule->setCriteria(Array{Value(named)});
    EXPECT_TRUE(matcher.matches(item(files.at(0)), nullptr, nullptr));
    expectSameAnswers(rule, matcher, true);
    rule->setPredicateType(0);
    EXPECT_FALSE(matcher.matches(item(files.at(0)), nullptr, nullptr));
    expectSameAnswers(rule, matcher, false);
    rule->setPredicateType(2);
    rule->setPredicateTarget(Target::parent);
    expectSameAnswers(rule, matcher, false);
    rule->setPredicateTarget(Target::file);
    expectSameAnswers(rule, matcher, true);

    auto delegate = std::make_shared<CollectingDelegate>();
    setFerloDelegate(*named, delegate);
    expectSameAnswers(rule, matcher, false);
    EXPECT_EQ(delegate->records.size(), std::size_t(4 * 2 * 2)) << "files, ways, fire time asked for or not";
    delegate.reset();
    expectSameAnswers(rule, matcher, true);

    const PemmetLogCapture debug(true);
    expectSameAnswers(rule, matcher, false, true);
}
